// vrn21 import FILE.PMT CSVFILE [--dry-run] [--skip-bad]: payments from a CSV file into a
// payment file, every line checked first; all of them written in one transaction, or
// none, each with a fingerprint of its line so that a second import of it is told.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <unordered_map>

#include <varnel/clock.h>
#include <varnel/csv.h>

#include <varnel/record_names.h>

#include "command_list.h"
#include "exit_codes.h"
#include "fingerprint.h"
#include "input_files.h"
#include "payment_lines.h"
#include "say.h"

namespace varnel::cli {
namespace {

namespace pf = payment_field;

std::string read_whole(const std::string& path) {
    if (path == "-") {
        std::string text;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                throw Failure(exit_code::no_input,
                              std::string("the standard input cannot be read: ") +
                                  std::strerror(errno) + ".");
            if (n == 0) return text;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw Failure(exit_code::no_input, path + " does not exist.");
    if (std::filesystem::is_directory(path, ec))
        throw Failure(exit_code::no_input, path + " is a folder, not a CSV file.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure(exit_code::no_input, path + " cannot be read: " + std::strerror(errno) + ".");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where each field of a payment record stands among the card's fields.
struct PaymentFields {
    explicit PaymentFields(const CardDef& def) : count(def.fields().size()) {
        const std::vector<int>& fields = def.fields();
        const auto at = [&](const char* name) {
            const int index = def.find(name);
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i] == index) return i;
            throw CardError(def.name + " has no field " + name);
        };
        date = at(pf::date);
        to_pay = at(pf::amount_to_pay);
        amount = at(pf::transaction_amount);
        notes = at(pf::notes);
        kind = at(pf::kind);
        payee = at(pf::payee_name);
        child = at(pf::support_for);
        sort_date = at(pf::sort_date);
        month = at(pf::month);
        day = at(pf::day);
        year = at(pf::year);
    }
    std::size_t count;
    std::size_t date, to_pay, amount, notes, kind, payee, child, sort_date, month, day, year;
};

// The record a checked line becomes (its texts taken over): its values as the payment
// card's Add stores them, with the date's key, month, day and year derived from it.
std::vector<Value> record_of(const PaymentFields& f, PaymentLine& p) {
    std::vector<Value> v(f.count);
    const double amount = static_cast<double>(p.cents) / 100.0;
    v[f.date].type = Value::Type::text;
    v[f.date].text = card_date(p.date);
    v[f.notes].type = Value::Type::text;
    v[f.notes].text = std::move(p.note);
    v[f.payee].type = Value::Type::text;
    v[f.payee].text = std::move(p.payee);
    v[f.child].type = Value::Type::text;
    v[f.child].text = std::move(p.child);
    // The amount to pay is the transaction amount, as Get Payment Information fills both.
    const std::pair<std::size_t, double> numbers[] = {
        {f.to_pay, amount},      {f.amount, amount},
        {f.kind, p.kind},        {f.sort_date, static_cast<double>(date_key(p.date))},
        {f.month, p.date.month}, {f.day, p.date.day},
        {f.year, p.date.year}};
    for (const auto& [at, n] : numbers) {
        v[at].type = Value::Type::number;
        v[at].number = n;
    }
    return v;
}

std::string today_iso() {
    const Date d = today();
    return iso_date({d.year, d.month, d.day});
}

struct Checked {
    std::vector<PaymentLine> lines;  // every row but blank ones
    long bad = 0;
    long already = 0;
};

Checked check_lines(const std::string& text, const std::string& source, bool negative) {
    csv::Reader reader(text);
    std::vector<std::string> fields;
    if (!reader.next(fields))
        throw Failure(exit_code::bad_input, source + " is empty: it has no header row.");
    if (!reader.problem().empty())
        throw Failure(exit_code::bad_input, source + " line 1: " + reader.problem() + ".");
    const PaymentColumns columns(fields, source, negative);
    Checked out;
    Progress progress("checking " + source);
    while (reader.next(fields)) {
        if (reader.problem().empty() && fields.size() == 1 &&
            fields[0].find_first_not_of(" \t") == std::string::npos)
            continue;  // a blank line
        PaymentLine p;
        if (reader.problem().empty()) {
            p = columns.read(fields, reader.line());
        } else {
            p.line = reader.line();
            p.problem = reader.problem();
        }
        if (!p.problem.empty()) ++out.bad;
        out.lines.push_back(std::move(p));
        progress.update(static_cast<long>(out.lines.size()), 0);
    }
    return out;
}

int run_import(const Invocation& invocation) {
    const Arguments& a = invocation.arguments;
    if (a.operands.size() < 2)
        throw UsageError(a.operands.empty() ? "the payment file and the CSV file are missing."
                                            : "the CSV file to import is missing.");
    if (a.operands.size() > 2) throw UsageError(a.operands[2] + " is one argument too many.");
    const std::string& path = a.operands[0];
    const std::string& csv_path = a.operands[1];
    const bool dry_run = a.has("--dry-run");
    const bool skip_bad = a.has("--skip-bad");
    const std::string source = csv_path == "-" ? std::string("the standard input") : csv_path;

    const std::string text = read_whole(csv_path);
    CardSet cards = invocation.context.cards();
    Card& card = cards.card(payment_card);
    Cardfile file;
    open_file_of(file, path, card);
    // A minus sign where the card's transaction amount takes one.
    Checked checked = check_lines(text, source, card.def().object(pf::transaction_amount).negative);

    // A fingerprint per line: of its fields, and of how many lines before it in this file
    // had the same ones, so that two equal payments of one day are two lines.
    std::unordered_map<std::int64_t, int> occurrences;
    occurrences.reserve(checked.lines.size());
    std::vector<std::int64_t> fingerprints(checked.lines.size());
    for (std::size_t i = 0; i < checked.lines.size(); ++i) {
        const PaymentLine& p = checked.lines[i];
        if (!p.problem.empty()) continue;
        const std::string canonical = p.canonical();
        const std::int64_t first = fingerprint64(canonical);
        const int before = occurrences[first]++;
        fingerprints[i] =
            before == 0 ? first : fingerprint64(canonical + '\x1e' + std::to_string(before));
    }
    CardfileStore& store = *file.store();
    const std::map<std::int64_t, std::string> held = store.find_marks(fingerprints);
    std::string first_note;
    for (std::size_t i = 0; i < checked.lines.size(); ++i) {
        const auto it = checked.lines[i].problem.empty() ? held.find(fingerprints[i]) : held.end();
        if (it == held.end()) continue;
        checked.lines[i].problem = "already in " + path + " (" + it->second + ")";
        if (first_note.empty()) first_note = it->second;
        ++checked.already;
        ++checked.bad;
    }

    const long total = static_cast<long>(checked.lines.size());
    if (total == 0) {
        say(source + " holds no payments: nothing was imported.");
        return exit_code::done;
    }
    if (checked.already == total) {
        say("every line of " + source + " is in " + path + " already (" + first_note +
            "): nothing was written.");
        return exit_code::bad_input;
    }
    for (const PaymentLine& p : checked.lines)
        if (!p.problem.empty())
            say(source + " line " + std::to_string(p.line) + ": " + p.problem + ".");
    const long good = total - checked.bad;
    if (checked.bad > 0 && (!skip_bad || good == 0)) {
        say(std::to_string(checked.bad) + " of " + std::to_string(total) +
            (total == 1 ? " line" : " lines") + " cannot be imported: nothing was written to " +
            path + ".");
        return exit_code::bad_input;
    }

    const std::string left_out = checked.bad
                                     ? "; " + std::to_string(checked.bad) +
                                           (checked.bad == 1 ? " line" : " lines") + " left out"
                                     : "";
    if (dry_run) {
        say(std::to_string(good) + (good == 1 ? " payment" : " payments") +
            " can be imported into " + path + left_out + " (a dry run: nothing was written).");
        return exit_code::done;
    }
    std::vector<std::vector<Value>> records;
    std::vector<CardfileStore::Mark> marks;
    records.reserve(static_cast<std::size_t>(good));
    marks.reserve(static_cast<std::size_t>(good));
    const PaymentFields fields(card.def());
    const std::string note_end = ", on " + today_iso();
    const std::string name =
        csv_path == "-" ? source : std::filesystem::path(csv_path).filename().string();
    const std::string note_start = "imported from " + name + ", line ";
    for (std::size_t i = 0; i < checked.lines.size(); ++i) {
        PaymentLine& p = checked.lines[i];
        if (!p.problem.empty()) continue;
        records.push_back(record_of(fields, p));
        std::string note = note_start;
        note += std::to_string(p.line);
        note += note_end;
        marks.push_back({fingerprints[i], std::move(note)});
    }
    try {
        store.add_marked(records, marks, {pf::sort_date, pf::payee_name});
    } catch (const MarkHeld& e) {
        throw Failure(exit_code::busy, std::string(e.what()) + " Nothing was written; try again.");
    }
    close_cardfile(file);
    say(std::to_string(good) + (good == 1 ? " payment" : " payments") + " imported into " + path +
        left_out + ".");
    return exit_code::done;
}

}  // namespace

Command import_command() {
    return {
        "import",
        "import FILE.PMT CSVFILE [--dry-run] [--skip-bad]",
        "payments from a CSV file into a payment file",
        "Adds the payments of a CSV file to a payment file. The CSV file's header row names\n"
        "its columns, in any order: date, payee, child, kind, amount and (may be left out)\n"
        "note. Every line is checked as the payment card checks what is typed into it: the\n"
        "date a date of the calendar, MM-DD-YYYY or YYYY-MM-DD; the kind Payment or Arrears;\n"
        "the amount in digits with a dot and at most two decimals (1234.50), not negative;\n"
        "payee and child at most 30 characters, the note at most 225. The amount fills both\n"
        "Amount To Pay and Transaction Amount. Each line that cannot be imported is told with\n"
        "its line number and why, and then nothing is written; with --skip-bad the good\n"
        "lines are. Everything is written in one transaction, and the file is put back in\n"
        "order of date and payee. Each record keeps a fingerprint of its line: a line\n"
        "imported before is told and not imported again. CSVFILE - reads standard input.\n",
        {{"--dry-run", "", "check every line and tell what would be imported; write nothing"},
         {"--skip-bad", "", "import the good lines and list the others, instead of nothing"}},
        &run_import,
    };
}

}  // namespace varnel::cli
