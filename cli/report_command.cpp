// vrn21 report KIND [options] FILE: a report without a window. The report's own module
// runs, loaded by name as the windows load it, on a host that answers its questions as a
// person would from the options given (unattended_host.h): its own checks tell their
// lines, the same records qualify, the same pages are printed with the same totals. Its
// pages go to a PDF file as the windows print them to one, and its rows to CSV.
#include <filesystem>
#include <fstream>
#include <optional>

#include <varnel/csv.h>
#include <varnel/record_names.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include <varnel/flow/binding.h>
#include <varnel/services.h>
#include <varnel/status.h>

#include <case_terms.h>
#include <interest_rules.h>

#include "command_list.h"
#include "dates.h"
#include "exit_codes.h"
#include "input_files.h"
#include "output.h"
#include "report_rows.h"
#include "say.h"
#include "unattended_host.h"

namespace varnel::cli {
namespace {

namespace fs = std::filesystem;

enum class Family { period, information, labels, statement };

// What a person presses on a period report's options and view cards.
struct PeriodButtons {
    const char* complete_view;
    const char* range_view;
    const char* complete_totals;  // the Grand Totals report of each view
    const char* complete_subtotals;
    const char* complete_exit;
    const char* range_totals;
    const char* range_subtotals;
    const char* range_exit;
};

// One kind of report: the file it reads, the module and procedure that make it, the
// buttons a person presses, and which printed cards are its rows.
struct ReportKind {
    std::string_view name;
    Family family;
    const char* file_card;
    const char* module;
    const char* entry;
    PeriodButtons period;  // period reports
    const char* view;      // information reports: the view card, its print-all, its exit
    const char* print_all;
    const char* view_exit;
    ReportRows rows;
};

using Shape = ReportRows::Shape;

const std::vector<ReportKind>& kinds() {
    static const std::vector<ReportKind> table{
        {"payments",
         Family::period,
         payment_card,
         "VRN21-06.DLL",
         "Reports___Payment",
         {"R-CFGT-PmtRpt-V", "R-DRGT-PmtRpt-V", "R-PMTV-PrtGTRptBtn", "R-PMTV-PrtSTGTRptBtn",
          "R-PMTV-ExitBtn", "R-PMTDRV-PrtGTRptBtn", "R-PMTDRV-PSTGTRptBtn", "R-PMTDRV-ExitBtn"},
         nullptr,
         nullptr,
         nullptr,
         {Shape::card_per_row,
          {{"R-CFGT-PmtRptPD", csv::entry},
           {"R-CFGT-PmtRSTP", csv::subtotal},
           {"R-CFGT-PmtRptPT", csv::total}}}},
        {"arrears",
         Family::period,
         payment_card,
         "VRN21-07.DLL",
         "Reports___Arrears",
         {"R-CF-ArrRpt-V", "R-DR-ArrRpt-V", "R-CF-ARRVPrtGTRptBtn", "R-CF-PMTVPrtSGTRptBtn",
          "R-CF-ARRVExitBtn", "R-DR-ARRVPrtGTRptBtn", "R-DR-PMTVPrtSGTRptBtn", "R-DR-ARRVExitBtn"},
         nullptr,
         nullptr,
         nullptr,
         {Shape::card_per_row,
          {{"R-ArrRpt-PD", csv::entry},
           {"R-ArrRpt-PST", csv::subtotal},
           {"R-ArrRpt-PGT", csv::total}}}},
        {"child",
         Family::information,
         case_card,
         "VRN21-02.DLL",
         "VRN_2_1___Child_Info_Rpt",
         {},
         "R-ChildInfo-V",
         "R-CI-PrtEntireFile",
         "R-CI-ExitBtn",
         {Shape::list_rows, {{"R-ChildInfo-P", csv::entry}}}},
        {"payee",
         Family::information,
         case_card,
         "VRN21-03.DLL",
         "VRN_2_1___Payee_Info_Rpt",
         {},
         "R-PayeeInfo-V",
         "R-PI-PrtEntFileBtn",
         "R-PI-ExitBtn",
         {Shape::list_rows, {{"R-PayeeInfo-P", csv::entry}}}},
        {"insurance",
         Family::information,
         case_card,
         "VRN21-04.DLL",
         "VRN_2_1___PayInsStRpt",
         {},
         "R-PayeeIns-V",
         "R-PINS-PrtEntFileBtn",
         "R-PINS-ExitBtn",
         {Shape::list_rows, {{"R-PayeeIns-P", csv::entry}}}},
        {"recipient",
         Family::information,
         case_card,
         "VRN21-05.DLL",
         "VRN_2_1___RecipInfRpt",
         {},
         "R-RecipInfo-V",
         "R-RI-PrtEntFileBtn",
         "R-RI-ExitBtn",
         {Shape::list_rows, {{"R-RecipInfo-P", csv::entry}}}},
        {"payee-labels",
         Family::labels,
         case_card,
         "VRN21-08.DLL",
         "VRN_2_1___PML",
         {},
         nullptr,
         nullptr,
         nullptr,
         {Shape::list_per_row, {{"R-MailingLables", csv::entry}}}},
        {"recipient-labels",
         Family::labels,
         case_card,
         "VRN21-09.DLL",
         "VRN_2_1___RML",
         {},
         nullptr,
         nullptr,
         nullptr,
         {Shape::list_per_row, {{"R-MailingLables", csv::entry}}}},
        {"statement",
         Family::statement,
         case_card,
         "VRN21-10.DLL",
         "VRN_2_1___Statement",
         {},
         nullptr,
         nullptr,
         nullptr,
         {}},
    };
    return table;
}

const ReportKind& kind_named(const std::string& name) {
    for (const ReportKind& k : kinds())
        if (k.name == name) return k;
    std::string known;
    for (const ReportKind& k : kinds()) known += (known.empty() ? "" : ", ") + std::string(k.name);
    throw UsageError("there is no report " + name + " (the reports are " + known + ")");
}

// A date option as the card's date field holds it ("" when not given).
std::string date_option(const Arguments& a, const char* option) {
    const std::string* text = a.value(option);
    if (!text) return {};
    const auto date = parse_date(*text);
    if (!date)
        throw UsageError(std::string(option) + " " + *text +
                         " is no date of the calendar (MM-DD-YYYY or YYYY-MM-DD)");
    return card_date(*date);
}

// Options that belong to other kinds of report are wrong usage here.
void refuse_options_of_others(const Arguments& a, const ReportKind& kind) {
    struct Owned {
        const char* option;
        Family family;
        const char* reports;
    };
    for (const Owned& o : {Owned{"--from", Family::period, "payments and arrears"},
                           Owned{"--to", Family::period, "payments and arrears"},
                           Owned{"--subtotals", Family::period, "payments and arrears"},
                           Owned{"--names", Family::labels, "label"},
                           Owned{"--payments", Family::statement, "statement"},
                           Owned{"--case", Family::statement, "statement"},
                           Owned{"--through", Family::statement, "statement"},
                           Owned{"--interest", Family::statement, "statement"}})
        if (a.has(o.option) && kind.family != o.family)
            throw UsageError(std::string(o.option) + " is for the " + o.reports + " reports, not " +
                             std::string(kind.name));
}

// The names of a custom label list: one a line, blank lines left out.
std::vector<std::string> read_names(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw Failure(exit_code::no_input, path + " does not exist.");
    std::ifstream in(path, std::ios::binary);
    if (!in || fs::is_directory(path, ec))
        throw Failure(exit_code::no_input, path + " cannot be read.");
    std::vector<std::string> names;
    constexpr std::size_t most = 100;  // the custom list's lines
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t");
        if (a == std::string::npos) continue;
        names.push_back(line.substr(a, b - a + 1));
        if (!text::well_formed(names.back()))
            throw Failure(exit_code::bad_input, path + ": a line is not UTF-8 text.");
    }
    if (names.empty()) throw Failure(exit_code::bad_input, path + " names nobody.");
    if (names.size() > most)
        throw Failure(exit_code::bad_input, path + " names " + std::to_string(names.size()) +
                                                " people; a custom list holds at most 100.");
    return names;
}

void plan_period(UnattendedHost& host, const ReportKind& kind, const Arguments& a) {
    const std::string from = date_option(a, "--from");
    const std::string to = date_option(a, "--to");
    const bool range = a.has("--from") || a.has("--to");
    host.plan("R-Options", {{{[=](Card& options) {
                                  options.set_choice("R-Opt-DRCF", range ? 1 : 2);
                                  options.set_text("R-Opt-FromDt", from);
                                  options.set_text("R-Opt-ToDt", to);
                              },
                              "R-Opt-ContBtn"}},
                            "R-Opt-ExitBtn"});
    const PeriodButtons& b = kind.period;
    const bool subtotals = a.has("--subtotals");
    host.plan(b.complete_view,
              {{{nullptr, subtotals ? b.complete_subtotals : b.complete_totals}}, b.complete_exit});
    host.plan(b.range_view,
              {{{nullptr, subtotals ? b.range_subtotals : b.range_totals}}, b.range_exit});
}

void plan_labels(UnattendedHost& host, const Arguments& a) {
    std::vector<std::string> names;
    if (const std::string* list = a.value("--names")) names = read_names(*list);
    const bool custom = !names.empty();
    host.plan("R-MailLableOpt",
              {{{[custom](Card& options) { options.set_choice("R-MLO-Options", custom ? 1 : 2); },
                 "R-MLO-ContBtn"}},
               "R-MLO-ExitBtn"});
    if (!custom) return;
    // Each name put in the label box and added to the print list, as a person adds the
    // record found for it; then Print Labels.
    CardPlan list;
    for (const std::string& name : names)
        list.presses.push_back({[name](Card& card) {
                                    card.clear_list("R-PCML-ShowList");
                                    card.set_list_item("R-PCML-ShowList", 1, name);
                                },
                                "R-PCML-Add2PrtLstBtn"});
    list.presses.push_back({nullptr, "R-PCML-PrintLabelsBtn"});
    list.leave = "R-PCML-ExitBtn";
    host.plan("R-CustomMailLbl", std::move(list));
}

// The case list shows each case in columns split by tabs, its number in the last.
std::string number_in_case_line(const std::string& line) {
    const std::size_t tab = line.rfind('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

void plan_statement(UnattendedHost& host, const Arguments& a, const std::string& file, bool pdf,
                    const std::string& csv_path) {
    const std::string* number = a.value("--case");
    const std::string through = date_option(a, "--through");
    host.plan("ST-Case",
              {{{[number = *number, file](Card& card) {
                     const int n = card.list_count("STC-CaseList");
                     for (int i = 1; i <= n; ++i) {
                         if (text::equal(number_in_case_line(card.list_item("STC-CaseList", i)),
                                         number)) {
                             card.select("STC-CaseList", i);
                             return;
                         }
                     }
                     throw Failure(exit_code::bad_input,
                                   file + " holds no case numbered " + number + ".");
                 },
                 "STC-ContBtn"}},
               "STC-CancelBtn"});
    host.plan("ST-Through", {{{[through](Card& card) {
                                   if (!through.empty()) card.set_text("STT-Date", through);
                               },
                               "STT-ContBtn"}},
                             "STT-CancelBtn"});
    CardPlan view;
    if (pdf) view.presses.push_back({nullptr, "STV-PrintBtn"});
    if (!csv_path.empty()) view.presses.push_back({nullptr, "STV-CsvBtn"});
    view.leave = "STV-ExitBtn";
    host.plan("ST-View", view);
    host.plan("ST-ViewI", std::move(view));  // the view of a statement with interest
}

// The rule set --interest names: a shipped one, or a rule file's.
statement::RuleSet interest_rules(const std::string& name) {
    statement::RuleSetOrError r = statement::rule_set_named(name);
    if (auto* rules = std::get_if<statement::RuleSet>(&r)) return std::move(*rules);
    const auto& e = std::get<statement::RuleSetError>(r);
    if (e.kind == statement::RuleSetError::Kind::unknown_name) throw UsageError(e.message);
    throw Failure(e.kind == statement::RuleSetError::Kind::unreadable ? exit_code::no_input
                                                                      : exit_code::bad_input,
                  e.message);
}

// The case of a case file with this number (A-Z case-blind), or the end.
CardfileStore::Id case_numbered(Cardfile& file, const std::string& number) {
    CardfileStore& store = *file.store();
    const CardDef& def = file.card()->def();
    const int object = def.find(case_field::case_number);
    std::size_t at = 0;
    while (at < def.fields().size() && def.fields()[at] != object) ++at;
    for (CardfileStore::Id id = store.first(); id != CardfileStore::end; id = store.next(id)) {
        const std::vector<Value> values = store.read(id);
        if (at < values.size() &&
            text::equal(fitted_text(def.objects[static_cast<std::size_t>(object)], values[at].text),
                        number))
            return id;
    }
    return CardfileStore::end;
}

// A folder of this run's own for a file the module writes itself, removed afterwards.
class PrivateFolder {
  public:
    PrivateFolder() {
        std::string pattern = (fs::temp_directory_path() / "vrn21-report-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const {
        return path_.empty() ? "" : path_ + "/" + name;
    }

  private:
    std::string path_;
};

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run_report(const Invocation& invocation) {
    const Arguments& a = invocation.arguments;
    if (a.operands.empty()) throw UsageError("the kind of report and its file are missing");
    const ReportKind& kind = kind_named(a.operands.front());
    if (a.operands.size() < 2) throw UsageError("the file to report on is missing");
    if (a.operands.size() > 2) throw UsageError(a.operands[2] + " is one argument too many");
    refuse_options_of_others(a, kind);
    const std::string& path = a.operands[1];
    const std::string* pdf_path = a.value("--pdf");
    const std::string* csv_path = a.value("--csv");
    if (!pdf_path && !csv_path)
        throw UsageError("--pdf PATH or --csv PATH|- is missing: where the report goes");
    if (pdf_path && *pdf_path == "-") throw UsageError("--pdf needs a file name");
    if (pdf_path && csv_path &&
        fs::absolute(*pdf_path).lexically_normal() == fs::absolute(*csv_path).lexically_normal())
        throw UsageError("--pdf and --csv name the same file");
    if (kind.family == Family::statement && !a.has("--payments"))
        throw UsageError("--payments FILE.PMT is missing: the statement's payments");
    if (kind.family == Family::statement && !a.has("--case"))
        throw UsageError("--case NUMBER is missing: the case of the statement");
    if (!invocation.context.draw_pdf && pdf_path)
        throw Failure(exit_code::software, "this program cannot print PDF files.");

    // The files are opened here first, to tell exactly why one cannot be used.
    std::vector<std::string> inputs{path};
    {
        CardSet cards = invocation.context.cards();
        Cardfile file;
        open_file_of(file, path, cards.card(kind.file_card));
        close_cardfile(file);
        if (const std::string* payments = a.value("--payments")) {
            open_file_of(file, *payments, cards.card(payment_card));
            close_cardfile(file);
            inputs.push_back(*payments);
        }
    }
    if (const std::string* names = a.value("--names")) inputs.push_back(*names);
    std::optional<Output> pdf, csv;
    if (pdf_path) pdf.emplace(*pdf_path, inputs);
    if (csv_path) csv.emplace(*csv_path, inputs);

    UnattendedHost host;
    // The module's progress card, a share in its first number, as the progress line.
    Progress making("making the report");
    host.on_draw([&making](const Card& card) {
        for (const ObjectDef& o : card.def().objects)
            if (o.kind == Kind::long_int || o.kind == Kind::short_int || o.kind == Kind::real) {
                making.share(static_cast<long>(card.number(o.name)));
                return;
            }
    });

    PrivateFolder folder;
    if (const std::string* interest = a.value("--interest")) {
        // The statement under the rule set given: made from a copy of the case file whose
        // case keeps that rule set, so that the file itself keeps its own terms.
        const statement::RuleSet rules = interest_rules(*interest);
        const std::string copy = folder.file(fs::path(path).filename().string());
        std::string reason;
        if (copy.empty() || services::copy_file(path, copy, &reason) != status::done)
            throw Failure(exit_code::cannot_write, "the statement cannot be made: " + reason);
        CardSet cards = invocation.context.cards();
        Cardfile file;
        open_file_of(file, copy, cards.card(case_card));
        const CardfileStore::Id record = case_numbered(file, *a.value("--case"));
        if (record == CardfileStore::end)
            throw Failure(exit_code::bad_input,
                          path + " holds no case numbered " + *a.value("--case") + ".");
        RecordTerms kept;
        int st = read_record_terms(file, record, kept);
        const bool shipped = statement::shipped_rule_set(rules.name) != nullptr;
        kept.rule_set = shipped ? rules.name : "custom";
        kept.custom_rules = shipped ? "" : statement::rule_set_json(rules);
        if (st == status::done) st = write_record_terms(file, record, kept);
        if (st != status::done)
            throw Failure(exit_code::cannot_write,
                          "the statement cannot be made: " + file.reason());
        close_cardfile(file);
        host.answer_file(copy);
    } else {
        host.answer_file(path);
    }
    const std::string module_csv =
        kind.family == Family::statement && csv ? folder.file("statement.csv") : "";
    switch (kind.family) {
        case Family::period:
            plan_period(host, kind, a);
            break;
        case Family::information:
            host.plan(kind.view, {{{nullptr, kind.print_all}}, kind.view_exit});
            break;
        case Family::labels:
            plan_labels(host, a);
            break;
        case Family::statement:
            host.answer_file(*a.value("--payments"));
            if (!module_csv.empty()) host.answer_file(module_csv);
            plan_statement(host, a, path, pdf.has_value(), module_csv);
            break;
    }
    // A file for a spreadsheet starts with the mark; the statement's own CSV carries one.
    if (csv && !csv->to_stdout() && kind.family != Family::statement)
        csv->write(csv::byte_order_mark);
    std::string printer_problem;
    bool printed = false;
    host.set_printer([&](const PrintJob& job) {
        printed = true;
        making.finish();
        if (pdf) printer_problem = invocation.context.draw_pdf(job, *pdf);
        if (printer_problem.empty() && csv && kind.family != Family::statement) {
            try {
                csv->write(report_csv(job, kind.rows));
            } catch (const std::runtime_error& e) {
                printer_problem = csv->path() + " cannot be written: " + e.what() + ".";
            }
        }
        return printer_problem.empty();
    });

    set_host(&host);
    struct Unset {
        ~Unset() { set_host(nullptr); }
    } unset;
    flow::Binding binding;
    if (!binding.bind({{kind.module, {kind.entry}}}, invocation.context.module_folder))
        throw Failure(
            exit_code::software,
            "the report cannot be made: " +
                (binding.failure() ? binding.failure()->caption + ": " + binding.failure()->text
                                   : std::string("its module did not load")) +
                ".");
    const auto entry = reinterpret_cast<void (*)(WindowId)>(binding.procedure(kind.entry));
    constexpr WindowId no_window = 0;
    try {
        entry(no_window);
    } catch (const UnplannedQuestion& e) {
        throw Failure(exit_code::software, std::string(e.what()) + ".");
    }

    if (!printer_problem.empty()) throw Failure(exit_code::cannot_write, printer_problem);
    // Done when what was asked for was made; else the report's own line says why (a
    // check of its options), or nothing was made without one.
    const bool csv_made = module_csv.empty() || fs::exists(module_csv);
    const bool print_needed = pdf || kind.family != Family::statement;
    if ((print_needed && !printed) || !csv_made) {
        if (!host.messages().empty())
            throw Failure(exit_code::usage, trimmed(host.messages().front()));
        throw Failure(exit_code::software, "the report made nothing.");
    }
    if (!module_csv.empty()) {
        std::string text = read_all(module_csv);
        if (csv->to_stdout() && text.starts_with(csv::byte_order_mark))
            text.erase(0, csv::byte_order_mark.size());
        csv->write(text);
    }
    if (pdf) pdf->commit();
    if (csv) csv->commit();
    return exit_code::done;
}

}  // namespace

std::vector<std::string_view> report_kinds() {
    std::vector<std::string_view> names;
    for (const ReportKind& k : kinds()) names.push_back(k.name);
    return names;
}

Command report_command() {
    return {
        "report",
        "report payments|arrears [--from DATE --to DATE] [--subtotals] OUTPUT FILE.PMT\n"
        "report child|payee|insurance|recipient OUTPUT FILE.CPR\n"
        "report payee-labels|recipient-labels [--names FILE] OUTPUT FILE.CPR\n"
        "report statement --payments FILE.PMT --case NUMBER [--through DATE] [--interest R] "
        "OUTPUT FILE.CPR",
        "a report printed to a PDF file or written as CSV",
        "Makes a report as the Reports menu makes it, without a window: the report's own\n"
        "checks, the same records, the same pages and totals as printed from the windows.\n"
        "OUTPUT is --pdf PATH (the pages, on the paper a PDF file printed from the windows\n"
        "gets) and/or --csv PATH|- (the report's rows with a Kind column telling entries from\n"
        "totals, dates YYYY-MM-DD, amounts with a dot and two decimals; - for standard\n"
        "output). Without --from and --to a payment or arrears report covers the whole file;\n"
        "--subtotals makes the Subtotals/GT report instead of the Grand Totals report. The\n"
        "information reports list every case; the label reports print a label for every case,\n"
        "or with --names for every case whose name is one of the names in FILE, one a line.\n"
        "The statement of account is that of the case numbered NUMBER through DATE (today\n"
        "without --through), with interest under the rule set its case file keeps for it, or\n"
        "under RULESET: none, california, texas, arizona, colorado, or the path of a rule file\n"
        "(docs/interest.md); the case file keeps its own. A DATE is MM-DD-YYYY or YYYY-MM-DD.\n",
        {{"--pdf", "PATH", "the printed pages, as a PDF file"},
         {"--csv", "PATH|-", "the report's rows, as CSV (- for standard output)"},
         {"--from", "DATE", "payments, arrears: the first date of the range"},
         {"--to", "DATE", "payments, arrears: the last date of the range"},
         {"--subtotals", "", "payments, arrears: the Subtotals/GT report"},
         {"--names", "FILE", "labels: a custom list, one name a line"},
         {"--payments", "FILE.PMT", "statement: the payment file"},
         {"--case", "NUMBER", "statement: the case number"},
         {"--through", "DATE", "statement: the date it runs through (today without it)"},
         {"--interest", "RULESET",
          "statement: interest under none, california, texas, arizona, colorado or a rule file"}},
        &run_report,
    };
}

}  // namespace varnel::cli
