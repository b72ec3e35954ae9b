#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <varnel/cardfile.h>
#include <varnel/clock.h>
#include <varnel/flow/linked_services.h>
#include <varnel/record_names.h>
#include <varnel/windows.h>

#include <test_host.h>

#include <test_folder.h>
#include "every_record_view.h"
#include "period_reports.h"

namespace varnel::reports::testing {

using varnel::testing::ScriptedHost;

// One payment record as the tests write it.
struct Payment {
    std::string date;  // MM-DD-YYYY
    std::string payee;
    double transaction = 0;
    int kind = 1;  // 1 payment, 2 arrears, 0 neither
    double to_pay = 0;
};

// What a view card showed at one of its runs.
struct Shown {
    long page = 0;
    std::vector<std::string> names;
    std::vector<double> amounts1;
    std::vector<double> amounts2;
};

// A period-report module of its own on the scripted host: every card of the program, the
// linked services, a fixed date, and a payment file in a fresh folder.
class PeriodTest : public ::testing::Test {
  protected:
    PeriodTest() {
        module.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(module.bbx);
        set_main_window(1);
        set_clock([] { return Date{2026, 12, 24, 4}; });
        folder = varnel::testing::fresh_test_folder("varnel-period");
        path = (folder / "p.PMT").string();
    }
    ~PeriodTest() override {
        reports().state().payments.close();
        set_clock({});
        set_main_window(0);
        std::filesystem::remove_all(folder);
    }

    PeriodReports& reports() {
        if (!reports_)
            reports_ = every_record_ ? std::make_unique<EveryRecordReports>(*table, module)
                                     : std::make_unique<PeriodReports>(*table, module);
        return *reports_;
    }
    // The views read record after record (the reference, every_record_view.h) instead of
    // asking the store, or not.
    void read_every_record(bool every) {
        every_record_ = every;
        reports_.reset();
    }
    Card& card(const char* name) { return module.cards.card(name); }

    // A payment file holding the records in this order.
    void write_file(const std::vector<Payment>& records, const std::string& to = {}) {
        Card pmt(card("PMT-Card").shared_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, to.empty() ? path : to, pmt), 1)
            << file.reason();
        std::vector<std::vector<Value>> rows;
        for (const Payment& p : records) {
            pmt.clear();
            pmt.set_text(varnel::payment_field::date, p.date);
            pmt.set_text(varnel::payment_field::payee_name, p.payee);
            pmt.set_number(varnel::payment_field::transaction_amount, p.transaction);
            pmt.set_number(varnel::payment_field::amount_to_pay, p.to_pay);
            pmt.set_choice(varnel::payment_field::kind, p.kind);
            std::vector<Value> row;
            for (int f : pmt.def().fields()) row.push_back(pmt.get(f));
            rows.push_back(std::move(row));
        }
        if (!rows.empty()) {
            ASSERT_EQ(add_records(file, rows), 1) << file.reason();
        }
        close_cardfile(file);
    }

    // n records named P01, P02, ... one a day from 01-01-<year>, payments of n dollars
    // each unless kinds says otherwise (kind of record k: kinds[(k - 1) % size]).
    static std::vector<Payment> numbered(int n, int year = 1995, std::vector<int> kinds = {1}) {
        std::vector<Payment> out;
        for (int k = 1; k <= n; ++k) {
            char date[16];
            std::snprintf(date, sizeof date, "%02d-%02d-%04d", (k - 1) / 28 % 12 + 1,
                          (k - 1) % 28 + 1, year + (k - 1) / 336);
            out.push_back({date, name(k), static_cast<double>(k),
                           kinds[static_cast<std::size_t>(k - 1) % kinds.size()], 10.0 * k});
        }
        return out;
    }
    static std::string name(int k) {
        char text[16];
        std::snprintf(text, sizeof text, "P%02d", k);
        return text;
    }
    static std::vector<std::string> names(std::initializer_list<int> ks) {
        std::vector<std::string> out;
        for (int k : ks) out.push_back(name(k));
        return out;
    }
    static std::vector<std::string> names(int from, int to, int step = 1) {
        std::vector<std::string> out;
        for (int k = from; k <= to; k += step) out.push_back(name(k));
        return out;
    }

    // Queues the options card's answer: the report kind (0 none, 1 date range, 2 complete
    // file), the dates as typed, and the event that ends the run.
    void options(int kind, const std::string& from = "", const std::string& to = "",
                 const char* button = "R-Opt-ContBtn") {
        host.answer_run([=](Card& c) {
            c.set_choice("R-Opt-DRCF", kind);
            c.set_text("R-Opt-FromDt", from);
            c.set_text("R-Opt-ToDt", to);
            return button ? Event::button(c.name(), button) : Event::empty();
        });
    }
    // Queues a click on a view's button; what the view showed at that run is noted.
    void view_click(const std::string& button) {
        host.answer_run([this, button](Card& c) {
            const ViewNames& v =
                c.name() == table->complete_view.card ? table->complete_view : table->range_view;
            shown.push_back({static_cast<long>(c.number(v.page)), c.list_texts(v.names),
                             c.list_numbers(v.amounts1), c.list_numbers(v.amounts2)});
            return Event::button(c.name(), button);
        });
    }
    // Runs the module from its file box to its Exit, with the answers queued.
    void enter() {
        host.answer_file(path);
        host.click("R-Opt-ExitBtn");
        reports().enter(1);
    }

    // The view's buttons by role.
    const ViewNames& view(Range r) const { return table->view(r); }

    int count_of(const std::string& what) const {
        return static_cast<int>(host.entries(what).size());
    }

    std::vector<std::string> printed_cards(const PrintJob& job, std::size_t page) const {
        std::vector<std::string> out;
        if (page < job.pages.size())
            for (const PrintedCard& c : job.pages[page].cards) out.push_back(c.def->name);
        return out;
    }

    ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    flow::Module module;
    const ModuleTable* table = &payment_reports;
    std::filesystem::path folder;
    std::string path;
    std::vector<Shown> shown;

  private:
    std::unique_ptr<PeriodReports> reports_;
    bool every_record_ = false;
};

// A printed card's value of one object.
inline Value printed_value(const PrintedCard& c, const char* object) {
    return c.values[static_cast<std::size_t>(c.def->find(object))];
}

}  // namespace varnel::reports::testing
