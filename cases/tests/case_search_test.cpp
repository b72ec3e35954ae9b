// The case search: the search main card, the eleven option cards and the scan.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <varnel/record_names.h>
#include "case_fixture.h"

namespace varnel::cases::testing {
namespace {

using ::testing::ElementsAre;

const char* const not_found = "                Record not found.";
const char* const no_option = "  A search option was not selected.";
const Rect stop_window{-29, 18, 270, 91};

// Three records in this file order (not child-name order, so that "first in file order"
// is seen): two share the first five characters of their case number and of their payee
// name; only the first has a recipient SSN; "Ann" is exactly three letters.
std::vector<CaseRow> three_cases() {
    CaseRow a;
    a.child = "ANNABELLE SMITH";
    a.payee = "PATTERSON, LEE";
    a.recipient = "GRANT, JO";
    a.child_ssn = "111-22-3333";
    a.payee_ssn = "444-55-6666";
    a.recipient_ssn = "777-88-9999";
    a.case_number = "CV-2001-17";
    a.file_number = "F-100";
    a.civil_number = "CIV-9";
    a.order_date = "01-02-2003";
    a.amount = 150;

    CaseRow b;
    b.child = "Ann";
    b.payee = "Patte";
    b.recipient = "Grantham, Al";
    b.payee_ssn = "123-45-6789";
    b.case_number = "CV-2001-99";
    b.file_number = "F-200";
    b.civil_number = "CIV-10";
    b.order_date = "03-04-2005";
    b.amount = 75.5;

    CaseRow c;
    c.child = "Zed";
    c.payee = "OTHER";
    c.recipient = "NOBODY";
    c.child_ssn = "999-99-9999";
    c.payee_ssn = "444-55-6666";
    c.case_number = "XX-1";
    c.file_number = "F-300";
    c.civil_number = "CIV-11";
    c.order_date = "12-31-1999";
    c.amount = -5;
    return {a, b, c};
}

struct SearchCase {
    const char* what;
    int option;
    const char* card;
    const char* entry;
    const char* cont;
    std::function<void(Card&)> type;
    const char* found;  // child name shown afterwards; nullptr = not found (last record)
};

void text_entry(Card& c, const char* object, const char* value) {
    c.set_text(object, value);
}

std::vector<SearchCase> search_cases() {
    auto text = [](const char* object, const char* value) {
        return [object, value](Card& c) { text_entry(c, object, value); };
    };
    return {
        {"five lower-case letters of a capitalised name", 1, "CPR-Srch-Cname", "SCN-ChildName",
         "SCN-ContBtn", text("SCN-ChildName", "annab"), "ANNABELLE SMITH"},
        {"three letters find only the whole name", 1, "CPR-Srch-Cname", "SCN-ChildName",
         "SCN-ContBtn", text("SCN-ChildName", "ANN"), "Ann"},
        {"no child name matches", 1, "CPR-Srch-Cname", "SCN-ChildName", "SCN-ContBtn",
         text("SCN-ChildName", "Bob"), nullptr},
        {"payee: first of two with the same five letters", 2, "CPR-Srch-Pname", "SPN-PayeeName",
         "SPN-ContBtn", text("SPN-PayeeName", "patte"), "ANNABELLE SMITH"},
        {"recipient: five letters, first of two", 3, "CPR-Srch-Rname", "SRN-RecipientName",
         "SRN-ContBtn", text("SRN-RecipientName", "grant"), "ANNABELLE SMITH"},
        {"recipient: four letters need the whole name", 3, "CPR-Srch-Rname", "SRN-RecipientName",
         "SRN-ContBtn", text("SRN-RecipientName", "gran"), nullptr},
        {"child SSN exactly", 4, "CPR-Srch-CSSN", "SCS-ChildSSN", "SCS-ContBtn",
         text("SCS-ChildSSN", "999-99-9999"), "Zed"},
        {"untouched child SSN finds the first never entered", 4, "CPR-Srch-CSSN", "SCS-ChildSSN",
         "SCS-ContBtn", text("SCS-ChildSSN", varnel::blank::ssn), "Ann"},
        {"payee SSN: first in file order", 5, "CPR-Srch-PSSN", "SPS-PayeeSSN", "SPS-ContBtn",
         text("SPS-PayeeSSN", "444-55-6666"), "ANNABELLE SMITH"},
        {"payee SSN that nobody has", 5, "CPR-Srch-PSSN", "SPS-PayeeSSN", "SPS-ContBtn",
         text("SPS-PayeeSSN", "444-55-6667"), nullptr},
        {"untouched recipient SSN", 6, "CPR-Srch-RSSN", "SRS-RecipientSSN", "SRS-ContBtn",
         text("SRS-RecipientSSN", varnel::blank::ssn), "Ann"},
        {"case number: first of two with the same five characters", 7, "CPR-Srch-Case#",
         "SC#-Case#", "SC#-ContBtn", text("SC#-Case#", "cv-20"), "ANNABELLE SMITH"},
        {"file number of exactly five characters", 8, "CPR-Srch-File#", "SF#-File#", "SF#-ContBtn",
         text("SF#-File#", "f-300"), "Zed"},
        {"civil number: five characters of a longer number", 9, "CPR-Srch-Civil#", "SCV#-Civil#",
         "SCV#-ContBtn", text("SCV#-Civil#", "CIV-1"), "Ann"},
        {"order date", 10, "CPR-Srch-OrdrDt", "SOD-OrderDt", "SOD-ContBtn",
         text("SOD-OrderDt", "12-31-1999"), "Zed"},
        {"order date of nobody", 10, "CPR-Srch-OrdrDt", "SOD-OrderDt", "SOD-ContBtn",
         text("SOD-OrderDt", "12-31-2000"), nullptr},
        {"amount", 11, "CPR-Srch-PmtAmt", "SPA-PmtAmt", "SPA-ContBtn",
         [](Card& c) { c.set_number("SPA-PmtAmt", 75.5); }, "Ann"},
        {"negative amount", 11, "CPR-Srch-PmtAmt", "SPA-PmtAmt", "SPA-ContBtn",
         [](Card& c) { c.set_number("SPA-PmtAmt", -5); }, "Zed"},
        {"amount of nobody", 11, "CPR-Srch-PmtAmt", "SPA-PmtAmt", "SPA-ContBtn",
         [](Card& c) { c.set_number("SPA-PmtAmt", 75); }, nullptr},
    };
}

class CaseSearch : public CaseFlowTest {
  protected:
    void pick(int option, const char* button = "CPRFS-ContBtn") {
        host.answer_run([option, b = std::string(button)](Card& c) {
            EXPECT_EQ(c.name(), "CPR-Srch-Main");
            c.set_choice("CPRFS-Options", option);
            return Event::button(c.name(), b);
        });
    }
};

TEST_F(CaseSearch, EachOptionFindsTheFirstMatchInFileOrderOrShowsTheLastRecord) {
    for (const SearchCase& s : search_cases()) {
        SCOPED_TRACE(s.what);
        host.clear_log();
        const std::string file = make_case_file("search.CPR", three_cases());
        click_case("CPR-BrowseBtn");
        pick(s.option);
        host.answer_run([&s](Card& c) {
            EXPECT_EQ(c.name(), s.card);
            s.type(c);
            return Event::button(c.name(), s.cont);
        });
        if (!s.found) ok_message();
        std::string shown;
        // The record found is the current one: Next moves on from it.
        on_case_card([&](Card& c) { shown = c.text(varnel::case_field::child_name); },
                     "CPR-NextRecBtn");
        std::string after_next;
        on_case_card([&](Card& c) { after_next = c.text(varnel::case_field::child_name); },
                     "CPR-ExitBtn");
        open_and_run(file);

        EXPECT_EQ(focus_at_runs(s.card), std::vector<std::string>{s.entry});
        if (s.found) {
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(shown, s.found);
            const std::vector<std::string> order = {"ANNABELLE SMITH", "Ann", "Zed"};
            const auto at = std::find(order.begin(), order.end(), s.found) - order.begin();
            const std::string next = at + 1 < 3 ? order[static_cast<std::size_t>(at + 1)] : s.found;
            EXPECT_EQ(after_next, next);
        } else {
            EXPECT_THAT(messages(), ElementsAre(not_found));
            EXPECT_THAT(sounds(), ElementsAre("sound002.wav"));
            EXPECT_EQ(windows_opened().back(), stop_window);
            EXPECT_EQ(shown, "Zed") << "the last record read stays on the card";
        }
        EXPECT_TRUE(host.all_answers_used());
        EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                    ElementsAre("ANNABELLE SMITH", "Ann", "Zed"))
            << "the scan changes no record";
    }
}

TEST_F(CaseSearch, WindowsStandWhereTheyBelong) {
    struct Placement {
        int option;
        const char* cancel;
        Rect window;
    };
    const Placement placements[] = {
        {1, "SCN-CancelBtn", {21, 79, 195, 173}},  {4, "SCS-CancelBtn", {2, 79, 212, 157}},
        {5, "SPS-CancelBtn", {-5, 79, 221, 157}},  {6, "SRS-CancelBtn", {-11, 80, 231, 158}},
        {9, "SCV#-CancelBtn", {21, 79, 195, 173}}, {10, "SOD-CancelBtn", {28, 86, 188, 162}},
        {11, "SPA-CancelBtn", {28, 86, 188, 162}},
    };
    const std::string file = make_case_file("where.CPR", three_cases());
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.option);
        host.clear_log();
        click_case("CPR-BrowseBtn");
        pick(p.option);
        host.click(p.cancel);
        click_case("CPR-ExitBtn");
        open_and_run(file);
        const auto opened = windows_opened();
        ASSERT_EQ(opened.size(), 3u);
        EXPECT_EQ(opened[1], (Rect{190, 62, 411, 330}));
        EXPECT_EQ(opened[2], p.window);
        EXPECT_EQ(host.entries("open")[2].style, 0u) << "no caption";
    }
}

