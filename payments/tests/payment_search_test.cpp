// The payment search, through the payment card's search button, on a real file.
#include <gmock/gmock.h>

#include <payments/payment_commands.h>

#include <varnel/record_names.h>
#include "payment_fixture.h"

namespace varnel::payments::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const char* const not_found = "                Record not found.";
const char* const no_option = "  A search option was not selected.";

// File order as seeded.
const std::vector<Payment> payments = {
    {"01-02-2026", "Smi", "Bobby", 200, 75.5, 1, ""},
    {"02-03-2026", "SMITHERS", "Alice", 100, 50, 1, ""},
    {"03-04-2026", "Jones", "Smith", 300, 100, 2, ""},
    {"04-05-2026", "Smithson", "Smithy", 300, 125, 2, ""},
};

class PaymentSearchTest : public PaymentFlowTest {
  protected:
    void SetUp() override {
        PaymentFlowTest::SetUp();
        seed_payments(path("p.PMT"), payments);
        host.answer_file(path("p.PMT"));
    }

    // Picks option on the main search card and clicks Continue.
    void pick(int option) {
        host.answer_run([option](Card& card) {
            card.set_choice("PMTFS-Options", option);
            return Event::button(card.name(), "PMTFS-ContBtn");
        });
    }

    // Types value into the entry of an input card and clicks its Continue.
    template <typename V>
    void enter(const char* entry, V value, const char* continue_button) {
        host.answer_run([=](Card& card) {
            if constexpr (std::is_arithmetic_v<V>)
                card.set_number(entry, value);
            else
                card.set_text(entry, value);
            return Event::button(card.name(), continue_button);
        });
    }

    // The payment card's payee and the file position, seen when the card runs next.
    void look_then(const char* button) {
        host.answer_run([this, button](Card& card) {
            shown.push_back(card.text(varnel::payment_field::payee_name));
            at_end.push_back(program.payment_file.at_end());
            return Event::button(card.name(), button);
        });
    }

    std::vector<std::string> shown;
    std::vector<bool> at_end;
};

struct SearchCase {
    const char* name;
    int option;
    const char* entry;
    const char* text;  // typed text, or nullptr for an amount
    double amount;
    const char* continue_button;
    const char* found;  // payee of the record shown; nullptr when nothing matches
};

class PaymentSearchCaseTest : public PaymentSearchTest,
                              public ::testing::WithParamInterface<SearchCase> {};

TEST_P(PaymentSearchCaseTest, FindsTheFirstMatchInFileOrder) {
    const SearchCase c = GetParam();
    host.click("PMT-BrowseBtn");
    pick(c.option);
    if (c.text)
        enter(c.entry, std::string(c.text), c.continue_button);
    else
        enter(c.entry, c.amount, c.continue_button);
    if (!c.found) host.click("MsgOkBtn");
    look_then("PMT-ExitBtn");

    open_payment_file(program);

    if (c.found) {
        EXPECT_THAT(host.messages(), IsEmpty());
        EXPECT_THAT(shown, ElementsAre(c.found));
        EXPECT_THAT(at_end, ElementsAre(false));
    } else {
        // Nothing matched: the card shows the last record, the file stands at its end.
        EXPECT_THAT(host.messages(), ElementsAre(not_found));
        EXPECT_THAT(shown, ElementsAre("Smithson"));
        EXPECT_THAT(at_end, ElementsAre(true));
        const auto opened = host.entries("open");
        EXPECT_EQ(opened.back().rect, (Rect{-29, 18, 270, 91}));
        EXPECT_EQ(opened.back().style, window_style::icon_stop);
    }
    EXPECT_EQ(host.entries("open").size(), host.entries("close").size());
    EXPECT_TRUE(host.all_answers_used());
}

INSTANTIATE_TEST_SUITE_P(
    Options, PaymentSearchCaseTest,
    ::testing::Values(
        SearchCase{"DateWhole", 1, "PTD-TranDt", "03-04-2026", 0, "PTD-ContBtn", "Jones"},
        SearchCase{"DateNoMatch", 1, "PTD-TranDt", "03-04-2025", 0, "PTD-ContBtn", nullptr},
        SearchCase{"FiveLettersFindSmithers", 2, "SPPN-PayeeName", "smith", 0, "SPPN-ContBtn",
                   "SMITHERS"},
        SearchCase{"ThreeLettersOnlyWholeName", 2, "SPPN-PayeeName", "smi", 0, "SPPN-ContBtn",
                   "Smi"},
        SearchCase{"PayeeNoMatch", 2, "SPPN-PayeeName", "brown", 0, "SPPN-ContBtn", nullptr},
        SearchCase{"ChildFiveLetters", 3, "SSF-SupportFor", "SMITH", 0, "SSF-ContBtn", "Jones"},
        SearchCase{"ChildFourLettersNoPrefixMatch", 3, "SSF-SupportFor", "smit", 0, "SSF-ContBtn",
                   nullptr},
        SearchCase{"AmountToPay", 4, "SAP-Amt2Pay", nullptr, 300, "SAP-ContBtn", "Jones"},
        SearchCase{"AmountToPayNoMatch", 4, "SAP-Amt2Pay", nullptr, 75.5, "SAP-ContBtn", nullptr},
        SearchCase{"TransactionAmount", 5, "STA-TransAmt", nullptr, 75.5, "STA-ContBtn", "Smi"},
        SearchCase{"TransactionAmountNoMatch", 5, "STA-TransAmt", nullptr, 300, "STA-ContBtn",
                   nullptr}),
    [](const ::testing::TestParamInfo<SearchCase>& param_info) { return param_info.param.name; });

