#pragma once

// The hidden files a cardfile keeps beside it in its folder:
//
//   .NAME.varnel-lock           the open mark. Every program that has NAME open holds a
//                               shared lock on it; one that replaces NAME (New over it, a
//                               copy onto it) takes it exclusively, so it cannot replace a
//                               file that another program has open. The locks are
//                               open-file-description locks on this side file, so they
//                               never meddle with SQLite's own locks on NAME, and one dies
//                               with its process: a crashed program leaves no mark.
//                               It is made with NAME's own read and write bits, never
//                               wider. When it cannot be taken (it is a folder, a link,
//                               another user's file that may not be written) nothing
//                               replaces NAME; programs that have NAME open go on with it.
//   .NAME.varnel-tmp-PID-N      a new file being written before it takes NAME by rename
//   (and its -journal)          (New, a copy, a whole-file write). It is created
//                               exclusively, never through a link, and its program holds
//                               its first byte locked while it writes it. One left by an
//                               interrupted program is removed the next time NAME is
//                               opened or replaced, and when any file of its folder is
//                               opened or written once its program is gone.

#include <string>

namespace varnel {

class OpenMark {
  public:
    OpenMark() = default;
    OpenMark(OpenMark&& other) noexcept;
    OpenMark& operator=(OpenMark&& other) noexcept;
    OpenMark(const OpenMark&) = delete;
    OpenMark& operator=(const OpenMark&) = delete;
    ~OpenMark() { release(); }

    // Marks path as open here. While another program is replacing it, waits up to
    // wait_ms, then throws StoreError (busy). In a folder where no mark can be made (a
    // read-only one) the mark is empty: no program can replace a file there either.
    static OpenMark hold(const std::string& path, int wait_ms);
    // Takes path for replacing it. Throws StoreError (open_elsewhere) when another program
    // has it open or is replacing it, (mark_unusable) when the mark is there but cannot be
    // taken. In a folder where no mark can be made the mark is empty: no replace can
    // happen there either.
    static OpenMark take_for_replace(const std::string& path);

    // After a replace, the file is kept open here: the exclusive mark becomes a shared one.
    void keep_open();
    // Lets go; the side file goes when no other program holds it.
    void release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    bool exclusive_ = false;
    std::string side_;
};

std::string mark_name(const std::string& path);
// A new name for a temporary file beside path.
std::string temporary_name(const std::string& path);
// Removes the temporary files an interrupted program left beside path (only names that
// temporary_name makes). Only while this program holds path's mark, so that none of them
// belongs to a replace that is going on.
void remove_leftovers(const std::string& path);
// Removes the temporary files of any name in path's folder whose program is gone and that
// nobody holds in use.
void remove_stale_leftovers(const std::string& path);
// The file a path names: where a link at path leads (followed to the end), else path.
std::string file_behind(const std::string& path);

// The mode a copy of path, or a new file in its place, is made with: path's own read and
// write bits (0666 when there is no such file), the umask taken away when it is made.
unsigned inherited_mode(const std::string& path);

// A new file of this program's own beside a target (.NAME.varnel-tmp-PID-N): created
// exclusively, never through a link, with mode less the umask, and held in use while it
// is being written. It is removed (with a journal SQLite may have left beside it) unless
// it took the target's name.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& target, unsigned mode);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    bool ok() const { return fd_ >= 0; }
    int error() const { return error_; }  // errno of a failed creation
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // Syncs it and renames it over target. False, with errno, when a step fails; it is
    // then removed.
    bool rename_over(const std::string& target);
    void discard();

  private:
    void let_go();

    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace varnel
