#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/host.h>
#include <varnel/print_model.h>
#include <varnel/text_list.h>

// The services as C++ functions. BBXLIB and bbxpwr export them by their own names
// (bbx.h); the flows call them through the slots bound at start-up.
namespace varnel::services {

// Text services; positions count from 1, lengths in characters.
// Copies count characters of source from start into target at target_start (target is
// padded with spaces up to target_start, then cut to capacity).
void copy_text(std::string_view source, int start, int capacity, std::string& target,
               int target_start, int count);
// True when count characters of a from start_a equal those of b from start_b (A-Z case-blind).
bool compare_text(std::string_view a, int start_a, std::string_view b, int start_b, int count);
// Digits from start up to the first non-digit, as a number (0 when there are none);
// clamped to the target's range.
std::int32_t text_to_long(std::string_view text, int start);
std::int16_t text_to_short(std::string_view text, int start);
int text_length(std::string_view text);
int character_value(std::string_view text, int position);  // code point, 0 past the end

// Dates. Format 1: "MM-DD-YYYY" (the transaction-date mask); format 2: "MM/DD/YYYY",
// the 10-character date of report headers.
std::string assemble_date(int month, int day, int year, int format);

// The bare name of the first file matching path (a file name, or a pattern with * and ?
// in its last part); empty when none matches. With a file home (file_home.h) the home's
// files are looked through instead.
std::string find_first_file(const std::string& path);

// Copies a file: never onto itself, never onto a file another program has open (status
// open_elsewhere) or whose open-file mark cannot be taken (mark_unusable); written under
// a temporary name of its own, synced, then renamed, so that a failed copy leaves no half
// file. The copy has the source's read and write bits, never wider, less the umask. A
// database (a cardfile) is copied as one consistent snapshot, even while another program
// writes it, and checked before it takes the name; a link is copied as the file it points
// to. Returns a status; reason receives a sentence when it is not done. With a file home the
// copy is the home's, between bare names.
int copy_file(const std::string& from, const std::string& to, std::string* reason = nullptr);
// The same between local files, whatever the file home.
int copy_local_file(const std::string& from, const std::string& to, std::string* reason = nullptr);

// Sorts the items of a list object, A-Z case-blind (numbers as numbers).
void sort_list(Card& card, std::string_view list);

// The print job is built between start_print_document and end_print_document.
void start_print_document(const std::string& name);
void print_card(const Card& card, int option, int page_mode, const std::string& file = {});
void set_printer_font(const std::string& font);
// Ends a page left open and hands the job to the host; the host's status (status::done
// also when no job was open).
int end_print_document();

}  // namespace varnel::services
