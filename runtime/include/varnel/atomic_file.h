#pragma once

// Writing a file whole or not at all.
//
// The bytes go to a temporary file of this program's own beside the target
// (.NAME.varnel-tmp-PID-N), created exclusively and never through a link, held in use
// while it is written (a leftover of a program that was killed goes when a file of its
// folder is next opened or written); on commit it is
// synced, renamed over the target and the folder is synced, so that after a crash the
// target is either the old file or the new one, complete. A target that is a symbolic
// link is replaced by the new file, never written through. Until commit succeeds, and
// when it fails, the target is left as it was and the temporary file is removed.
//
// A target that is a stream rather than a file (a character device such as /dev/null or
// a terminal, a named pipe) cannot be replaced: it is written directly. A block device or
// a socket is refused.

#include <memory>
#include <string>
#include <string_view>

namespace varnel {

class TemporaryFile;

class AtomicFile {
  public:
    // The new file is created with mode & ~umask (0666: what any new file gets).
    explicit AtomicFile(std::string target, unsigned mode = 0666);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // False, with reason() set, when the temporary file cannot be made or written; every
    // later call is then refused too.
    bool write(std::string_view bytes);
    // Syncs, renames into place and syncs the folder. False, with reason(), when any step
    // fails; the target is then untouched.
    bool commit();

    bool good() const { return reason_.empty(); }
    // One sentence naming the target and what went wrong.
    const std::string& reason() const { return reason_; }
    const std::string& target() const { return target_; }

  private:
    bool fail(const char* doing);

    std::string target_;
    std::unique_ptr<TemporaryFile> temp_;
    int stream_ = -1;  // a stream target, written directly
    std::string reason_;
    bool committed_ = false;
};

// The whole of bytes as the new content of path; an empty text on success, else the reason.
std::string write_file_atomically(const std::string& path, std::string_view bytes,
                                  unsigned mode = 0666);

// Syncs the folder that holds path, so that a rename or a new name in it lasts a crash.
void sync_folder_of(const std::string& path);

}  // namespace varnel
