/*
 * Replaces a file's contents as a whole: bytes go to a temporary file, and commit renames it over
 * the target, so a reader finds either the old file or the new one. A character device or pipe
 * cannot be replaced and is written directly through stream_. The constructor picks one of the two
 * ways, and the first failure is kept in reason_, which write_file_atomically hands back; an empty
 * text means success.
 */
#include <varnel/atomic_file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "side_files.h"

namespace varnel {

namespace fs = std::filesystem;

AtomicFile::AtomicFile(std::string target, unsigned mode) : target_(std::move(target)) {
    if (target_.empty()) {
        reason_ = "No file name was given.";
        return;
    }
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason_ = target_ + " is a folder.";
        return;
    }
    struct stat own {};
    // stat above follows a link and so refuses a link to a folder; lstat looks at the link itself,
    // which passes here.
    if (::lstat(target_.c_str(), &own) == 0 && !S_ISREG(own.st_mode) && !S_ISLNK(own.st_mode)) {
        // A stream (/dev/null, a terminal, a pipe) cannot be replaced, only written to; a
        // disk or a socket is no place for a file.
        if (!S_ISCHR(own.st_mode) && !S_ISFIFO(own.st_mode)) {
            reason_ = target_ + " is not a file.";
            return;
        }
        do stream_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        while (stream_ < 0 && errno == EINTR);
        if (stream_ < 0) fail("cannot be written");
        return;
    }
    remove_stale_leftovers(target_);
    temp_ = std::make_unique<TemporaryFile>(target_, mode);
    if (!temp_->ok()) {
        // fail words its message from errno, so the temporary file's error is put there first.
        errno = temp_->error();
        fail("cannot be written");
    }
}

// An uncommitted temporary file goes with temp_.
AtomicFile::~AtomicFile() {
    if (stream_ >= 0) ::close(stream_);
}

bool AtomicFile::fail(const char* doing) {
    if (reason_.empty()) reason_ = target_ + " " + doing + ": " + std::strerror(errno) + ".";
    if (temp_) temp_->discard();
    return false;
}

bool AtomicFile::write(std::string_view bytes) {
    if (!good() || committed_) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(temp_ ? temp_->fd() : stream_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot be written");
        }
        // One call may take fewer bytes than asked: if 4 of 10 are taken, the loop goes on with
        // the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicFile::commit() {
    if (!good() || committed_) return false;
    if (!temp_) {
        // stream_ is emptied before the close, so the destructor does not close the same
        // descriptor number again.
        const int fd = std::exchange(stream_, -1);
        if (::close(fd) != 0 && errno != EINTR) return fail("cannot be written");
        committed_ = true;
        return true;
    }
    if (!temp_->rename_over(target_)) return fail("cannot be written");
    committed_ = true;
    sync_folder_of(target_);
    return true;
}

std::string write_file_atomically(const std::string& path, std::string_view bytes, unsigned mode) {
    AtomicFile out(path, mode);
    if (out.write(bytes) && out.commit()) return {};
    return out.reason();
}

void sync_folder_of(const std::string& path) {
    const fs::path p(path);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace varnel
