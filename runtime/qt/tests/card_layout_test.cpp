// The layout of every card the program and its modules ship, measured on the widgets the
// card view really builds, in the fonts it really gives them: every object stands inside
// the card and inside each window the card is shown in, with a margin; every caption,
// label and prompt fits its rectangle on its own lines; a text field of N characters
// shows N average letters, a short key (up to 12) N capital W's; a notes box shows whole
// lines; a list of SSNs or dates shows each whole.
//
// Paper cards (report pages, label sheets) are printed, never shown: their objects are in
// points on paper and the printer fits their values, so the on-screen rules are not theirs.
#include <varnel/qt/card_view.h>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <varnel/card.h>

using namespace varnel;
using varnel::qt::CardView;
using varnel::qt::NumberFormat;

namespace {

namespace fs = std::filesystem;

// Clear space between an object and the window's edge (inside the frame of a window
// without a caption, which draws its own 2 px frame).
constexpr int margin = 3;
constexpr int frame = 2;
// Clear space each side of a button's caption, inside its bevel.
constexpr int caption_padding = 4;
// Texts of at most this many characters are keys typed whole.
constexpr int short_key = 12;

struct Window {
    std::string where;
    QRect client;   // the client area, at (0, 0)
    QPoint origin;  // where the card's (0, 0) stands in it
    bool caption = false;
};

// The card files under cards/, by their path without ".json" ("labels/LP-Srch-Addr-payee").
std::map<std::string, fs::path> shipped_cards() {
    std::map<std::string, fs::path> cards;
    const fs::path root(VARNEL_CARDS_DIR);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        fs::path key = fs::relative(e.path(), root);
        key.replace_extension();
        cards[key.generic_string()] = e.path();
    }
    return cards;
}

std::multimap<std::string, Window> card_windows() {
    std::ifstream in(CARD_WINDOWS_FILE);
    const nlohmann::json j = nlohmann::json::parse(in);
    std::multimap<std::string, Window> windows;
    for (const auto& w : j.at("windows")) {
        const auto& r = w.at("rect");
        Window win{
            w.at("where").get<std::string>(),
            QRect(0, 0, r[2].get<int>() - r[0].get<int>(), r[3].get<int>() - r[1].get<int>()),
            QPoint(w.at("origin")[0].get<int>(), w.at("origin")[1].get<int>()),
            w.value("caption", false)};
        for (const auto& c : w.at("cards")) windows.emplace(c.get<std::string>(), win);
    }
    return windows;
}

