// A card rendered from its definition: the widgets, what typing gives, and the way values
// go in and out.
#include <varnel/qt/card_view.h>
#include <varnel/record_names.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <limits>

#include <test_host.h>

#include "support.h"

using namespace varnel;
using varnel::qt::CardView;
using varnel::qt::NumberFormat;

namespace {

class CardViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(def->width + 20, def->height + 20);
        view = new CardView(def, NumberFormat{}, window.get());
        view->move(10, 10);
        view->load(card);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Empties the entry and types text into it key by key, as a person would.
    void type(const char* object, const QString& text) {
        QWidget* w = view->widget(object);
        ASSERT_NE(w, nullptr) << object;
        w->setFocus();
        view->empty_entry(object);
        QTest::keyClicks(w, text);
    }
    std::string text(const char* object) {
        view->store(card);
        return card.text(object);
    }
    void click_choice(const char* object, int n) {
        QAbstractButton* b = view->choice_buttons(object).at(n - 1);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    }
    int choice(const char* object) {
        view->store(card);
        return card.choice(object);
    }

    std::shared_ptr<const CardDef> def = qthost_test::fixture_card("TestCard");
    Card card{def};
    std::unique_ptr<QWidget> window;
    CardView* view = nullptr;
};

TEST_F(CardViewTest, EveryShownObjectHasAWidgetAtItsPlace) {
    for (const ObjectDef& o : def->objects) {
        QWidget* w = view->widget(o.name);
        if (o.hidden) {
            EXPECT_EQ(w, nullptr) << o.name;
            continue;
        }
        ASSERT_NE(w, nullptr) << o.name;
        EXPECT_EQ(w->geometry(), QRect(o.box.x, o.box.y, o.box.w, o.box.h)) << o.name;
        EXPECT_TRUE(w->isVisible()) << o.name;
    }
    EXPECT_EQ(qobject_cast<QLineEdit*>(view->widget("Name"))->maxLength(), 10);
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(view->widget("Notes")), nullptr);
    const auto options = view->choice_buttons("Freq");
    ASSERT_EQ(options.size(), 3);
    EXPECT_NE(qobject_cast<QRadioButton*>(options[0]), nullptr);
    EXPECT_EQ(options[2]->text(), QStringLiteral("Other"));
    EXPECT_LT(options[0]->y(), options[1]->y());  // stacked
    const auto boxes = view->choice_buttons("Kind");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_NE(qobject_cast<QCheckBox*>(boxes[0]), nullptr);
    EXPECT_EQ(qobject_cast<QListWidget*>(view->widget("Pick"))->count(), 4);
    EXPECT_EQ(qobject_cast<QPushButton*>(view->widget("OkBtn"))->text(), QStringLiteral(" &OK"));
    auto* picture = qobject_cast<QPushButton*>(view->widget("NextBtn"));
    EXPECT_TRUE(picture->text().isEmpty());
    EXPECT_FALSE(picture->icon().isNull());
    // A picture's tooltip is its card's words for it; without words, none (not its name).
    EXPECT_EQ(picture->toolTip(), QStringLiteral("Next record"));
    EXPECT_EQ(view->widget("ExitBtn")->toolTip(), QString());
    EXPECT_EQ(view->widget("Name")->toolTip(), QString());
    // The label's mnemonic leads to its field.
    auto* label = qobject_cast<QLabel*>(view->widget("label-1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), view->widget("Name"));
    // The title text, centred at the top.
    auto* title = view->findChild<QLabel*>(QStringLiteral("card-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Test Record"));
    EXPECT_NEAR(title->geometry().center().x(), def->width / 2, 2);
}

TEST_F(CardViewTest, UntouchedMaskedEntriesReadAsTheirMask) {
    EXPECT_EQ(text("Date"), varnel::blank::date);
    EXPECT_EQ(text("SSN"), varnel::blank::ssn);
    EXPECT_EQ(text("Name"), "");
}

TEST_F(CardViewTest, TypingIntoAMaskedEntryFillsOnlyItsEntryPositions) {
    struct Case {
        const char* object;
        const char* typed;
        const char* value;
    };
    const Case cases[] = {
        {"Date", "06151995", "06-15-1995"},
        {"Date", "0615", "06-15-    "},
        {"SSN", "123456789", "123-45-6789"},
        {"SSN", "1234567890123", "123-45-6789"},  // past the last position nothing lands
        {"SSN", "", varnel::blank::ssn},
    };
    for (const Case& c : cases) {
        type(c.object, QString::fromUtf8(c.typed));
        EXPECT_EQ(text(c.object), c.value) << c.object << " <- " << c.typed;
    }
}

// A date's or an SSN's positions take digits. A separator ends the group being typed (its
// digits put at the group's end behind zeros) or, where a group begins, stands for the
// fixed character just stepped over; every other character is refused with the beep.
TEST_F(CardViewTest, DateAndSsnEntriesTakeDigitsAndSeparatorsEndAGroup) {
    struct Case {
        const char* object;
        const char* typed;
        const char* value;
        int beeps;
    };
    const Case cases[] = {
        {"Date", "01/01/2010", "01-01-2010", 0},
        {"Date", "12/15/2025", "12-15-2025", 0},
        {"Date", "1/1/2010", "01-01-2010", 0},
        {"Date", "12-5-2025", "12-05-2025", 0},
        {"Date", "3.31.2024", "03-31-2024", 0},
        {"Date", "06151995", "06-15-1995", 0},
        {"Date", "ab", varnel::blank::date, 2},
        {"Date", "1a2", "12-  -    ", 1},
        {"Date", "/12", "12-  -    ", 1},          // nothing begun to end
        {"Date", "12/31/2025/", "12-31-2025", 1},  // no group after the year
        {"Date", "12 31", "12-31-    ", 1},
        {"SSN", "123-45-6789", "123-45-6789", 0},
        {"SSN", "123456789", "123-45-6789", 0},
        {"SSN", "1234567890", "123-45-6789", 1},  // past the last position
        {"SSN", "12-3-4567", "012-03-4567", 0},
        {"SSN", "x123", "123-  -    ", 1},
    };
    varnel::testing::ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " <- " + c.typed);
        host.clear_log();
        type(c.object, QString::fromUtf8(c.typed));
        EXPECT_EQ(text(c.object), c.value);
        EXPECT_EQ(host.entries("beep").size(), static_cast<std::size_t>(c.beeps));
    }
}

