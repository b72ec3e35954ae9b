// The command line at a county's size, each beside its baseline in the same run:
//   export of 1,000,000 payments to CSV: `vrn21 export` beside `sqlite3 -csv` of the same
//   rows in the same order, each a program writing a file;
//   `report payments` Grand Totals of 1,000,000 payments to PDF: `vrn21 report` beside
//   QPdfWriter alone drawing the same lines (the same texts in the same places and fonts)
//   onto the same number of pages, the records read from the baseline's raw table;
//   import of 100,000 lines: `vrn21 import` (run in this process) beside the same CSV file
//   split into fields with nothing checked and inserted in one raw SQLite transaction into
//   a plain table (and beside the insert of the records alone, already in memory).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>

#include <varnel/csv.h>

#include <cli/commands.h>

#include "payment_files.h"

extern char** environ;

namespace varnel::bench {
namespace {

namespace fs = std::filesystem;

PaymentFiles& files() {
    static PaymentFiles f(1995);
    return f;
}

fs::path scratch() {
    static const fs::path dir = [] {
        const fs::path d =
            fs::temp_directory_path() / ("varnel-cli-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Runs a program with its standard output into out (or /dev/null) and its standard error
// into /dev/null; its exit code.
int run(std::vector<std::string> args, const std::string& out = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr long export_size = 1'000'000;
// The report's pages: details below the header of each page, as its printed pages count
// lines (a header counts three, a page breaks at sixty).
constexpr int details_per_page = 57;
int report_pages = 0;
constexpr long import_size = 100'000;

void Export_vrn21(benchmark::State& state) {
    const Dataset& d = files().get(export_size);
    const std::string out = (scratch() / "export.csv").string();
    for (auto _ : state)
        if (run({VARNEL_PROGRAM, "export", d.cardfile, "--csv", out}) != 0)
            state.SkipWithError("vrn21 export failed");
    state.SetItemsProcessed(state.iterations() * export_size);
}

void Export_sqlite3_csv(benchmark::State& state) {
    const Dataset& d = files().get(export_size);
    const std::string out = (scratch() / "sqlite3.csv").string();
    for (auto _ : state)
        if (run({VARNEL_SQLITE3, "-csv", d.cardfile,
                 "SELECT f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11 FROM records ORDER BY pos, "
                 "id"},
                out) != 0)
            state.SkipWithError("sqlite3 failed");
    state.SetItemsProcessed(state.iterations() * export_size);
}

void Report_vrn21(benchmark::State& state) {
    const Dataset& d = files().get(export_size);
    const std::string out = (scratch() / "report.pdf").string();
    for (auto _ : state)
        if (run({VARNEL_PROGRAM, "report", "payments", d.cardfile, "--pdf", out}) != 0)
            state.SkipWithError("vrn21 report failed");
    state.SetItemsProcessed(state.iterations() * export_size);
    state.counters["pages"] = static_cast<double>(report_pages);
}

// The baseline: the report's lines drawn with QPainter alone, each text of the header,
// detail and total cards in its card's box, a header on every page and as many details
// to a page as the report prints; money with two decimals and grouped thousands.
void Report_QPdfWriter(benchmark::State& state) {
    const Dataset& d = files().get(export_size);
    const std::string out = (scratch() / "baseline.pdf").string();
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    const auto header = load_card_file(std::string(VARNEL_CARDS_DIR) + "/R-CFGT-PmtRptPH.json");
    const auto detail = load_card_file(std::string(VARNEL_CARDS_DIR) + "/R-CFGT-PmtRptPD.json");
    const auto total = load_card_file(std::string(VARNEL_CARDS_DIR) + "/R-CFGT-PmtRptPT.json");
    const QLocale english(QLocale::English);
    const auto box = [](const CardDef& def, int i, double y) {
        const Box& b = def.objects[static_cast<std::size_t>(i)].box;
        return QRectF(b.x, y + b.y, b.w, b.h);
    };
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open(d.raw.c_str(), &db), db, "open");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT date, payee, kind, amount FROM payments ORDER BY pos",
                                 -1, &st, nullptr),
              db, "prepare");
        QPdfWriter writer(QString::fromStdString(out));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        QPainter p(&writer);
        p.scale(writer.logicalDpiX() / 72.0, writer.logicalDpiY() / 72.0);
        QFont plain(QStringLiteral("DejaVu Sans"));
        plain.setPointSizeF(9);
        QFont bold = plain;
        bold.setBold(true);
        QFont title = bold;
        title.setPixelSize(11);
        int page = 0, on_page = details_per_page;
        double arrears = 0, payments = 0;
        const auto draw = [&](const QFont& f, const QRectF& r, int flags, const QString& t) {
            p.setFont(f);
            p.drawText(r, flags | Qt::AlignVCenter | Qt::TextSingleLine, t);
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (on_page == details_per_page) {
                if (page > 0) writer.newPage();
                ++page;
                on_page = 0;
                draw(plain, box(*header, 0, 0), Qt::AlignLeft, QStringLiteral("12/25/2026"));
                draw(title, box(*header, 1, 0), Qt::AlignLeft,
                     QStringLiteral("Child Support Payment Report"));
                draw(plain, box(*header, 2, 0), Qt::AlignLeft, QStringLiteral("Page:"));
                draw(plain, box(*header, 3, 0), Qt::AlignRight, QString::number(page));
                for (int i = 4; i < 8; ++i)
                    draw(
                        bold, box(*header, i, 0), Qt::AlignLeft,
                        QString::fromStdString(header->objects[static_cast<std::size_t>(i)].label));
            }
            const double y = header->height + on_page * detail->height;
            const int kind = sqlite3_column_int(st, 2);
            const double amount = sqlite3_column_double(st, 3);
            (kind == 2 ? arrears : payments) += kind == 1 || kind == 2 ? amount : 0;
            draw(plain, box(*detail, 0, y), Qt::AlignLeft,
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            draw(plain, box(*detail, 1, y), Qt::AlignLeft,
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
            draw(plain, box(*detail, 2, y), Qt::AlignRight,
                 english.toString(kind == 2 ? amount : 0.0, 'f', 2));
            draw(plain, box(*detail, 3, y), Qt::AlignRight,
                 english.toString(kind == 1 ? amount : 0.0, 'f', 2));
            ++on_page;
        }
        const double y = header->height + on_page * detail->height;
        draw(bold, box(*total, 0, y), Qt::AlignLeft, QStringLiteral("GRAND TOTALS:"));
        draw(bold, box(*total, 1, y), Qt::AlignRight, english.toString(arrears, 'f', 2));
        draw(bold, box(*total, 2, y), Qt::AlignRight, english.toString(payments, 'f', 2));
        p.end();
        sqlite3_finalize(st);
        sqlite3_close(db);
        report_pages = page;
    }
    state.SetItemsProcessed(state.iterations() * export_size);
    state.counters["pages"] = static_cast<double>(report_pages);
}

// The lines to import: generated payments in date order, as another system would list them.
const std::vector<std::vector<Value>>& import_records() {
    static const auto rows = payment_records(import_size, 2026);
    return rows;
}

std::string import_csv() {
    static const std::string path = [] {
        const std::string p = (scratch() / "import.csv").string();
        std::string text = "date,payee,child,kind,amount,note\r\n";
        for (const auto& r : import_records()) {
            const int kind = static_cast<int>(r[4].number);
            csv::append_row(text,
                            {r[0].text, r[5].text, r[6].text, kind == 2 ? "Arrears" : "Payment",
                             csv::plain_amount(r[2].number), r[3].text});
        }
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }();
    return path;
}

void fresh_payment_file(const std::string& path) {
    fs::remove(path);
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::create, file, path, card) != status::done)
        throw std::runtime_error(file.reason());
    close_cardfile(file);
}

void Import_vrn21(benchmark::State& state) {
    const std::string csv = import_csv();
    const std::string target = (scratch() / "import.PMT").string();
    const cli::Context context{[] { return CardSet::from_folder(VARNEL_CARDS_DIR); }, "", {}, ""};
    // The command's one line goes to standard error: kept off the results.
    const int kept = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        state.PauseTiming();
        fresh_payment_file(target);
        ::dup2(null, 2);
        state.ResumeTiming();
        const int code = cli::run_command_line({"import", target, csv}, context);
        state.PauseTiming();
        ::dup2(kept, 2);
        if (code != 0) state.SkipWithError("vrn21 import failed");
        state.ResumeTiming();
    }
    ::close(null);
    ::close(kept);
    state.SetItemsProcessed(state.iterations() * import_size);
}

// The baseline: the same CSV file read and split into its fields with nothing checked,
// each line inserted as the same record in one raw SQLite transaction.
void Import_raw_transaction(benchmark::State& state) {
    const std::string csv = import_csv();
    const std::string raw = (scratch() / "import.db").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(raw);
        state.ResumeTiming();
        std::ifstream in(csv, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        sqlite3* db = nullptr;
        check(sqlite3_open(raw.c_str(), &db), db, "open");
        check(sqlite3_exec(db, raw_payment_schema, nullptr, nullptr, nullptr), db, "schema");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, raw_payment_insert, -1, &st, nullptr), db, "prepare");
        std::vector<std::string> f;
        std::size_t at = text.find('\n') + 1;  // past the header row
        sqlite3_int64 pos = 0;
        while (at < text.size()) {
            // date,payee,child,kind,amount,note: a field quoted when it holds a comma.
            f.clear();
            std::string field;
            bool quoted = false;
            for (; at < text.size(); ++at) {
                const char c = text[at];
                if (c == '"') {
                    if (quoted && at + 1 < text.size() && text[at + 1] == '"') {
                        field += '"';
                        ++at;
                    } else {
                        quoted = !quoted;
                    }
                } else if (!quoted && (c == ',' || c == '\r' || c == '\n')) {
                    f.push_back(field);
                    field.clear();
                    if (c == '\n') break;
                    if (c == '\r') {
                        ++at;
                        break;
                    }
                } else {
                    field += c;
                }
            }
            ++at;
            if (f.size() < 6) break;
            const double amount = std::strtod(f[4].c_str(), nullptr);
            const int month = std::atoi(f[0].c_str()), day = std::atoi(f[0].c_str() + 3),
                      year = std::atoi(f[0].c_str() + 6);
            sqlite3_bind_int64(st, 1, pos += 1024);
            sqlite3_bind_text(st, 2, f[0].data(), static_cast<int>(f[0].size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, amount);
            sqlite3_bind_double(st, 4, amount);
            sqlite3_bind_text(st, 5, f[5].data(), static_cast<int>(f[5].size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 6, f[3] == "Arrears" ? 2 : 1);
            sqlite3_bind_text(st, 7, f[1].data(), static_cast<int>(f[1].size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 8, f[2].data(), static_cast<int>(f[2].size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 9, year * 10000 + month * 100 + day);
            sqlite3_bind_int(st, 10, month);
            sqlite3_bind_int(st, 11, day);
            sqlite3_bind_int(st, 12, year);
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * import_size);
}

// The records alone, already in memory, inserted in one raw transaction: what the import
// adds beyond reading its file.
void Import_raw_insert_of_records(benchmark::State& state) {
    const auto& rows = import_records();
    const std::string raw = (scratch() / "import.db").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(raw);
        state.ResumeTiming();
        write_raw_table(rows, raw, raw_payment_schema, raw_payment_insert);
    }
    state.SetItemsProcessed(state.iterations() * import_size);
}

}  // namespace
}  // namespace varnel::bench

using namespace varnel::bench;
BENCHMARK(Export_vrn21)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Export_sqlite3_csv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Report_QPdfWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Report_vrn21)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Import_vrn21)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import_raw_transaction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import_raw_insert_of_records)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    return 0;
}