QString without_mnemonic(QString text) {
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString describe(const QRect& r) {
    return QStringLiteral("[%1, %2, %3, %4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Collects every fault of one card, each naming the card and the object.
class Offenders {
  public:
    void add(const std::string& card, const std::string& object, const QString& fault) {
        out_ << "  " << card << " / " << (object.empty() ? "(label)" : object) << ": "
             << fault.toStdString() << "\n";
        ++count_;
    }
    int count() const { return count_; }
    std::string text() const { return out_.str(); }

  private:
    std::ostringstream out_;
    int count_ = 0;
};

std::string object_name(const ObjectDef& o) {
    if (o.kind != Kind::label) return o.name;
    return o.name + " \"" + o.label.substr(0, 30) + "\"";
}

// The rectangle a line edit draws its text in: inside its frame and its fixed margins.
QRect line_edit_text_area(QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins tm = e->textMargins();
    constexpr int line_edit_margin = 2;  // QLineEdit's own space each side of its text
    return r.adjusted(tm.left() + line_edit_margin, tm.top(), -tm.right() - line_edit_margin,
                      -tm.bottom());
}

// The height of one line as the notes box lays it out.
double laid_out_line_height(QPlainTextEdit* notes) {
    const QString kept = notes->toPlainText();
    notes->setPlainText(QStringLiteral("Mg"));
    notes->document()->documentLayout()->blockBoundingRect(notes->document()->firstBlock());
    const double h = notes->document()->firstBlock().layout()->lineAt(0).height();
    notes->setPlainText(kept);
    return h;
}

// The widest value of a list that shows values of one fixed form, by the list's name: an
// SSN, a date ("" for any other list).
QString fixed_form_value(const std::string& list) {
    const auto ends_with = [&](const std::string& end) {
        return list.size() >= end.size() &&
               list.compare(list.size() - end.size(), end.size(), end) == 0;
    };
    if (ends_with("SSNList")) return QStringLiteral("000-00-0000");
    if (ends_with("DtList")) return QStringLiteral("00-00-0000");
    return {};
}

void check_text_fits(Offenders& bad, const std::string& card, const ObjectDef& o, QWidget* w) {
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QStringList lines = without_mnemonic(label->text()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const int need = fm.horizontalAdvance(line);
            if (need > label->contentsRect().width())
                bad.add(card, object_name(o),
                        QStringLiteral("\"%1\" needs %2 px, the label is %3 px wide")
                            .arg(line)
                            .arg(need)
                            .arg(label->width()));
        }
        const int need = static_cast<int>(lines.size()) * fm.height();
        if (need > label->contentsRect().height())
            bad.add(card, object_name(o),
                    QStringLiteral("%1 line(s) need %2 px, the label is %3 px high")
                        .arg(lines.size())
                        .arg(need)
                        .arg(label->height()));
        return;
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        if (b->text().isEmpty()) return;  // a picture
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.rect = b->rect();
        const QRect inner = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        const QString text = without_mnemonic(b->text());
        const int need = fm.horizontalAdvance(text) + 2 * caption_padding;
        if (need > inner.width() || fm.height() > inner.height())
            bad.add(card, object_name(o),
                    QStringLiteral("caption \"%1\" needs %2x%3 px, the button holds %4x%5")
                        .arg(text)
                        .arg(need)
                        .arg(fm.height())
                        .arg(inner.width())
                        .arg(inner.height()));
        return;
    }
    if (o.kind == Kind::choice) {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            const QSize hint = b->sizeHint();
            if (hint.width() > b->width() || hint.height() > b->height() + 2 ||
                !w->rect().contains(b->geometry()))
                bad.add(card, object_name(o),
                        QStringLiteral("choice \"%1\" needs %2x%3 px, it has %4 in %5")
                            .arg(b->text())
                            .arg(hint.width())
                            .arg(hint.height())
                            .arg(describe(b->geometry()), describe(w->rect())));
        }
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        // A list of SSNs or of dates shows each whole: the widest one in the list's font,
        // inside the viewport less the margins an item's text is drawn within.
        const QString widest = fixed_form_value(o.name);
        if (widest.isEmpty()) return;
        const int text_margin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const int need = fm.horizontalAdvance(widest) + 2 * text_margin;
        if (need > list->viewport()->width())
            bad.add(card, object_name(o),
                    QStringLiteral("\"%1\" needs %2 px, a row shows %3")
                        .arg(widest)
                        .arg(need)
                        .arg(list->viewport()->width()));
        return;
    }
    if (auto* notes = qobject_cast<QPlainTextEdit*>(w)) {
        // Whole lines: the lines asked for, and not half of one more, each as high as the
        // box really lays a line out (a small font's line stands higher than its spacing).
        const QFontMetrics nfm(notes->font());
        const int inside =
            notes->viewport()->height() - static_cast<int>(notes->document()->documentMargin());
        const double shown = static_cast<double>(inside) / laid_out_line_height(notes);
        if (shown < o.lines || shown > o.lines + 0.3)
            bad.add(card, object_name(o),
                    QStringLiteral("shows %1 lines of its %2").arg(shown, 0, 'f', 2).arg(o.lines));
        const int chars_per_line =
            (notes->viewport()->width() - 2 * 4 - notes->verticalScrollBar()->sizeHint().width()) /
            std::max(1, nfm.averageCharWidth());
        if (chars_per_line < 20)
            bad.add(card, object_name(o),
                    QStringLiteral("holds only %1 letters a line").arg(chars_per_line));
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const QRect area = line_edit_text_area(e);
        if (fm.height() > area.height())
            bad.add(card, object_name(o),
                    QStringLiteral("its letters need %1 px, it shows %2")
                        .arg(fm.height())
                        .arg(area.height()));
        if (o.kind != Kind::text) return;
        const int n =
            o.mask.empty() ? o.size : static_cast<int>(QString::fromStdString(o.mask).size());
        // A short key typed whole (a search's first letters, a city's first ten) shows all
        // of it in the widest capitals; a longer text, N average letters.
        const bool key = o.mask.empty() && !o.read_only && n <= short_key;
        const int need =
            key ? fm.horizontalAdvance(QString(n, QLatin1Char('W'))) : n * fm.averageCharWidth();
        if (need > area.width())
            bad.add(card, object_name(o),
                    QStringLiteral("%1 characters need %2 px, it shows %3")
                        .arg(n)
                        .arg(need)
                        .arg(area.width()));
    }
}

void check_card(Offenders& bad, const std::string& key, const std::shared_ptr<const CardDef>& def,
                const std::vector<Window>& windows) {
    QWidget host;
    auto* view = new CardView(def, NumberFormat{}, &host);
    // Shown, so that every widget has laid out its insides (a notes box its viewport).
    host.resize(def->width, def->height);
    host.show();
    QCoreApplication::processEvents();
    const QRect extent(0, 0, def->width, def->height);
    std::vector<std::pair<std::string, QRect>> placed;  // what must stand inside the windows
    if (QLabel* title = view->title()) placed.emplace_back("(title)", title->geometry());
    for (std::size_t i = 0; i < def->objects.size(); ++i) {
        const ObjectDef& o = def->objects[i];
        QWidget* w = view->widget_at(i);
        if (!w || o.box.w == 0 || o.box.h == 0) continue;
        // What is printed stays on the card's extent; a button, shown only on screen,
        // may stand beyond it inside the window, but never left of or above the card.
        if (o.kind != Kind::button ? !extent.contains(w->geometry()) : (w->x() < 0 || w->y() < 0))
            bad.add(key, object_name(o),
                    QStringLiteral("%1 is cut by the card's extent %2x%3")
                        .arg(describe(w->geometry()))
                        .arg(def->width)
                        .arg(def->height));
        if (view->title() && view->title()->geometry().intersects(w->geometry()))
            bad.add(key, object_name(o),
                    QStringLiteral("%1 runs into the title").arg(describe(w->geometry())));
        placed.emplace_back(object_name(o), w->geometry());
        check_text_fits(bad, key, o, w);
    }
    // Nothing stands on anything else: a control on a control, or a label's text on a
    // control (a frame around controls is no text).
    for (std::size_t i = 0; i < def->objects.size(); ++i) {
        const ObjectDef& a = def->objects[i];
        QWidget* wa = view->widget_at(i);
        if (!wa || a.box.w == 0 || a.box.h == 0 || (a.kind == Kind::label && a.frame)) continue;
        for (std::size_t j = i + 1; j < def->objects.size(); ++j) {
            const ObjectDef& b = def->objects[j];
            QWidget* wb = view->widget_at(j);
            if (!wb || b.box.w == 0 || b.box.h == 0 || (b.kind == Kind::label && b.frame)) continue;
            if (a.kind == Kind::label && b.kind == Kind::label) continue;
            const QRect both = wa->geometry().intersected(wb->geometry());
            if (!both.isEmpty())
                bad.add(key, object_name(a),
                        QStringLiteral("%1 stands on %2 %3")
                            .arg(describe(wa->geometry()), QString::fromStdString(object_name(b)),
                                 describe(wb->geometry())));
        }
    }
    for (const Window& win : windows) {
        const int edge = margin + (win.caption ? 0 : frame);
        const QRect room = win.client.adjusted(edge, edge, -edge, -edge);
        for (const auto& [name, r] : placed) {
            const QRect at = r.translated(win.origin);
            if (!room.contains(at))
                bad.add(key, name,
                        QStringLiteral("at %1 in the %2 window (%3x%4), outside %5")
                            .arg(describe(at), QString::fromStdString(win.where))
                            .arg(win.client.width())
                            .arg(win.client.height())
                            .arg(describe(room)));
        }
    }
}

TEST(CardLayout, EveryShownCardFitsItsWindowsAndItsTexts) {
    const auto windows = card_windows();
    const auto cards = shipped_cards();
    ASSERT_FALSE(cards.empty()) << VARNEL_CARDS_DIR;
    Offenders bad;
    int shown = 0;
    for (const auto& [key, path] : cards) {
        const auto def = load_card_file(path.string());
        if (def->paper) continue;
        std::vector<Window> in;
        for (auto [it, end] = windows.equal_range(key); it != end; ++it) in.push_back(it->second);
        if (in.empty()) {
            bad.add(key, "", QStringLiteral("is shown in no window of card_windows.json"));
            continue;
        }
        ++shown;
        check_card(bad, key, def, in);
    }
    for (const auto& [key, w] : windows)
        if (!cards.count(key))
            bad.add(key, "", QStringLiteral("card_windows.json names a card that is not shipped"));
    EXPECT_GT(shown, 30);
    EXPECT_EQ(bad.count(), 0) << "cards at fault:\n" << bad.text();
}

// The measures themselves catch what they are for, on a card made to be at fault.
TEST(CardLayout, TheMeasuresFindACutPromptANarrowFieldAndAnObjectOnTheFrame) {
    const auto def = parse_card(R"({
      "card": "Faulty", "extent": [200, 80],
      "objects": [
        {"kind": "label", "text": "Enter the payment amount:", "rect": [6, 6, 60, 16]},
        {"name": "F-Name", "kind": "text", "size": 30, "rect": [6, 26, 100, 20]},
        {"name": "F-Ok", "kind": "button", "caption": " &Continue", "rect": [6, 50, 40, 26]},
        {"name": "F-Fine", "kind": "button", "caption": " &OK", "rect": [120, 6, 64, 24]}
      ]})",
                                "faulty.json");
    Offenders bad;
    check_card(bad, "Faulty", def, {Window{"test", QRect(0, 0, 200, 80), QPoint(0, 0), false}});
    const std::string t = bad.text();
    EXPECT_NE(
        t.find(
            "Faulty / label-1 \"Enter the payment amount:\": \"Enter the payment amount:\" needs"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("Faulty / F-Name: 30 characters need"), std::string::npos) << t;
    EXPECT_NE(t.find("Faulty / F-Ok: caption \" Continue\""), std::string::npos) << t;
    EXPECT_NE(t.find("Faulty / F-Ok: at [6, 50, 40, 26] in the test window"), std::string::npos)
        << t;
    EXPECT_EQ(t.find("F-Fine"), std::string::npos) << t;
    EXPECT_EQ(bad.count(), 4) << t;
}