TEST_F(CardViewTest, BackspaceInAMaskedEntryNeverRemovesAFixedCharacter) {
    type("Date", QStringLiteral("061"));
    EXPECT_EQ(text("Date"), "06-1 -    ");
    QWidget* w = view->widget("Date");
    QTest::keyClick(w, Qt::Key_Backspace);
    EXPECT_EQ(text("Date"), "06-  -    ");
    QTest::keyClick(w, Qt::Key_Backspace);  // steps over the "-"
    EXPECT_EQ(text("Date"), "0 -  -    ");
    for (int i = 0; i < 4; ++i) QTest::keyClick(w, Qt::Key_Backspace);
    EXPECT_EQ(text("Date"), varnel::blank::date);
    QTest::keyClicks(w, QStringLiteral("12"));
    EXPECT_EQ(text("Date"), "12-  -    ");
    // A value loaded from a record keeps the mask's fixed characters in their places.
    card.set_text("Date", "1231x1999");
    view->load(card);
    EXPECT_EQ(text("Date").substr(2, 1), "-");
}

TEST_F(CardViewTest, EntriesHoldAtMostTheirLength) {
    type("Name", QStringLiteral("ABCDEFGHIJKLMNO"));
    EXPECT_EQ(text("Name"), "ABCDEFGHIJ");
    type("Notes", QStringLiteral("0123456789"));
    QTest::keyClick(view->widget("Notes"), Qt::Key_Return);  // a line break is a character
    QTest::keyClicks(view->widget("Notes"), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(text("Notes"), "0123456789\nabcdefghi");
}

TEST_F(CardViewTest, NumberEntriesTakeDigitsSignAndOneDecimalSign) {
    type("Amount", QStringLiteral("12a34.5.6"));
    view->store(card);
    EXPECT_DOUBLE_EQ(card.number("Amount"), 1234.56);
    type("Amount", QStringLiteral("-7.25"));
    view->store(card);
    EXPECT_DOUBLE_EQ(card.number("Amount"), -7.25);
    type("Count", QStringLiteral("3.9x4"));  // an integer takes no decimal sign
    view->store(card);
    EXPECT_DOUBLE_EQ(card.number("Count"), 394);
    type("Count", QStringLiteral("5-"));  // a sign only in front
    view->store(card);
    EXPECT_DOUBLE_EQ(card.number("Count"), 5);
}

// The amounts a case orders and a payment pays cannot be negative: their minus sign is
// refused with the beep and a line that says why. A search card's amount, which looks for
// what files hold, still takes one.
TEST(AmountEntries, AnAmountOrderedOrPaidTakesNoMinusSign) {
    struct Case {
        const char* card;
        const char* object;
        double stored;
        bool refused;
    };
    const Case cases[] = {
        {"CPR-Card", varnel::case_field::payment_amount, 5, true},
        {"PMT-Card", varnel::payment_field::amount_to_pay, 5, true},
        {"PMT-Card", varnel::payment_field::transaction_amount, 5, true},
        {"PMT-Srch-TrnAmt", "STA-TransAmt", -5, false},
    };
    varnel::testing::ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const auto def =
            varnel::load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + c.card + ".json");
        Card card(def);
        QWidget window;
        auto* view = new CardView(def, NumberFormat{}, &window);
        view->load(card);
        window.show();
        QWidget* w = view->widget(c.object);
        ASSERT_NE(w, nullptr);
        w->setFocus();
        view->empty_entry(c.object);
        host.clear_log();
        QToolTip::hideText();
        QTest::keyClicks(w, QStringLiteral("-5"));
        view->store(card);
        EXPECT_DOUBLE_EQ(card.number(c.object), c.stored);
        EXPECT_EQ(host.entries("beep").size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(QToolTip::text(), QStringLiteral("This amount cannot be negative."));
        }
    }
}

