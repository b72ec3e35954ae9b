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
//   .NAME.varnel-tmp-PID-N      a new file being written before it takes NAME by rename
//   (and its -journal)          (New, a copy). One left by an interrupted program is
//                               removed the next time NAME is opened or replaced.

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
    // has it open or is replacing it.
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

}  // namespace varnel
