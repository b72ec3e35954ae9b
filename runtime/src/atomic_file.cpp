#include <varnel/atomic_file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "side_files.h"

namespace varnel {

namespace fs = std::filesystem;

AtomicFile::AtomicFile(std::string target, unsigned mode)
    : target_(std::move(target)), temp_(temporary_name(target_)) {
    if (target_.empty()) {
        reason_ = "No file name was given.";
        return;
    }
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason_ = target_ + " is a folder.";
        return;
    }
    // O_EXCL with O_NOFOLLOW: a name that exists, a link included, is never opened.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 static_cast<mode_t>(mode & 0666));
    if (fd_ < 0) fail("cannot be written");
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
}

bool AtomicFile::fail(const char* doing) {
    if (reason_.empty()) reason_ = target_ + " " + doing + ": " + std::strerror(errno) + ".";
    return false;
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }
}

bool AtomicFile::write(std::string_view bytes) {
    if (!good() || committed_) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot be written");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicFile::commit() {
    if (!good() || committed_) return false;
    if (::fsync(fd_) != 0) return fail("cannot be written");
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        ::unlink(temp_.c_str());
        return fail("cannot be written");
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp_.c_str());
        errno = e;
        return fail("cannot be written");
    }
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
