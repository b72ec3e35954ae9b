// Every card the program shows, as a screen reader and a keyboard meet it: each field,
// option and button has an accessible name made of the words the card shows for it (not
// its object name), and Tab reaches every control of the card in reading order (top to
// bottom, left to right on a row) unless the card gives its own order.
#include <varnel/qt/card_view.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include <varnel/card.h>

using namespace varnel;
using varnel::qt::CardView;
using varnel::qt::NumberFormat;

namespace {

namespace fs = std::filesystem;

std::vector<std::shared_ptr<const CardDef>> shown_cards() {
    std::vector<std::shared_ptr<const CardDef>> out;
    for (const auto& e : fs::recursive_directory_iterator(VARNEL_CARDS_DIR)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        auto def = load_card_file(e.path().string());
        if (!def->paper) out.push_back(std::move(def));
    }
    return out;
}

bool control(QAccessible::Role role) {
    switch (role) {
        case QAccessible::EditableText:
        case QAccessible::PushButton:
        case QAccessible::RadioButton:
        case QAccessible::CheckBox:
        case QAccessible::List:
        case QAccessible::SpinBox:
        case QAccessible::ComboBox:
            return true;
        default:
            return false;
    }
}

// The controls under an accessible object, with the names a screen reader gives them.
void controls_under(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child) continue;
        if (control(child->role())) {
            out.push_back(child);
            continue;  // a list's lines and a text's insides are not controls of the card
        }
        controls_under(child, out);
    }
}

// A card shown in a window of its own, every widget laid out.
struct Shown {
    explicit Shown(const std::shared_ptr<const CardDef>& def)
        : view(new CardView(def, NumberFormat{}, &host)) {
        host.resize(def->width, def->height);
        host.show();
        QCoreApplication::processEvents();
    }
    QWidget host;
    CardView* view;
};

// The controls of a card a screen reader cannot name by the card's words; named counts
// those it can.
std::string name_faults(const std::shared_ptr<const CardDef>& def, int& named) {
    std::ostringstream faults;
    {
        Shown shown(def);
        CardView* view = shown.view;
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(view);
        if (!root) return def->name + ": no accessible interface\n";
        std::vector<QAccessibleInterface*> found;
        controls_under(root, found);
        std::set<QObject*> seen;
        for (QAccessibleInterface* c : found) {
            seen.insert(c->object());
            const QString name = c->text(QAccessible::Name).trimmed();
            const QString object = c->object() ? c->object()->objectName() : QString();
            const bool an_object_name = def->find(object.toStdString()) >= 0 &&
                                        def->object(object.toStdString()).kind != Kind::label;
            if (name.isEmpty() || (an_object_name && name == object) || name.contains('&')) {
                faults << "  " << def->name << " / " << object.toStdString() << ": \""
                       << name.toStdString() << "\"\n";
            } else {
                ++named;
            }
        }
        // Every field, choice and button the card shows is among them.
        for (std::size_t i = 0; i < def->objects.size(); ++i) {
            QWidget* w = view->widget_at(i);
            if (!w || def->objects[i].kind == Kind::label) continue;
            const bool reached =
                seen.count(w) ||
                std::any_of(seen.begin(), seen.end(), [w](QObject* o) { return o->parent() == w; });
            if (!reached)
                faults << "  " << def->name << " / " << def->objects[i].name
                       << ": not a control a screen reader finds\n";
        }
    }
    return faults.str();
}

