// The message card as it is drawn: the longest message the line holds, 40 characters,
// is shown whole inside the message window.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/qt/card_view.h>
#include <varnel/qt/number_format.h>

namespace varnel::shell {
namespace {

// The information and stop windows are all 299 by 73, the card placed at (46,13).
constexpr int window_width = 299;
constexpr int card_left = 46;

TEST(MessageLine, FortyCharactersAreShownWhole) {
    CardSet cards = CardSet::from_folder(VARNEL_CARDS_DIR);
    Card& card = cards.card("UserMsgCard");
    QWidget window;
    window.resize(window_width, 73);
    auto* view = new qt::CardView(card.shared_def(), qt::NumberFormat{}, &window);
    view->move(card_left, 13);

    // Texts of the kind the flows give: words, digits, capitals, leading spaces.
    for (const std::string& text : std::vector<std::string>{
             "Please enter a payment date before 2027.", "Record 12 of 40 changed: PAYMENT AMOUNT.",
             "     Please enter the case number again."}) {
        ASSERT_EQ(text.size(), 40u);
        card.set_text("UserMsg", text);
        view->load(card);
        window.show();
        auto* line = qobject_cast<QLineEdit*>(view->widget("UserMsg"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text().toStdString(), text);
        // The line lies inside the window, and the text inside the line's text area.
        EXPECT_LE(card_left + line->geometry().right(), window_width) << text;
        QStyleOptionFrame option;
        option.initFrom(line);
        option.lineWidth = line->hasFrame() ? 1 : 0;
        const QRect area = line->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, line)
                               .marginsRemoved(line->textMargins());
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), area.width() - 4)
            << text;
    }
}

}  // namespace
}  // namespace varnel::shell
