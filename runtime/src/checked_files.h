#pragma once

// The memory, kept per user, of the cardfiles whose check of the whole file passed and of
// the state each was in then (or was left in by this program's own writes since), so that
// opening a file again does not read every page of it while it is as it was.
//
// A state is the file's device and inode, its size, its times of last change (mtime and
// ctime, which no program can set back without changing ctime) and the change counter of
// its SQLite header (raised by every SQLite program that writes it). A state is trusted
// only when it was remembered a while after the file last changed, so that a change made
// within the same tick of the file system's clock cannot hide behind it.
//
// The memory is the file $XDG_STATE_HOME/varnel/checked-files (else
// ~/.local/state/varnel/checked-files), written whole when a cardfile is closed; a memory
// that cannot be read or written is as none: every open then checks the whole file.

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    std::uint32_t counter = 0;
    bool operator==(const FileState&) const = default;
};

// The state of the regular file at path with the header's change counter read by the
// caller under its lock; nothing when it cannot be read.
std::optional<FileState> file_state(const std::string& path, std::uint32_t counter);

// Whether the file passed the check in exactly this state.
bool checked_before(const FileState& state);
// Remembers that the file is sound in this state. True when the state is trusted from now
// on; false when it is too recent for that yet (remembering it again later will do).
bool remember_checked(const FileState& state);
// The time (ns since the epoch, the clock remember_checked reads) from which this state
// remembered would be trusted; remembering it before then returns false.
std::int64_t trusted_from_ns(const FileState& state);
// The clock the memory stamps what it remembers with (ns since the epoch).
std::int64_t checked_files_clock_ns();
// Writes the memory to its file when it has changed since it was read.
void save_checked_files();

// Where the memory is kept; "" keeps none (each open checks the whole file). For tests.
void set_checked_files_path(const std::string& path);
std::string checked_files_path();
// How long after its last change a state must be remembered to be trusted (2000 ms).
void set_checked_files_settle_ms(int ms);

}  // namespace varnel
