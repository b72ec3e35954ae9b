#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "exit_codes.h"

namespace varnel::cli {
namespace {

constexpr std::size_t flush_at = 1 << 20;

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

bool is_varnel_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[72] = {};
    if (!in.read(header, sizeof header)) return false;
    // SQLite's header, with our application id ("VRNL") at offset 68.
    return std::memcmp(header, "SQLite format 3", 16) == 0 &&
           std::memcmp(header + 68, "VRNL", 4) == 0;
}

Output::Output(const std::string& path, const std::vector<std::string>& inputs) : path_(path) {
    if (path == "-") return;
    for (const std::string& input : inputs)
        if (same_file(path, input))
            throw Failure(exit_code::cannot_write,
                          path + " is the file being read: it is not written over.");
    if (is_varnel_file(path))
        throw Failure(exit_code::cannot_write, path + " is a Varnel file: it is not written over.");
    file_ = std::make_unique<AtomicFile>(path);
    if (!file_->good()) throw Failure(exit_code::cannot_write, file_->reason());
}

Output::~Output() = default;

void Output::write(std::string_view bytes) {
    buffer_ += bytes;
    flush_if_full();
}

void Output::flush_if_full() {
    if (buffer_.size() >= flush_at) flush();
}

void Output::flush() {
    if (file_) {
        if (!file_->write(buffer_)) throw Failure(exit_code::cannot_write, file_->reason());
        buffer_.clear();
        return;
    }
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw Failure(exit_code::cannot_write,
                          std::string("the standard output cannot be written: ") +
                              std::strerror(errno) + ".");
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
}

void Output::commit() {
    flush();
    if (file_ && !file_->commit()) throw Failure(exit_code::cannot_write, file_->reason());
}

}  // namespace varnel::cli
