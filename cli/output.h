#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <varnel/atomic_file.h>

// Where a command writes its data: a file, written whole or not at all and never through
// a link (AtomicFile), or standard output for "-".
namespace varnel::cli {

class Output {
  public:
    // inputs are the files the command reads: none of them may be written over, and
    // neither may any other Varnel file. Throws Failure (73) when the target cannot be
    // written.
    Output(const std::string& path, const std::vector<std::string>& inputs);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    bool to_stdout() const { return !file_; }
    const std::string& path() const { return path_; }

    // Buffered; throws Failure (73) when the bytes cannot be written.
    void write(std::string_view bytes);
    // A buffer to append to; flushed when it grows large.
    std::string& buffer() { return buffer_; }
    void flush_if_full();
    // Puts the file in place (or flushes standard output). Without it nothing is written.
    void commit();

  private:
    void flush();

    std::string path_;
    std::unique_ptr<AtomicFile> file_;
    std::string buffer_;
};

// Whether the file at path is a Varnel cardfile (by its header), whatever its name.
bool is_varnel_file(const std::string& path);

}  // namespace varnel::cli