// What is typed is stored exactly or the key is refused (with a line that says why):
// digits beyond what the entry's kind holds exactly are never taken and then cut.
TEST_F(CardViewTest, NumberEntriesTakeOnlyWhatIsStoredExactlyAsTyped) {
    struct Case {
        const char* object;
        const char* typed;
        double stored;
        bool refused;
    };
    const Case cases[] = {
        {"Amount", "1234567890123456789", 1234567890123.0, true},
        {"Amount", "999999999999999999999999", 9999999999999.0, true},
        {"Amount", "9,999,999,999,999.99", qt::NumberFormat::largest_money, false},
        {"Amount", "-0000000000000001234567.5", -1234567.5, false},
        {"Amount", "12.345", 12.34, true},
        {"Count", "99999999999", 999999999, true},
        {"Count", "2147483648", 214748364, true},
        {"Count", "-2147483648", -2147483648.0, false},
    };
    auto* name = view->widget("Name");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.typed);
        QToolTip::hideText();
        type(c.object, QString::fromUtf8(c.typed));
        EXPECT_EQ(QToolTip::isVisible(), c.refused) << QToolTip::text().toStdString();
        name->setFocus();  // the entry shows the value in its own format
        view->store(card);
        EXPECT_EQ(card.number(c.object), c.stored);
        auto* entry = qobject_cast<QLineEdit*>(view->widget(c.object));
        EXPECT_EQ(qt::NumberFormat{}.parse(entry->text()), c.stored) << entry->text().toStdString();
    }
    type("Amount", QStringLiteral("12345678901234"));
    EXPECT_EQ(QToolTip::text().toStdString(),
              "An amount has at most 13 digits before the decimal sign and 2 after it.");
}

TEST_F(CardViewTest, MoneyIsShownInTheMoneyFormatAndKeepsItsValue) {
    card.set_number("Amount", 1234.5);
    view->load(card);
    EXPECT_EQ(qobject_cast<QLineEdit*>(view->widget("Amount"))->text(), QStringLiteral("1,234.50"));
    card.set_number("Amount", 0.125);
    view->load(card);
    EXPECT_EQ(qobject_cast<QLineEdit*>(view->widget("Amount"))->text(), QStringLiteral("0.13"));
    view->store(card);
    EXPECT_DOUBLE_EQ(card.number("Amount"), 0.125);  // shown rounded, not changed
}

// An amount far beyond what is typed (a hand-edited file) is shown readably and, left as
// it is, keeps its value.
TEST_F(CardViewTest, AmountsFarOutOfRangeShowReadablyAndKeepTheirValue) {
    auto* amount = qobject_cast<QLineEdit*>(view->widget("Amount"));
    for (const double v : {std::numeric_limits<double>::max(), -1e300, 12345678901234567.0}) {
        card.set_number("Amount", v);
        view->load(card);
        EXPECT_EQ(amount->text(), qt::NumberFormat{}.money(v)) << v;
        EXPECT_TRUE(amount->text().contains(QLatin1Char('e'))) << amount->text().toStdString();
        amount->setFocus();
        view->widget("Name")->setFocus();  // leaving the entry shows it again as it was
        view->store(card);
        EXPECT_EQ(card.number("Amount"), v);
    }
}

TEST_F(CardViewTest, TwoCheckBoxesFormOneChoice) {
    EXPECT_EQ(choice("Kind"), 0);
    click_choice("Kind", 1);
    EXPECT_EQ(choice("Kind"), 1);
    click_choice("Kind", 2);
    EXPECT_EQ(choice("Kind"), 2);
    EXPECT_FALSE(view->choice_buttons("Kind")[0]->isChecked());
    click_choice("Kind", 2);  // unticking leaves none
    EXPECT_EQ(choice("Kind"), 0);
    card.set_choice("Kind", 1);
    view->load(card);
    EXPECT_TRUE(view->choice_buttons("Kind")[0]->isChecked());
}

