#include <varnel/services.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fnmatch.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include <varnel/atomic_file.h>
#include <varnel/file_home.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>

#include "side_files.h"
#include "sqlite_store.h"

namespace varnel::services {

namespace fs = std::filesystem;

void copy_text(std::string_view source, int start, int capacity, std::string& target,
               int target_start, int count) {
    if (start < 1 || target_start < 1 || count < 1) return;
    const std::string piece = text::substring(source, static_cast<std::size_t>(start - 1),
                                              static_cast<std::size_t>(count));
    const std::size_t at = static_cast<std::size_t>(target_start - 1);
    std::string head = text::cut(target, at);
    while (text::length(head) < at) head += ' ';
    const std::size_t piece_len = text::length(piece);
    const std::string tail = text::substring(target, at + piece_len, std::string::npos);
    target = head + piece + tail;
    if (capacity > 0) target = text::cut(target, static_cast<std::size_t>(capacity));
}

bool compare_text(std::string_view a, int start_a, std::string_view b, int start_b, int count) {
    if (start_a < 1 || start_b < 1 || count < 0) return false;
    return text::equal(
        text::substring(a, static_cast<std::size_t>(start_a - 1), static_cast<std::size_t>(count)),
        text::substring(b, static_cast<std::size_t>(start_b - 1), static_cast<std::size_t>(count)));
}

namespace {
// Digits from position start (from 1) up to the first non-digit, saturating at limit.
long long leading_digits(std::string_view s, int start, long long limit) {
    if (start < 1) return 0;
    long long v = 0;
    for (std::size_t i = static_cast<std::size_t>(start - 1); i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > limit) v = limit;
    }
    return v;
}
}  // namespace

std::int32_t text_to_long(std::string_view t, int start) {
    return static_cast<std::int32_t>(
        leading_digits(t, start, std::numeric_limits<std::int32_t>::max()));
}

std::int16_t text_to_short(std::string_view t, int start) {
    return static_cast<std::int16_t>(leading_digits(t, start, 32767));
}

int text_length(std::string_view t) {
    return static_cast<int>(text::length(t));
}

int character_value(std::string_view t, int position) {
    if (position < 1) return 0;
    const std::string c = text::substring(t, static_cast<std::size_t>(position - 1), 1);
    if (c.empty()) return 0;
    const auto b = reinterpret_cast<const unsigned char*>(c.data());
    if (c.size() == 1) return b[0];
    if (c.size() == 2) return ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
    if (c.size() == 3) return ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    return ((b[0] & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) | (b[3] & 0x3F);
}

std::string assemble_date(int month, int day, int year, int format) {
    char buf[32];
    const char sep = format == 2 ? '/' : '-';
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", month % 100, sep, day % 100, sep,
                  year % 10000);
    return buf;
}

std::string find_first_file(const std::string& path) {
    if (FileHome* home = file_home()) {
        try {
            const std::vector<std::string> names = home->names(bare_name(path));
            return names.empty() ? std::string{} : names.front();
        } catch (const StoreError&) {
            return {};
        }
    }
    std::error_code ec;
    const fs::path p(path);
    const std::string pattern = p.filename().string();
    if (pattern.find_first_of("*?") == std::string::npos)
        return fs::is_regular_file(p, ec) ? pattern : std::string{};
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::vector<std::string> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 && it->is_regular_file(ec))
            matches.push_back(name);
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

namespace {
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

int fail(std::string* reason, std::string text, int status = status::failed) {
    if (reason) *reason = std::move(text);
    return status;
}

// Copies the bytes of a file that is not a database into the new file out (emptied first).
std::string copy_bytes(const std::string& from, int out, const std::string& to) {
    Fd in;
    in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return from + " cannot be read: " + std::strerror(errno) + ".";
    if (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0)
        return to + " cannot be written: " + std::strerror(errno) + ".";
    std::unique_ptr<char[]> buf(new char[1 << 16]);
    for (;;) {
        const ssize_t r = ::read(in.fd, buf.get(), 1 << 16);
        if (r < 0) {
            if (errno == EINTR) continue;
            return from + " cannot be read: " + std::strerror(errno) + ".";
        }
        if (r == 0) return {};
        if (!write_all(out, buf.get(), static_cast<std::size_t>(r)))
            return to + " cannot be written: " + std::strerror(errno) + ".";
    }
}

// A copy of a cardfile kept in the program's file home, by bare names.
int copy_in_home(FileHome& home, const std::string& from, const std::string& to,
                 std::string* reason) {
    const std::string source = bare_name(from);
    const std::string target = bare_name(to);
    if (source == target) return fail(reason, "A file cannot be copied onto itself.");
    try {
        home.copy(source, target);
        return status::done;
    } catch (const StoreError& e) {
        return fail(
            reason, e.what(),
            e.problem() == FileProblem::open_elsewhere ? status::open_elsewhere : status::failed);
    }
}
}  // namespace

