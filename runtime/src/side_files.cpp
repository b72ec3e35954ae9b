#include "side_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include <varnel/cardfile.h>

namespace varnel {

namespace fs = std::filesystem;

namespace {

constexpr const char* mark_suffix = ".varnel-lock";
constexpr const char* temp_tag = ".varnel-tmp-";

std::string beside(const std::string& path, const std::string& suffix) {
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + suffix)).string();
}

// An open-file-description lock on the whole side file; false when another holds one
// that conflicts.
bool lock(int fd, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    while (::fcntl(fd, F_OFD_SETLK, &l) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True when some program holds a lock on the file that a write lock would conflict with.
bool locked_by_another(int fd) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &l) != 0) return false;
    return l.l_type != F_UNLCK;
}

// The side file fd is open on is still the one that has its name (a program letting go
// may have removed it between our open and our lock).
bool still_named(int fd, const std::string& side) {
    struct stat a {};
    struct stat b {};
    if (::fstat(fd, &a) != 0 || ::lstat(side.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int open_side(const std::string& side, bool& writable) {
    writable = true;
    int fd = ::open(side.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return fd;
    if (errno != EACCES && errno != EROFS && errno != EPERM) return -1;
    writable = false;
    return ::open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

void pause_briefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

std::string mark_name(const std::string& path) {
    return beside(path, mark_suffix);
}

std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    return beside(
        path, std::string(temp_tag) + std::to_string(::getpid()) + "-" + std::to_string(serial++));
}

void remove_leftovers(const std::string& path) {
    const fs::path p(path);
    const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    const std::string prefix = "." + p.filename().string() + temp_tag;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // What follows is PID-N, perhaps with -journal: nothing a person would name a file.
        std::string rest = name.substr(prefix.size());
        if (rest.size() > 8 && rest.compare(rest.size() - 8, 8, "-journal") == 0)
            rest.resize(rest.size() - 8);
        const std::size_t dash = rest.find('-');
        bool ours = dash != std::string::npos && dash > 0 && dash + 1 < rest.size();
        for (std::size_t i = 0; ours && i < rest.size(); ++i) {
            ours = i == dash || (rest[i] >= '0' && rest[i] <= '9');
        }
        if (!ours) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

OpenMark::OpenMark(OpenMark&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      exclusive_(other.exclusive_),
      side_(std::move(other.side_)) {}

OpenMark& OpenMark::operator=(OpenMark&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        exclusive_ = other.exclusive_;
        side_ = std::move(other.side_);
    }
    return *this;
}

OpenMark OpenMark::hold(const std::string& path, int wait_ms) {
    OpenMark mark;
    mark.side_ = mark_name(path);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        bool writable = false;
        int fd = open_side(mark.side_, writable);
        if (fd < 0) return OpenMark{};  // no mark can be made here
        if (lock(fd, F_RDLCK) && still_named(fd, mark.side_)) {
            mark.fd_ = fd;
            return mark;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= until) {
            throw StoreError(path + " is being replaced by another program; try again in a moment.",
                             FileProblem::busy);
        }
        pause_briefly();
    }
}

OpenMark OpenMark::take_for_replace(const std::string& path) {
    OpenMark mark;
    mark.side_ = mark_name(path);
    const StoreError in_use(path + " is open in another program and is not replaced.",
                            FileProblem::open_elsewhere);
    // A program letting go holds the mark exclusively for a moment: try a few times.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) pause_briefly();
        bool writable = false;
        int fd = open_side(mark.side_, writable);
        if (fd < 0) return OpenMark{};  // a folder we cannot write: the replace fails later
        if (!writable) {
            // A mark of another user that we may not lock: it is enough to see whether
            // anyone holds it.
            const bool held = locked_by_another(fd);
            ::close(fd);
            if (held) continue;
            return OpenMark{};
        }
        if (lock(fd, F_WRLCK)) {
            if (still_named(fd, mark.side_)) {
                mark.fd_ = fd;
                mark.exclusive_ = true;
                return mark;
            }
        }
        ::close(fd);
    }
    throw in_use;
}

void OpenMark::keep_open() {
    if (fd_ < 0 || !exclusive_) return;
    lock(fd_, F_RDLCK);  // converts the lock in place: nobody can step in between
    exclusive_ = false;
}

void OpenMark::release() {
    if (fd_ < 0) return;
    // Nobody else holds the mark when it can be had exclusively: then the side file goes,
    // while it is locked, so that a program opening it at this moment sees it gone.
    if (exclusive_ || lock(fd_, F_WRLCK)) ::unlink(side_.c_str());
    ::close(fd_);
    fd_ = -1;
    exclusive_ = false;
}

}  // namespace varnel
