#include "side_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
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

// An open-file-description lock on the first length bytes of a file (0: the whole file);
// false when another holds one that conflicts.
bool lock(int fd, short type, off_t length = 0) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_len = length;
    while (::fcntl(fd, F_OFD_SETLK, &l) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True when some program holds a lock on the first length bytes (0: any) that a write
// lock would conflict with; when it cannot be told, unknown.
bool locked_by_another(int fd, off_t length = 0, bool unknown = false) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_len = length;
    if (::fcntl(fd, F_OFD_GETLK, &l) != 0) return unknown;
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

// The read and write bits of the file at path, for a file made for it: its mark, its copy,
// the new file that replaces it. 0666 when there is no such file; the umask applies on top.
mode_t own_mode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0666;
    return st.st_mode & 0666;
}

int open_side(const std::string& side, mode_t mode, bool& writable) {
    writable = true;
    int fd = ::open(side.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) return fd;
    if (errno != EACCES && errno != EROFS && errno != EPERM) return -1;
    writable = false;
    return ::open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

// Why a mark that is there cannot be taken (it is a folder, a link, another user's file
// that may not be written), as the sentence that refuses the replace.
StoreError unusable_mark(const std::string& path, const std::string& side, int error) {
    struct stat st {};
    std::string what = std::string("cannot be used (") + std::strerror(error) + ")";
    if (::lstat(side.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) what = "is a folder";
        if (S_ISLNK(st.st_mode)) what = "is a link";
    }
    return StoreError(path + " is not replaced: its open-file mark " + side + " " + what + ".",
                      FileProblem::mark_unusable);
}

// A program holds the first byte of its temporary file locked while it uses it (SQLite
// locks bytes from 1 GiB on, never this one).
bool lock_first_byte(int fd) {
    return lock(fd, F_WRLCK, 1);
}

bool first_byte_locked(int fd) {
    return locked_by_another(fd, 1, true);  // when it cannot be told: in use, for all we know
}

// For a name that temporary_name makes (.NAME.varnel-tmp-PID-N, perhaps with -journal):
// the PID, and whether it is the journal. Nothing for any other name.
struct TemporaryName {
    long pid = 0;
    bool journal = false;
};
std::optional<TemporaryName> parse_temporary(const std::string& name) {
    const std::size_t tag = name.rfind(temp_tag);
    if (name.size() < 2 || name[0] != '.' || tag == std::string::npos || tag < 2)
        return std::nullopt;
    std::string rest = name.substr(tag + std::strlen(temp_tag));
    TemporaryName t;
    if (rest.size() > 8 && rest.compare(rest.size() - 8, 8, "-journal") == 0) {
        rest.resize(rest.size() - 8);
        t.journal = true;
    }
    // What follows is PID-N: nothing a person would name a file.
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= rest.size() || dash > 9)
        return std::nullopt;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return std::nullopt;
    t.pid = std::stol(rest.substr(0, dash));
    return t;
}

// The temporary files this program is writing now.
std::mutex& live_mutex() {
    static std::mutex m;
    return m;
}
std::set<std::string>& live_temporaries() {
    static std::set<std::string> names;
    return names;
}

// One spelling of a file's name, however the path reached it ("x", "./x", "/dir/x"): the
// folder scan names a file otherwise than the temporary file was made.
std::string live_name(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

bool process_lives(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A leftover temporary file in the folder: a regular file whose program is gone and that
// nobody holds in use.
bool stale(const fs::path& file, const TemporaryName& t) {
    if (t.pid == ::getpid()) {
        // This program's own, unless it was left by an earlier one that had the same PID.
        const std::string main =
            t.journal ? file.string().substr(0, file.string().size() - 8) : file.string();
        std::lock_guard<std::mutex> guard(live_mutex());
        return live_temporaries().count(live_name(main)) == 0;
    }
    if (process_lives(t.pid)) return false;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // A journal goes with its file: it is stale when that file is, or is gone.
    const std::string main =
        t.journal ? file.string().substr(0, file.string().size() - 8) : file.string();
    const int fd = ::open(main.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return t.journal && errno == ENOENT;
    const bool in_use = first_byte_locked(fd);
    ::close(fd);
    return !in_use;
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
        if (name.compare(0, prefix.size(), prefix) != 0 || !parse_temporary(name)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

void remove_stale_leftovers(const std::string& path) {
    const fs::path p(path);
    const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<TemporaryName> t = parse_temporary(it->path().filename().string());
        if (!t || !stale(it->path(), *t)) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

std::string file_behind(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    const fs::path behind = fs::weakly_canonical(path, ec);
    return ec ? path : behind.string();
}

unsigned inherited_mode(const std::string& path) {
    return own_mode(path);
}

TemporaryFile::TemporaryFile(const std::string& target, unsigned mode)
    : name_(temporary_name(target)) {
    // O_EXCL with O_NOFOLLOW: a name that exists, a link included, is never opened.
    fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 static_cast<mode_t>(mode & 0666));
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Where the file system keeps no locks its PID still tells that it is in use.
    lock_first_byte(fd_);
    std::lock_guard<std::mutex> guard(live_mutex());
    live_temporaries().insert(live_name(name_));
}

TemporaryFile::~TemporaryFile() {
    discard();
}

void TemporaryFile::let_go() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::lock_guard<std::mutex> guard(live_mutex());
    live_temporaries().erase(live_name(name_));
}

void TemporaryFile::discard() {
    if (fd_ < 0) return;
    ::unlink(name_.c_str());
    ::unlink((name_ + "-journal").c_str());
    let_go();
}

bool TemporaryFile::rename_over(const std::string& target) {
    if (fd_ < 0) {
        errno = error_ ? error_ : EBADF;
        return false;
    }
    if (::fsync(fd_) != 0 || ::rename(name_.c_str(), target.c_str()) != 0) {
        const int err = errno;
        discard();
        errno = err;
        return false;
    }
    // Closed only once it has the target's name: until then it is held in use.
    let_go();
    return true;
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
        int fd = open_side(mark.side_, own_mode(path), writable);
        // No mark can be made or read here: the file is used without one, and no program
        // can take it for a replace either.
        if (fd < 0) return OpenMark{};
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
        int fd = open_side(mark.side_, own_mode(path), writable);
        if (fd < 0) {
            const int err = errno;
            struct stat st {};
            // No mark and none can be made: the folder cannot take a new file (it cannot
            // be written, it is not there), so no replace can happen either; it fails
            // with its own reason.
            if (::lstat(mark.side_.c_str(), &st) != 0) return OpenMark{};
            throw unusable_mark(path, mark.side_, err);
        }
        if (!writable) {
            // A mark of another user that may not be written: whether anyone holds it can
            // be seen, but it cannot be taken, so nothing is replaced.
            const bool held = locked_by_another(fd);
            ::close(fd);
            if (held) continue;
            throw unusable_mark(path, mark.side_, EACCES);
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