int copy_file(const std::string& from, const std::string& to, std::string* reason) {
    if (FileHome* home = file_home(); home && !from.empty() && !to.empty())
        return copy_in_home(*home, from, to, reason);
    return copy_local_file(from, to, reason);
}

int copy_local_file(const std::string& from_name, const std::string& to, std::string* reason) {
    std::error_code ec;
    if (from_name.empty() || to.empty()) return fail(reason, "No file name was given.");
    // A file reached through a link is copied from the file the link points to.
    const std::string from = file_behind(from_name);
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec))
        return fail(reason, "A file cannot be copied onto itself.");
    if (::access(from.c_str(), R_OK) != 0)
        return fail(reason, from_name + " cannot be read: " + std::strerror(errno) + ".");

    // A file that another program has open is not replaced under it; the mark is held
    // until the copy has its name, so nobody opens the old file meanwhile either.
    OpenMark mark;
    try {
        mark = OpenMark::take_for_replace(to);
    } catch (const StoreError& e) {
        const int st = e.problem() == FileProblem::open_elsewhere  ? status::open_elsewhere
                       : e.problem() == FileProblem::mark_unusable ? status::mark_unusable
                                                                   : status::failed;
        return fail(reason, e.what(), st);
    }
    remove_leftovers(to);
    remove_stale_leftovers(to);
    // The copy is never readable by more people than the file it copies.
    TemporaryFile temp(to, inherited_mode(from));
    if (!temp.ok())
        return fail(reason, to + " cannot be written: " + std::strerror(temp.error()) + ".");
    const auto discard = [&](const std::string& why) {
        temp.discard();
        return fail(reason, why);
    };
    // A cardfile may be written by another program while it is copied: it is copied as
    // one consistent snapshot and checked, never by its bytes. (Nor is it opened here but
    // through SQLite: closing another descriptor of it would drop SQLite's locks on it.)
    // Only a file that is no database at all is copied byte by byte.
    try {
        if (fs::file_size(from, ec) == 0)
            throw StoreError(from + " is empty.", FileProblem::not_cardfile);
        copy_database(from, temp.name());
    } catch (const StoreError& e) {
        if (e.problem() != FileProblem::not_cardfile) return discard(e.what());
        if (std::string why = copy_bytes(from, temp.fd(), to); !why.empty()) return discard(why);
    }
    // A journal left by a crashed writer of the file being replaced would otherwise be
    // played back into the copy.
    fs::remove(to + "-journal", ec);
    if (!temp.rename_over(to))
        return fail(reason, to + " cannot be written: " + std::strerror(errno) + ".");
    sync_folder_of(to);
    return status::done;
}

void sort_list(Card& card, std::string_view list) {
    const ObjectDef& o = card.def().object(list);
    Value v = card.get(list);
    if (o.numeric)
        std::stable_sort(v.numbers.begin(), v.numbers.end());
    else
        std::stable_sort(
            v.texts.begin(), v.texts.end(),
            [](const std::string& a, const std::string& b) { return text::compare(a, b) < 0; });
    card.set(list, v);
}

namespace {
std::unique_ptr<PrintJob>& job_slot() {
    static std::unique_ptr<PrintJob> job;
    return job;
}
}  // namespace

void start_print_document(const std::string& name) {
    job_slot() = std::make_unique<PrintJob>();
    job_slot()->name = name;
    host().print_started(*job_slot());
}

void print_card(const Card& card, int option, int page_mode, const std::string& file) {
    if (!job_slot()) start_print_document("");
    job_slot()->place(card, option, page_mode, file);
    host().card_placed(*job_slot());
}

void set_printer_font(const std::string& font) {
    if (job_slot()) job_slot()->font = font;
}

int end_print_document() {
    if (!job_slot()) return status::done;
    std::unique_ptr<PrintJob> job = std::move(job_slot());
    job->finish();
    return host().print(*job);
}

}  // namespace varnel::services
