// vrn21 export FILE --csv PATH|-: every record of a case or payment file as CSV, in the
// file's order, read in one snapshot of the file.
#include <varnel/csv.h>

#include "command_list.h"
#include "exit_codes.h"
#include "input_files.h"
#include "output.h"
#include "record_columns.h"
#include "say.h"

namespace varnel::cli {
namespace {

int run_export(const Invocation& invocation) {
    const Arguments& a = invocation.arguments;
    if (a.operands.empty()) throw UsageError("the file to export is missing.");
    if (a.operands.size() > 1)
        throw UsageError("one file at a time: " + a.operands[1] + " is one too many.");
    const std::string* target = a.value("--csv");
    if (!target) throw UsageError("--csv PATH|- is missing: where the CSV goes.");
    const std::string& path = a.operands.front();

    CardSet cards = invocation.context.cards();
    Cardfile file;
    open_case_or_payment_file(file, path, cards);
    Output out(*target, {path});
    const RecordColumns columns(file.card()->def());
    if (!out.to_stdout()) out.write(csv::byte_order_mark);
    csv::append_row(out.buffer(), columns.names());

    CardfileStore& store = *file.store();
    const long total = store.count();
    long done = 0;
    Progress progress("exporting " + path);
    for (CardfileStore::Id id = store.first(); id != CardfileStore::end; id = store.next(id)) {
        columns.append_row(out.buffer(), store.read(id));
        out.flush_if_full();
        progress.update(++done, total);
    }
    progress.finish();
    out.commit();
    close_cardfile(file);
    return exit_code::done;
}

}  // namespace

Command export_command() {
    return {
        "export",
        "export FILE --csv PATH|-",
        "every record of a case or payment file as CSV",
        "Writes every record of a case file (*.CPR) or a payment file (*.PMT) as CSV, in the\n"
        "file's order: a header row of Kind and the file's field names, then one row per\n"
        "record (Kind entry).\n"
        "Dates are YYYY-MM-DD in their own column (a date typed only in part stays as typed),\n"
        "amounts have a dot and two decimals, a choice is its text. A file is written whole\n"
        "or not at all, starting with a UTF-8 byte order mark for spreadsheets; standard\n"
        "output (-) gets the same rows without the mark.\n",
        {{"--csv", "PATH|-", "the CSV file to write, or - for standard output"}},
        &run_export,
    };
}

}  // namespace varnel::cli