// A control on another and a prompt over a field are found; a frame around them is not.
TEST(CardLayout, TheMeasuresFindObjectsStandingOnOneAnother) {
    const auto def = parse_card(R"({
      "card": "Crowded", "extent": [300, 100],
      "objects": [
        {"kind": "label", "frame": true, "rect": [6, 6, 288, 88]},
        {"kind": "label", "text": "Name:", "rect": [10, 10, 60, 20]},
        {"name": "C-Name", "kind": "text", "size": 5, "rect": [60, 10, 100, 20]},
        {"name": "C-Ok", "kind": "button", "caption": " &OK", "rect": [150, 24, 64, 24]},
        {"name": "C-Fine", "kind": "button", "caption": " &No", "rect": [220, 60, 64, 24]}
      ]})",
                                "crowded.json");
    Offenders bad;
    check_card(bad, "Crowded", def, {Window{"test", QRect(0, 0, 300, 100), QPoint(0, 0), false}});
    const std::string t = bad.text();
    EXPECT_NE(t.find("Crowded / label-2 \"Name:\": [10, 10, 60, 20] stands on C-Name"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Crowded / C-Name: [60, 10, 100, 20] stands on C-Ok"), std::string::npos) << t;
    EXPECT_EQ(t.find("C-Fine"), std::string::npos) << t;
    EXPECT_EQ(t.find("label-1"), std::string::npos) << t;
}

// The layout test runs at the display scale it is given (QT_SCALE_FACTOR 1.5 and 2 in
// the tests card_layout_at_150 and card_layout_at_200): the widgets are drawn at it.
TEST(CardLayout, RunsAtTheDisplayScaleItIsGiven) {
    QWidget w;
    w.show();
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    EXPECT_DOUBLE_EQ(w.devicePixelRatioF(),
                     factor.isEmpty() ? w.devicePixelRatioF() : factor.toDouble());
}

// A prompt a little too wide for its label is set narrower and stays on its line; one
// that fits keeps its letters as they are.
TEST(CardLayout, APromptALittleTooWideIsSetNarrowerNotWrapped) {
    const auto def = parse_card(R"({
      "card": "Prompts", "extent": [240, 60],
      "objects": [
        {"kind": "label", "font": "small", "text": "Enter the child's Social Security Number:", "rect": [4, 4, 195, 13]},
        {"kind": "label", "font": "small", "text": "Enter the order date:", "rect": [4, 24, 195, 13]}
      ]})",
                                "prompts.json");
    QWidget host;
    auto* view = new CardView(def, NumberFormat{}, &host);
    auto* tight = qobject_cast<QLabel*>(view->widget_at(0));
    auto* roomy = qobject_cast<QLabel*>(view->widget_at(1));
    ASSERT_TRUE(tight && roomy);
    QFont plain = roomy->font();
    EXPECT_GT(QFontMetrics(plain).horizontalAdvance(tight->text()), 195)
        << "the fixture must not fit as it is";
    EXPECT_LT(tight->font().stretch(), 100);
    EXPECT_GT(tight->font().stretch(), 0);
    EXPECT_LE(QFontMetrics(tight->font()).horizontalAdvance(tight->text()), tight->width());
    EXPECT_FALSE(tight->wordWrap());
    EXPECT_EQ(tight->font().pointSizeF(), roomy->font().pointSizeF()) << "narrower, not smaller";
    EXPECT_TRUE(roomy->font().stretch() == 0 || roomy->font().stretch() == 100);
}

}  // namespace