TEST_F(PaymentSearchTest, SearchingAgainFindsTheSameRecordAndTheEntryKeepsItsValue) {
    host.click("PMT-BrowseBtn");
    pick(2);
    enter("SPPN-PayeeName", std::string("Smith"), "SPPN-ContBtn");
    look_then("PMT-BrowseBtn");
    pick(2);
    std::string entry_shown, focus;
    host.answer_run([&](Card& card) {
        entry_shown = card.text("SPPN-PayeeName");
        focus = card.chosen_object();
        return Event::button(card.name(), "SPPN-ContBtn");
    });
    look_then("PMT-ExitBtn");

    open_payment_file(program);

    EXPECT_THAT(shown, ElementsAre("SMITHERS", "SMITHERS"));
    EXPECT_EQ(entry_shown, "Smith");
    EXPECT_EQ(focus, "SPPN-PayeeName");
    EXPECT_EQ(program.cards.card("PMT-Srch-Main").choice("PMTFS-Options"), 2);
}

TEST_F(PaymentSearchTest, WithoutAnOptionEscRepeatsTheCardAndContinueEndsIt) {
    host.click("PMT-BrowseBtn");
    host.press_esc();
    host.click("MsgOkBtn");
    host.click("PMTFS-ContBtn");
    host.click("MsgOkBtn");
    host.click("PMT-BrowseBtn");
    host.click("PMTFS-CancelBtn");  // Cancel says nothing
    host.click("PMT-ExitBtn");

    open_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre(no_option, no_option));
    EXPECT_EQ(runs_of("PMT-Srch-Main"), 3);
    const auto opened = host.entries("open");
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened[1].rect, (Rect{179, 71, 370, 223}));
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(PaymentSearchTest, EscOnAPickedOptionRunsTheCardAgainSilently) {
    host.click("PMT-BrowseBtn");
    host.answer_run([](Card& card) {
        card.set_choice("PMTFS-Options", 4);
        return Event::empty();
    });
    host.click("PMTFS-CancelBtn");
    host.click("PMT-ExitBtn");
    open_payment_file(program);
    EXPECT_THAT(host.messages(), IsEmpty());
    EXPECT_EQ(runs_of("PMT-Srch-Main"), 2);
    EXPECT_EQ(runs_of("PMT-Srch-Amt2P"), 0);
}

TEST_F(PaymentSearchTest, CancelOnTheInputCardEndsTheWholeSearchWithoutAScan) {
    payment_card().set_text(varnel::payment_field::payee_name, "Unchanged");
    host.click("PMT-BrowseBtn");
    pick(1);
    host.press_esc();  // the input card runs again
    host.click("PTD-CancelBtn");
    look_then("PMT-ExitBtn");

    open_payment_file(program);

    EXPECT_THAT(shown, ElementsAre("Unchanged"));
    EXPECT_EQ(runs_of("PMT-Srch-Main"), 1);
    EXPECT_EQ(runs_of("PMT-Srch-TranDt"), 2);
    EXPECT_THAT(host.messages(), IsEmpty());
    const auto opened = host.entries("open");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].rect, (Rect{28, 86, 188, 162}));
    EXPECT_EQ(opened[2].style, 0u);
    EXPECT_EQ(host.entries("close").size(), 3u);
}

TEST_F(PaymentSearchTest, InputWindowsSitWhereTheirOptionPutsThem) {
    const std::pair<int, Rect> expected[] = {{2, {21, 79, 195, 173}},
                                             {3, {21, 79, 195, 173}},
                                             {4, {11, 28, 173, 104}},
                                             {5, {11, 28, 173, 104}}};
    const char* cancels[] = {"SPPN-CancelBtn", "SSF-CancelBtn", "SAP-CancelBtn", "STA-CancelBtn"};
    for (int i = 0; i < 4; ++i) {
        host.click("PMT-BrowseBtn");
        pick(expected[i].first);
        host.click(cancels[i]);
    }
    host.click("PMT-ExitBtn");
    open_payment_file(program);

    std::vector<Rect> input_windows;
    const auto opened = host.entries("open");
    for (std::size_t i = 2; i < opened.size(); i += 2) input_windows.push_back(opened[i].rect);
    ASSERT_EQ(input_windows.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(input_windows[static_cast<std::size_t>(i)], expected[i].second);
}

// On a file of no records one read is tried and the typed value is compared with what
// the card holds: today's date matches it, any other date is not found.
TEST_F(PaymentFlowTest, SearchOnAnEmptyFileComparesWithWhatTheCardHolds) {
    host.answer_file(path("empty.PMT"));
    for (const char* date : {"01-01-2026", "12-22-2026"}) {
        host.click("PMT-BrowseBtn");
        host.answer_run([](Card& card) {
            card.set_choice("PMTFS-Options", 1);
            return Event::button(card.name(), "PMTFS-ContBtn");
        });
        host.answer_run([date](Card& card) {
            card.set_text("PTD-TranDt", date);
            return Event::button(card.name(), "PTD-ContBtn");
        });
        if (std::string(date) == "01-01-2026") host.click("MsgOkBtn");  // not found
    }
    host.click("PMT-ExitBtn");

    new_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre(not_found));
    EXPECT_TRUE(host.all_answers_used());
}

}  // namespace
}  // namespace varnel::payments::testing
