// The case sort card: building the sort list and sorting the case file by it.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cases/case_sort.h>

#include <varnel/record_names.h>
#include "case_fixture.h"

namespace varnel::cases::testing {
namespace {

using ::testing::ElementsAre;

const char* const options = "CPR-SortChoiceList";
const char* const sort_list = "CPR-SortList";

std::vector<std::string> standard_fields() {
    return {std::begin(sort_fields), std::end(sort_fields)};
}

CaseRow row(const std::string& child, const std::string& payee, const std::string& date) {
    CaseRow r;
    r.child = child;
    r.payee = payee;
    r.order_date = date;
    return r;
}

class CaseSort : public CaseFlowTest {
  protected:
    CaseSort() { card("CPR-Sort-Card").clear(); }  // start-up resets the card once

    Card& sort_card() { return card("CPR-Sort-Card"); }

    // A run of the sort card that highlights the entry named field in list, then clicks.
    void highlight_and_click(const char* list, const std::string& field, const char* button) {
        host.answer_run([list, field, b = std::string(button)](Card& c) {
            EXPECT_EQ(c.name(), "CPR-Sort-Card");
            const auto& items = c.list_texts(list);
            const auto at = std::find(items.begin(), items.end(), field);
            EXPECT_NE(at, items.end()) << field << " is not in " << list;
            c.select(list, static_cast<int>(at - items.begin()) + 1);
            return Event::button(c.name(), b);
        });
    }
    void add(const std::string& field) { highlight_and_click(options, field, "CPR-SortAddBtn"); }
    void remove(const std::string& field) {
        highlight_and_click(sort_list, field, "CPR-SortRemoveBtn");
    }
    void sort_click(const char* button) { host.click(button); }
};

TEST_F(CaseSort, PayeeThenOrderDate) {
    const std::string file = make_case_file(
        "sort.CPR", {row("A", "SMITH", "01-15-2002"), row("B", "jones", "03-01-2001"),
                     row("C", "SMITH", "12-01-2001"), row("D", "JONES", "02-01-2001")});
    click_case("CPR-SortBtn");
    add(varnel::case_field::payee_name);
    add(varnel::case_field::order_date);
    sort_click("CPR-SortExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    // Payee case-blind, then the order date in time order (12-01-2001 before 01-15-2002).
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                ElementsAre("D", "B", "C", "A"));
    EXPECT_THAT(sort_card().list_texts(sort_list),
                ElementsAre(varnel::case_field::payee_name, varnel::case_field::order_date));
    EXPECT_EQ(windows_opened()[1], (Rect{114, 74, 475, 314}));
}

TEST_F(CaseSort, AmountSortsAsNumbers) {
    CaseRow big = row("BIG", "P", "01-01-2001");
    big.amount = 1000;
    CaseRow small = row("SMALL", "P", "01-01-2001");
    small.amount = 95.5;
    CaseRow negative = row("NEG", "P", "01-01-2001");
    negative.amount = -5;
    const std::string file = make_case_file("amount.CPR", {big, small, negative});
    click_case("CPR-SortBtn");
    add(varnel::case_field::payment_amount);
    sort_click("CPR-SortExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                ElementsAre("NEG", "SMALL", "BIG"));
}

TEST_F(CaseSort, ExitWithAnEmptyListKeepsTheOrder) {
    const std::string file =
        make_case_file("empty.CPR", {row("Zed", "P", "01-01-2001"), row("Amy", "P", "01-01-2001")});
    click_case("CPR-SortBtn");
    sort_click("CPR-SortExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("Zed", "Amy"));
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(CaseSort, RemovedFieldGoesToTheEndOfTheOptions) {
    const std::string file = make_case_file("remove.CPR", {row("A", "P", "01-01-2001")});
    click_case("CPR-SortBtn");
    add(varnel::case_field::payee_name);
    add(varnel::case_field::case_number);
    remove(varnel::case_field::payee_name);
    sort_click("CPR-SortExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    std::vector<std::string> expected = standard_fields();
    std::erase(expected, varnel::case_field::payee_name);
    std::erase(expected, varnel::case_field::case_number);
    expected.push_back(varnel::case_field::payee_name);
    EXPECT_EQ(sort_card().list_texts(options), expected);
    EXPECT_THAT(sort_card().list_texts(sort_list), ElementsAre(varnel::case_field::case_number));
}

TEST_F(CaseSort, ResetRestoresTheElevenOptionsAndEmptiesTheSortList) {
    const std::string file = make_case_file("reset.CPR", {row("A", "P", "01-01-2001")});
    click_case("CPR-SortBtn");
    add(varnel::case_field::payee_name);
    add(varnel::case_field::child_ssn);
    remove(varnel::case_field::payee_name);
    sort_click("CPR-SortResetBtn");
    sort_click("CPR-SortExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(sort_card().list_texts(options), standard_fields());
    EXPECT_EQ(sort_card().list_texts(options), sort_card().def().object(options).items);
    EXPECT_TRUE(sort_card().list_texts(sort_list).empty());
}

TEST_F(CaseSort, AddWithNothingHighlightedChangesNoList) {
    const std::string file = make_case_file("nothing.CPR", {row("A", "P", "01-01-2001")});
    click_case("CPR-SortBtn");
    sort_click("CPR-SortAddBtn");
    sort_click("CPR-SortRemoveBtn");
    sort_click("CPR-SortExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(sort_card().list_texts(options), standard_fields());
    EXPECT_TRUE(sort_card().list_texts(sort_list).empty());
}

TEST_F(CaseSort, AddOrChangeAfterASortRestoresChildNameOrder) {
    for (const char* button : {"CPR-AddRecBtn", "CPR-ChgRecBtn"}) {
        SCOPED_TRACE(button);
        host.clear_log();
        sort_card().clear();
        const std::string file =
            make_case_file(std::string(button) + ".CPR",
                           {row("Amy", "ZZ", "01-01-2001"), row("Bob", "MM", "01-01-2001"),
                            row("Cal", "AA", "01-01-2001")});
        click_case("CPR-SortBtn");
        add(varnel::case_field::payee_name);
        sort_click("CPR-SortExitBtn");
        click_case("CPR-BOFBtn");  // Cal, first by payee
        on_case_card([](Card& c) { c.set_text(varnel::case_field::child_name, "Dan"); }, button);
        ok_message();
        click_case("CPR-ExitBtn");
        open_and_run(file);
        const bool added = std::string(button) == "CPR-AddRecBtn";
        if (added) {
            EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                        ElementsAre("Amy", "Bob", "Cal", "Dan"));
        } else {
            EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                        ElementsAre("Amy", "Bob", "Dan"));
        }
    }
}

TEST_F(CaseSort, ListsAreKeptBetweenUses) {
    const std::string file = make_case_file("keep.CPR", {row("A", "P", "01-01-2001")});
    click_case("CPR-SortBtn");
    add(varnel::case_field::recipient_name);
    sort_click("CPR-SortExitBtn");
    click_case("CPR-SortBtn");
    std::vector<std::string> seen_sort, seen_options;
    host.answer_run([&](Card& c) {
        seen_sort = c.list_texts(sort_list);
        seen_options = c.list_texts(options);
        return Event::button(c.name(), "CPR-SortExitBtn");
    });
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(seen_sort, ElementsAre(varnel::case_field::recipient_name));
    EXPECT_EQ(seen_options.size(), 10u);
    EXPECT_EQ(
        std::count(seen_options.begin(), seen_options.end(), varnel::case_field::recipient_name),
        0);
}

TEST_F(CaseSort, EscShowsTheSortCardAgainAndOnlyExitSorts) {
    const std::string file =
        make_case_file("esc.CPR", {row("Zed", "A", "01-01-2001"), row("Amy", "B", "01-01-2001")});
    click_case("CPR-SortBtn");
    add(varnel::case_field::child_name);
    host.press_esc();
    sort_click("CPR-SortExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(runs_of("CPR-Sort-Card"), 3);
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("Amy", "Zed"));
}

}  // namespace
}  // namespace varnel::cases::testing