// The order Tab goes through a card's controls: every control the person can type into or
// press, once, and (unless the card names its own order) as they are read.
std::string tab_faults(const std::shared_ptr<const CardDef>& def) {
    std::ostringstream faults;
    {
        Shown shown(def);
        CardView* view = shown.view;
        std::vector<QWidget*> wanted;  // what Tab must stop at: one per object
        for (std::size_t i = 0; i < def->objects.size(); ++i) {
            const ObjectDef& o = def->objects[i];
            QWidget* w = view->widget_at(i);
            if (!w || o.kind == Kind::label || o.read_only || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            wanted.push_back(w);
        }
        // The chain from the first object in keyboard order, one round.
        view->focus_first();
        std::vector<std::string> order;
        std::set<std::string> met;
        QWidget* first = nullptr;
        for (QWidget* w = view->focusWidget(); w && w != first; w = w->nextInFocusChain()) {
            if (!first) first = w;
            if (!view->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled())
                continue;
            const std::string object = [&] {
                for (std::size_t i = 0; i < def->objects.size(); ++i)
                    if (view->widget_at(i) == w ||
                        (view->widget_at(i) && view->widget_at(i)->isAncestorOf(w)))
                        return def->objects[i].name;
                return std::string();
            }();
            if (object.empty() || met.count(object)) continue;
            met.insert(object);
            order.push_back(object);
        }
        for (QWidget* w : wanted)
            if (!met.count(w->objectName().toStdString()) &&
                !met.count(
                    def->objects[static_cast<std::size_t>(def->find(w->objectName().toStdString()))]
                        .name))
                faults << "  " << def->name << " / " << w->objectName().toStdString()
                       << ": Tab never reaches it\n";
        if (!def->tab_order.empty()) return faults.str();
        // Reading order: by rows (an object's top within half a line of the row's), then
        // from the left.
        std::vector<std::pair<const ObjectDef*, int>> read;
        for (const std::string& n : order) read.emplace_back(&def->object(n), 0);
        std::vector<const ObjectDef*> sorted;
        for (const auto& [o, _] : read) sorted.push_back(o);
        std::stable_sort(sorted.begin(), sorted.end(), [](const ObjectDef* a, const ObjectDef* b) {
            if (std::abs(a->box.y - b->box.y) > 10) return a->box.y < b->box.y;
            return a->box.x < b->box.x;
        });
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i]->name != order[i]) {
                faults << "  " << def->name << ": Tab goes";
                for (const std::string& n : order) faults << " " << n;
                faults << "\n    reading order";
                for (const ObjectDef* o : sorted) faults << " " << o->name;
                faults << "\n";
                break;
            }
    }
    return faults.str();
}

}  // namespace

TEST(CardAccess, EveryControlOfEveryShownCardHasTheWordsItShowsForAName) {
    std::string faults;
    int named = 0;
    for (const auto& def : shown_cards()) faults += name_faults(def, named);
    EXPECT_GT(named, 300);
    EXPECT_TRUE(faults.empty()) << "controls without the words they show:\n" << faults;
}

TEST(CardAccess, TabReachesEveryControlOfEveryShownCardInReadingOrder) {
    std::string faults;
    for (const auto& def : shown_cards()) faults += tab_faults(def);
    EXPECT_TRUE(faults.empty()) << "cards a keyboard cannot work as they read:\n" << faults;
}

// The measures find a field nothing names and an order that jumps about.
TEST(CardAccess, TheMeasuresFindANamelessFieldAndATabOrderOutOfReadingOrder) {
    const auto def = parse_card(R"({
      "card": "Faulty", "extent": [300, 120],
      "objects": [
        {"name": "F-Lower", "kind": "text", "size": 10, "rect": [100, 60, 100, 20]},
        {"kind": "label", "text": "&Upper:", "rect": [10, 10, 80, 20], "buddy": "F-Upper"},
        {"name": "F-Upper", "kind": "text", "size": 10, "rect": [100, 10, 100, 20]},
        {"name": "F-Ok", "kind": "button", "caption": " &OK", "rect": [100, 90, 60, 24]}
      ]})",
                                "faulty.json");
    int named = 0;
    const std::string names = name_faults(def, named);
    EXPECT_NE(names.find("Faulty / F-Lower: \"\""), std::string::npos) << names;
    EXPECT_EQ(names.find("F-Upper"), std::string::npos) << names;
    EXPECT_EQ(names.find("F-Ok"), std::string::npos) << names;
    EXPECT_EQ(named, 2);
    const std::string tabs = tab_faults(def);
    EXPECT_NE(tabs.find("Faulty: Tab goes F-Lower F-Upper F-Ok"), std::string::npos) << tabs;
}
