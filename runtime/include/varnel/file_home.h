#pragma once

// Where cardfiles live. Without a home of its own a program's cardfiles are local files
// named by their paths (the SQLite store). A program that keeps its files elsewhere (an
// office's server) installs a FileHome: every cardfile it then opens, creates, copies or
// looks for is the home's, named by its bare file name (the folders of a path are not
// part of it).

#include <memory>
#include <string>
#include <vector>

#include <varnel/cardfile.h>
#include <varnel/stored_field.h>

namespace varnel {

// The card a store is opened with: its name, what its records are called ("case
// records", for the reason given when a file belongs to another card) and its fields.
struct StoreCard {
    std::string name;
    std::string records;
    std::vector<StoredField> fields;
    std::string mark;  // the card's file mark ("CPR"), which a local file's header carries
};

class FileHome {
  public:
    virtual ~FileHome() = default;

    // A few words that say where the files are, for a title ("on server county").
    virtual std::string where() const = 0;
    // Opens an existing cardfile of the card. Throws StoreError (missing, other_card, ...).
    virtual std::unique_ptr<CardfileStore> open(const std::string& name, const StoreCard& card) = 0;
    // Makes a new empty cardfile, replacing one of that name unless another program has
    // it open (StoreError, open_elsewhere).
    virtual std::unique_ptr<CardfileStore> create(const std::string& name,
                                                  const StoreCard& card) = 0;
    // Copies a cardfile under another name, as one consistent snapshot, replacing a file
    // of that name unless another program has it open. Throws StoreError.
    virtual void copy(const std::string& from, const std::string& to) = 0;
    // The names of the home's files that match a pattern of * and ? (letter case
    // ignored), in order. Throws StoreError when the home cannot be reached.
    virtual std::vector<std::string> names(const std::string& pattern) = 0;
    // The card the home's file of that name was made with ("CPR-Card"), "" when there is
    // none of ours by that name or it cannot be told now (card_of_cardfile asks it).
    virtual std::string card_of(const std::string& name) = 0;
};

// Local files as a home of their own, for tools that move files between a server and the
// local disk: names are paths; copy is copy_file's; names() lists the folder of the
// pattern's path.
std::shared_ptr<FileHome> local_files();

// The bare name a path stands for in a home: its last part.
std::string bare_name(const std::string& path);

// Installs the home every cardfile of the program lives in from now on (nullptr: local
// files again). Files already open stay where they are.
void set_file_home(std::shared_ptr<FileHome> home);
FileHome* file_home();

}  // namespace varnel