TEST_F(CaseSearch, CancelOnTheOptionCardEndsTheWholeSearch) {
    const std::string file = make_case_file("cancel.CPR", three_cases());
    case_card().clear();
    click_case("CPR-BrowseBtn");
    pick(1);
    host.answer_run([](Card& c) {
        c.set_text("SCN-ChildName", "annab");
        return Event::button(c.name(), "SCN-CancelBtn");
    });
    std::string shown = "not seen";
    on_case_card([&](Card& c) { shown = c.text(varnel::case_field::child_name); }, "CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(runs_of("CPR-Srch-Main"), 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(shown, "") << "nothing was read";
}

TEST_F(CaseSearch, EscOnTheOptionCardShowsItAgain) {
    const std::string file = make_case_file("esc.CPR", three_cases());
    click_case("CPR-BrowseBtn");
    pick(1);
    host.press_esc();
    host.answer_run([](Card& c) {
        c.set_text("SCN-ChildName", "Zed");
        return Event::button(c.name(), "SCN-ContBtn");
    });
    std::string shown;
    on_case_card([&](Card& c) { shown = c.text(varnel::case_field::child_name); }, "CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(runs_of("CPR-Srch-Cname"), 2);
    EXPECT_EQ(shown, "Zed");
}

TEST_F(CaseSearch, NoOptionPicked) {
    const std::string file = make_case_file("none.CPR", three_cases());
    // Continue with nothing picked: the message, then the search card closes.
    click_case("CPR-BrowseBtn");
    pick(0);
    ok_message();
    // Esc with nothing picked: the message, and the card again; Cancel ends it silently.
    click_case("CPR-BrowseBtn");
    host.answer_run([](Card& c) {
        c.set_choice("CPRFS-Options", 0);
        return Event::empty();
    });
    ok_message();
    pick(0, "CPRFS-CancelBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(messages(), ElementsAre(no_option, no_option));
    EXPECT_THAT(sounds(), ElementsAre("sound002.wav", "sound002.wav"));
    EXPECT_EQ(runs_of("CPR-Srch-Main"), 3);
    for (const Rect& r : windows_opened()) {
        if (r.width() == 299) {
            EXPECT_EQ(r, stop_window);
        }
    }
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(CaseSearch, TheEntryAndThePickedOptionAreKeptForTheNextSearch) {
    const std::string file = make_case_file("keep.CPR", three_cases());
    click_case("CPR-BrowseBtn");
    pick(2);
    host.answer_run([](Card& c) {
        c.set_text("SPN-PayeeName", "other");
        return Event::button(c.name(), "SPN-ContBtn");
    });
    click_case("CPR-BrowseBtn");
    int picked_next_time = -1;
    std::string entry_next_time;
    host.answer_run([&](Card& c) {
        picked_next_time = c.choice("CPRFS-Options");
        return Event::button(c.name(), "CPRFS-ContBtn");
    });
    host.answer_run([&](Card& c) {
        entry_next_time = c.text("SPN-PayeeName");
        return Event::button(c.name(), "SPN-ContBtn");  // search the same again
    });
    std::string shown;
    on_case_card([&](Card& c) { shown = c.text(varnel::case_field::child_name); }, "CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(picked_next_time, 2);
    EXPECT_EQ(entry_next_time, "other");
    EXPECT_EQ(shown, "Zed");
}

// Every scan starts again at the first record: moved on from the record found, the same
// search finds it again, the first of the two whose case numbers begin alike.
TEST_F(CaseSearch, SearchingAgainFindsTheSameFirstMatch) {
    const std::string file = make_case_file("again.CPR", three_cases());
    std::vector<std::string> shown;
    for (int time = 0; time < 2; ++time) {
        click_case("CPR-BrowseBtn");
        pick(7);
        host.answer_run([](Card& c) {
            c.set_text("SC#-Case#", "CV-20");
            return Event::button(c.name(), "SC#-ContBtn");
        });
        on_case_card([&](Card& c) { shown.push_back(c.text(varnel::case_field::child_name)); },
                     "CPR-NextRecBtn");
        on_case_card([&](Card& c) { shown.push_back(c.text(varnel::case_field::child_name)); },
                     "CPR-NextRecBtn");
    }
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(shown, ElementsAre("ANNABELLE SMITH", "Ann", "ANNABELLE SMITH", "Ann"));
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(CaseSearch, EmptyFileComparesWithWhatTheCardHolds) {
    const std::string file = make_case_file("empty.CPR", {});
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "card holds the name" : "card holds another name");
        host.clear_log();
        case_card().set_text(varnel::case_field::child_name, "Ann");
        click_case("CPR-BrowseBtn");
        pick(1);
        host.answer_run([same](Card& c) {
            c.set_text("SCN-ChildName", same ? "ann" : "bob");
            return Event::button(c.name(), "SCN-ContBtn");
        });
        if (!same) ok_message();
        click_case("CPR-ExitBtn");
        open_and_run(file);
        if (same) {
            EXPECT_TRUE(messages().empty());
        } else {
            EXPECT_THAT(messages(), ElementsAre(not_found));
        }
        EXPECT_TRUE(host.all_answers_used());
    }
}

}  // namespace
}  // namespace varnel::cases::testing