TEST_F(CardViewTest, OptionButtonsPickOneAndShowNoneForZero) {
    click_choice("Freq", 2);
    EXPECT_EQ(choice("Freq"), 2);
    click_choice("Freq", 3);
    EXPECT_EQ(choice("Freq"), 3);
    card.set_choice("Freq", 0);
    view->load(card);
    for (QAbstractButton* b : view->choice_buttons("Freq")) EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(choice("Freq"), 0);
}

TEST_F(CardViewTest, ListHighlightIsTheSelection) {
    card.select("Pick", 2);
    view->load(card);
    auto* list = qobject_cast<QListWidget*>(view->widget("Pick"));
    EXPECT_EQ(list->currentRow(), 1);
    QListWidgetItem* third = list->item(2);
    list->scrollToItem(third);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(third).center());
    view->store(card);
    EXPECT_EQ(card.selection("Pick"), 3);
    // A list that cannot be highlighted shows its numbers and has no selection.
    card.set_list_number("Sums", 1, 1500);
    view->load(card);
    auto* sums = qobject_cast<QListWidget*>(view->widget("Sums"));
    ASSERT_EQ(sums->count(), 1);
    EXPECT_EQ(sums->item(0)->text(), QStringLiteral("1,500.00"));
    QTest::mouseClick(sums->viewport(), Qt::LeftButton, {},
                      sums->visualItemRect(sums->item(0)).center());
    view->store(card);
    EXPECT_EQ(card.selection("Sums"), 0);
}

TEST_F(CardViewTest, KeyboardOrderFollowsTheCardsTabOrderThenCardOrder) {
    ASSERT_TRUE(view->focus_object("Name"));
    const char* expected[] = {"Date", "Amount", "SSN", "Count", "Notes"};
    for (const char* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(view->focused_object(), next);
    }
    // The label's mnemonic moves the focus to its field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(view->focused_object(), "Name");
}

// The sort card's lists hold the field names as they are: each is shown whole, in the
// font the list uses, and every object stands inside the 361 by 240 window the card is
// shown in (at its origin (6,4); its extent is larger than the window) with a margin.
// The statement's headings over its money columns stand right, as the amounts under them;
// a framed label of no height shows as a rule.
TEST(StatementView, MoneyHeadingsStandRightOverTheirAmounts) {
    const auto def = varnel::load_card_file(std::string(VARNEL_CARDS_DIR) + "/ST-View.json");
    Card card{def};
    QWidget window;
    auto* view = new CardView(def, NumberFormat{}, &window);
    view->load(card);
    int right = 0;
    for (QLabel* l : view->findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("Due") || l->text() == QStringLiteral("Paid") ||
            l->text() == QStringLiteral("Balance")) {
            EXPECT_TRUE(l->alignment() & Qt::AlignRight) << l->text().toStdString();
            ++right;
        }
        if (l->text() == QStringLiteral("Entry")) {
            EXPECT_TRUE(l->alignment() & Qt::AlignLeft);
        }
    }
    EXPECT_EQ(right, 3);

    const auto ruled = parse_card(R"({"card": "R", "extent": [100, 20], "objects": [
        {"kind": "label", "frame": true, "rect": [0, 10, 100, 0]}]})",
                                  "R.json");
    CardView rule_view(ruled, NumberFormat{});
    auto* rule = rule_view.findChild<QLabel*>();
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->frameShape(), QFrame::HLine);
    EXPECT_EQ(rule->geometry(), QRect(0, 10, 100, 1));
}

TEST(SortCard, ShowsEveryFieldNameWhole) {
    const auto sort = varnel::load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Sort-Card.json");
    Card card{sort};
    QWidget window;
    window.resize(361, 240);
    auto* view = new CardView(sort, NumberFormat{}, &window);
    view->move(6, 4);
    view->load(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char* name : {"CPR-SortChoiceList", "CPR-SortList"}) {
        auto* list = qobject_cast<QListWidget*>(view->widget(name));
        ASSERT_NE(list, nullptr);
        const QFontMetrics metrics(list->font());
        const ObjectDef& options = sort->object("CPR-SortChoiceList");
        for (const std::string& item : options.items) {
            const int wide = metrics.horizontalAdvance(QString::fromStdString(item));
            EXPECT_LT(wide + 8, list->viewport()->width()) << name << ": " << item;
        }
        // All eleven lines at once, without a scroll bar.
        EXPECT_GE(list->viewport()->height(), 11 * metrics.height()) << name;
        EXPECT_LE(view->x() + list->geometry().right(), window.width() - 4) << name;
    }
    for (const ObjectDef& o : sort->objects) {
        const QRect r(o.box.x + 6, o.box.y + 4, o.box.w, o.box.h);
        EXPECT_TRUE(QRect(4, 4, 361 - 8, 240 - 8).contains(r)) << o.name;
    }
}

}  // namespace
