#pragma once

namespace varnel {

// Status values reported by every run-time operation and service. Flows act on done,
// cancelled and sound_not_loaded; the others carry a reason for the person, and the
// card commands tell some of them in a line of their own.
namespace status {
inline constexpr int done = 1;              // a record operation was carried out
inline constexpr int cancelled = 2;         // the person cancelled a file or printer dialog
inline constexpr int not_open = 3;          // the cardfile is not open
inline constexpr int no_record = 4;         // no current record (empty file, end position)
inline constexpr int failed = 5;            // the operation failed; see the reason text
inline constexpr int sound_not_loaded = 6;  // a sound file cannot be found or decoded
inline constexpr int bad_argument = 7;      // unknown object, wrong kind, out of range
// Change or delete refused: since the card read the record another program changed it
// (the record as it now is becomes current) or removed it (the one in its place does).
inline constexpr int changed_elsewhere = 8;
inline constexpr int removed_elsewhere = 9;
// A file that another program has open is not replaced (New over it, a copy onto it).
inline constexpr int open_elsewhere = 10;
// A file whose open-file mark cannot be taken (it is a folder, a link, another user's file)
// is not replaced either: nothing would keep it from being replaced under another program.
inline constexpr int mark_unusable = 11;
}  // namespace status

}  // namespace varnel
