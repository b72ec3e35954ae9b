#pragma once

// An office's server as the home of a program's cardfiles (file_home.h): every case and
// payment file the program makes or opens is then a cardfile on that server, named by its
// bare file name.

#include <memory>
#include <string>
#include <vector>

#include <varnel/file_home.h>

namespace varnel::server {

class ServerFiles final : public FileHome {
  public:
    // conninfo: anything libpq takes ("service=county", "host=/run/postgresql dbname=varnel",
    // a postgresql:// URI). Nothing is connected until a file is needed.
    explicit ServerFiles(std::string conninfo);
    ~ServerFiles() override;

    std::string where() const override;  // "server county"
    std::unique_ptr<CardfileStore> open(const std::string& name, const StoreCard& card) override;
    std::unique_ptr<CardfileStore> create(const std::string& name, const StoreCard& card) override;
    void copy(const std::string& from, const std::string& to) override;
    std::vector<std::string> names(const std::string& pattern) override;
    std::string card_of(const std::string& name) override;
    // A new file that does not replace one (upload): refused when the name is taken.
    std::unique_ptr<CardfileStore> create_new(const std::string& name, const StoreCard& card);
    // Removes a file that nobody has open (StoreError open_elsewhere otherwise).
    void remove(const std::string& name);

    const std::string& conninfo() const;
    // "the server county", for sentences.
    const std::string& label() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The name of a server in a sentence: its service name, else its database (and host, when
// it is not a local socket folder).
std::string server_label(const std::string& conninfo);

// The server the program keeps its files on, if any: --server CONNINFO (or
// --server=CONNINFO), taken out of args; else the environment's VARNEL_SERVER; else a
// line server=CONNINFO in the program's settings file ($XDG_CONFIG_HOME, or ~/.config,
// then Varnel/Varnel.conf). "" for local files.
std::string chosen_server(std::vector<std::string>& args);

}  // namespace varnel::server
