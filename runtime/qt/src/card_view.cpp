#include <varnel/qt/card_view.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <map>

#include <varnel/qt/pictures.h>

#include "entries_p.h"

namespace varnel::qt {

using namespace detail;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

void apply_font(QWidget* w, const std::string& font) {
    if (font.empty()) return;
    QFont f = w->font();
    if (font == "small") {
        f.setPointSizeF(f.pointSizeF() * 0.85);  // long texts in small windows
    } else {
        f.setBold(true);
        if (font == "title") f.setPointSizeF(f.pointSizeF() * 1.25);
    }
    w->setFont(f);
}

// A label keeps the lines it is given: when a line is wider than the label, the letters
// are set narrower (down to 85 % of their width) rather than wrapped or cut.
void keep_lines(QLabel* l, const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("&&"), QLatin1String("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    const auto widest = [&lines](const QFont& f) {
        const QFontMetrics fm(f);
        int w = 0;
        for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    QFont f = l->font();
    if (widest(f) <= l->width()) return;
    for (const int stretch : {95, 90, 85}) {
        f.setStretch(stretch);
        if (widest(f) <= l->width()) break;
    }
    l->setFont(f);
}

// The lines of a list with columns: each tab-separated part of a line starts at its
// column, cut with an ellipsis where the next column begins, so parts line up down the
// list whatever the widths of their letters.
class ColumnsDelegate : public QStyledItemDelegate {
  public:
    ColumnsDelegate(std::vector<int> columns, QObject* parent)
        : QStyledItemDelegate(parent), columns_(std::move(columns)) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QStringList parts = o.text.split(QLatin1Char('\t'));
        o.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &o, w);
        p->save();
        p->setFont(o.font);
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                   : QPalette::Text));
        const QFontMetrics fm(o.font);
        for (qsizetype i = 0; i < parts.size() && i < static_cast<qsizetype>(columns_.size());
             ++i) {
            const int left = text.left() + columns_[static_cast<std::size_t>(i)];
            const int right = i + 1 < static_cast<qsizetype>(columns_.size())
                                  ? text.left() + columns_[static_cast<std::size_t>(i) + 1] - 6
                                  : text.right();
            const QRect cell(left, text.top(), std::max(0, right - left), text.height());
            p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(parts[i], Qt::ElideRight, cell.width()));
        }
        p->restore();
    }

  private:
    std::vector<int> columns_;
};

// A field shown but not typed into: no frame, no caret, not reached by Tab.
void make_read_only(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setReadOnly(true);
        line->setFrame(false);
    } else if (auto* notes = qobject_cast<QPlainTextEdit*>(w)) {
        notes->setReadOnly(true);
    }
    w->setFocusPolicy(Qt::NoFocus);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setStyleSheet(QStringLiteral("background: transparent;"));
}

}  // namespace

CardView::CardView(std::shared_ptr<const CardDef> def, const NumberFormat& format, QWidget* parent)
    : QWidget(parent), def_(std::move(def)) {
    setObjectName(qs(def_->name));
    resize(def_->width, def_->height);
    build(format);
    name_for_screen_readers();
    set_tab_order();
}

void CardView::build(const NumberFormat& format) {
    widgets_.assign(def_->objects.size(), nullptr);
    if (!def_->title.empty()) {
        // The card's title text, centred at the top.
        title_ = new QLabel(qs(def_->title), this);
        apply_font(title_, "title");
        title_->setObjectName(QStringLiteral("card-title"));
        const int w = QFontMetrics(title_->font()).horizontalAdvance(title_->text()) + 8;
        title_->setGeometry((def_->width - w) / 2, 6, w, QFontMetrics(title_->font()).height() + 4);
        title_->setAlignment(Qt::AlignCenter);
    }
    for (std::size_t i = 0; i < def_->objects.size(); ++i) {
        const ObjectDef& o = def_->objects[i];
        if (o.hidden) continue;
        QWidget* w = nullptr;
        switch (o.kind) {
            case Kind::text:
                if (o.multiline) {
                    w = new NotesEdit(o.size, this);
                } else if (!o.mask.empty()) {
                    w = new MaskedEdit(qs(o.mask), this);
                } else {
                    auto* e = new QLineEdit(this);
                    e->setMaxLength(o.size);
                    if (o.align == Align::right) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    if (o.align == Align::center)
                        e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
                    w = e;
                }
                break;
            case Kind::real:
            case Kind::long_int:
            case Kind::short_int:
                w = new NumberEdit(o.kind, o.format == "money", o.negative, format, this);
                break;
            case Kind::choice:
                w = new ChoiceBox(o, this);
                break;
            case Kind::list: {
                auto* list = new ListBox(o, format, this);
                if (!o.columns.empty()) list->setItemDelegate(new ColumnsDelegate(o.columns, list));
                w = list;
                break;
            }
            case Kind::button: {
                auto* b = new QPushButton(this);
                b->setAutoDefault(false);
                b->setDefault(false);
                if (!o.picture.empty()) {
                    const QSize inner(std::max(8, o.box.w - 6), std::max(8, o.box.h - 6));
                    b->setIcon(picture_icon(qs(o.picture), inner));
                    b->setIconSize(inner);
                } else {
                    b->setText(qs(o.caption));
                }
                if (o.name == def_->default_button) {
                    b->setDefault(true);  // drawn as the button Enter presses
                    default_ = b;
                }
                const QString name = qs(o.name);
                connect(b, &QPushButton::clicked, this,
                        [this, name] { emit button_clicked(name); });
                w = b;
                break;
            }
            case Kind::label: {
                auto* l = new QLabel(qs(o.label), this);
                const Qt::Alignment across = o.align == Align::right    ? Qt::AlignRight
                                             : o.align == Align::center ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft;
                l->setAlignment(across | Qt::AlignVCenter);
                if (o.box.h > QFontMetrics(l->font()).height() * 2)
                    l->setAlignment(across | Qt::AlignTop);
                if (o.frame) {
                    // A frame of no height is a rule across the label's width.
                    l->setFrameStyle(o.box.h <= 2 ? QFrame::HLine | QFrame::Plain
                                                  : QFrame::Box | QFrame::Plain);
                }
                l->setWordWrap(o.label.find('\n') == std::string::npos &&
                               o.box.h > QFontMetrics(l->font()).height() * 2);
                w = l;
                break;
            }
        }
        if (!o.tip.empty()) w->setToolTip(qs(o.tip));
        if (o.read_only) make_read_only(w);
        apply_font(w, o.font);
        w->setObjectName(qs(o.name));
        w->setGeometry(o.box.x, o.box.y, o.box.w,
                       o.kind == Kind::label && o.frame ? std::max(o.box.h, 1) : o.box.h);
        if (o.kind == Kind::label) keep_lines(static_cast<QLabel*>(w), o.label);
        widgets_[i] = w;
    }
    // Buddies once every widget exists: a label's mnemonic focuses its field.
    for (std::size_t i = 0; i < def_->objects.size(); ++i) {
        const ObjectDef& o = def_->objects[i];
        if (o.kind != Kind::label || o.buddy.empty() || !widgets_[i]) continue;
        if (QWidget* target = focus_target(o.buddy))
            static_cast<QLabel*>(widgets_[i])->setBuddy(target);
    }
}

namespace {

// Words as a person reads them on the card: without the mnemonic's "&", on one line,
// without the colon a caption ends with.
QString spoken(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QLatin1String("&&"), QLatin1String("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    t = t.simplified();
    while (t.endsWith(QLatin1Char(':'))) t.chop(1);
    return t.trimmed();
}

// The label a person reads a field by when nothing names it: the caption left of it on
// its line ("Case #:"), else the heading of its column just above it ("Due").
const ObjectDef* caption_of(const CardDef& def, const ObjectDef& field) {
    const Box& f = field.box;
    const ObjectDef* left = nullptr;
    const ObjectDef* above = nullptr;
    for (const ObjectDef& o : def.objects) {
        if (o.kind != Kind::label || o.frame || o.hidden || o.label.empty()) continue;
        const Box& l = o.box;
        const int overlap_down = std::min(l.y + l.h, f.y + f.h) - std::max(l.y, f.y);
        const int overlap_across = std::min(l.x + l.w, f.x + f.w) - std::max(l.x, f.x);
        if (overlap_down * 2 >= std::min(l.h, f.h) && l.x + l.w <= f.x + 4 &&
            f.x - (l.x + l.w) < 40 && (!left || l.x > left->box.x))
            left = &o;
        if (overlap_across * 2 >= std::min(l.w, f.w) && l.y + l.h <= f.y + 2 &&
            f.y - (l.y + l.h) < 24 && (!above || l.y > above->box.y))
            above = &o;
    }
    return left ? left : above;
}

}  // namespace

void CardView::name_for_screen_readers() {
    // The words a person sees for each control: the field's own caption, else the label
    // whose mnemonic leads to it, else its tip, else the label it is read by; a button's
    // caption (a picture's tip).
    std::map<std::string, std::string, std::less<>> buddies;
    for (const ObjectDef& o : def_->objects)
        if (o.kind == Kind::label && !o.buddy.empty()) buddies.emplace(o.buddy, o.label);
    for (std::size_t i = 0; i < def_->objects.size(); ++i) {
        const ObjectDef& o = def_->objects[i];
        QWidget* w = widgets_[i];
        if (!w || o.kind == Kind::label) continue;
        QString name;
        if (o.kind == Kind::button) {
            name = spoken(o.picture.empty() ? o.caption : o.tip);
        } else if (!o.label.empty()) {
            name = spoken(o.label);
        } else if (const auto b = buddies.find(o.name); b != buddies.end()) {
            name = spoken(b->second);
        } else if (!o.tip.empty()) {
            name = spoken(o.tip);
        } else if (const ObjectDef* caption = caption_of(*def_, o)) {
            name = spoken(caption->label);
        }
        w->setAccessibleName(name);
        if (auto* c = dynamic_cast<ChoiceBox*>(w))
            for (QAbstractButton* b : c->buttons()) b->setAccessibleDescription(name);
    }
}

void CardView::set_tab_order() {
    std::vector<int> order;
    std::vector<bool> placed(def_->objects.size(), false);
    for (const std::string& n : def_->tab_order) {
        const int i = def_->find(n);
        if (i >= 0 && !placed[static_cast<std::size_t>(i)]) {
            order.push_back(i);
            placed[static_cast<std::size_t>(i)] = true;
        }
    }
    for (std::size_t i = 0; i < def_->objects.size(); ++i)
        if (!placed[i]) order.push_back(static_cast<int>(i));
    QList<QWidget*> chain;
    for (const int i : order) {
        QWidget* w = widgets_[static_cast<std::size_t>(i)];
        if (!w) continue;
        if (auto* c = dynamic_cast<ChoiceBox*>(w)) {
            for (QAbstractButton* b : c->buttons()) chain.append(b);
        } else if (w->focusPolicy() & Qt::TabFocus) {
            chain.append(w);
        }
    }
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget* CardView::widget(std::string_view object) const {
    const int i = def_->find(object);
    return i < 0 ? nullptr : widgets_[static_cast<std::size_t>(i)];
}

QWidget* CardView::focus_target(std::string_view object) const {
    QWidget* w = widget(object);
    if (auto* c = dynamic_cast<ChoiceBox*>(w)) {
        const int v = c->value();
        return c->buttons().isEmpty() ? nullptr : c->buttons()[v > 0 ? v - 1 : 0];
    }
    return w;
}

bool CardView::focus_object(std::string_view object) {
    QWidget* w = focus_target(object);
    if (!w || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

std::string CardView::focused_object() const {
    // The focus widget of our window, which is kept while the window is inactive too.
    QWidget* f = window()->focusWidget();
    for (std::size_t i = 0; f && i < widgets_.size(); ++i) {
        QWidget* w = widgets_[i];
        if (w && (w == f || w->isAncestorOf(f))) return def_->objects[i].name;
    }
    return {};
}

QPushButton* CardView::enter_button(const QWidget* focus) const {
    for (std::size_t i = 0; focus && i < widgets_.size(); ++i) {
        QWidget* w = widgets_[i];
        if (!w || (w != focus && !w->isAncestorOf(focus))) continue;
        // On a card with a default button a focused button takes Enter; on a record card,
        // which has none, Enter never presses its Delete or Exit by chance.
        if (def_->objects[i].kind == Kind::button)
            return default_ ? qobject_cast<QPushButton*>(w) : nullptr;
        const std::string& named = def_->objects[i].enter;
        if (!named.empty()) return qobject_cast<QPushButton*>(widget(named));
        break;
    }
    return default_;
}

QList<QAbstractButton*> CardView::choice_buttons(std::string_view object) const {
    if (auto* c = dynamic_cast<ChoiceBox*>(widget(object))) return c->buttons();
    return {};
}

bool CardView::empty_entry(std::string_view object) {
    QWidget* w = widget(object);
    if (auto* m = dynamic_cast<MaskedEdit*>(w)) {
        m->blank();
    } else if (auto* n = dynamic_cast<NumberEdit*>(w)) {
        n->clear();
    } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        e->clear();
    } else if (auto* t = dynamic_cast<NotesEdit*>(w)) {
        t->clear();
    } else {
        return false;
    }
    return true;
}

bool CardView::clear_choice(std::string_view object) {
    auto* c = dynamic_cast<ChoiceBox*>(widget(object));
    if (!c) return false;
    c->set_value(0);
    return true;
}

void CardView::focus_first() {
    // The chain starts with the first object the tab order names, else in card order.
    for (const std::string& n : def_->tab_order)
        if (focus_object(n)) return;
    for (const ObjectDef& o : def_->objects)
        if (o.kind != Kind::label && focus_object(o.name)) return;
}

void CardView::load(const Card& card) {
    for (std::size_t i = 0; i < def_->objects.size(); ++i) {
        QWidget* w = widgets_[i];
        if (!w) continue;
        const ObjectDef& o = def_->objects[i];
        switch (o.kind) {
            case Kind::text: {
                const QString v = qs(card.text(o.name));
                if (auto* t = dynamic_cast<NotesEdit*>(w))
                    t->set_value(v);
                else if (auto* m = dynamic_cast<MaskedEdit*>(w))
                    m->set_value(v);
                else {
                    auto* e = static_cast<QLineEdit*>(w);
                    e->setText(v);
                    e->setCursorPosition(0);
                }
                break;
            }
            case Kind::real:
            case Kind::long_int:
            case Kind::short_int:
                static_cast<NumberEdit*>(w)->set_value(card.number(o.name));
                break;
            case Kind::choice:
                static_cast<ChoiceBox*>(w)->set_value(card.choice(o.name));
                break;
            case Kind::list:
                static_cast<ListBox*>(w)->set_items(card, o.name);
                break;
            case Kind::button:
            case Kind::label:
                break;
        }
    }
}

void CardView::store(Card& card) const {
    for (std::size_t i = 0; i < def_->objects.size(); ++i) {
        QWidget* w = widgets_[i];
        if (!w) continue;
        const ObjectDef& o = def_->objects[i];
        switch (o.kind) {
            case Kind::text: {
                QString v;
                if (auto* t = dynamic_cast<NotesEdit*>(w))
                    v = t->value();
                else if (auto* m = dynamic_cast<MaskedEdit*>(w))
                    v = m->value();
                else
                    v = static_cast<QLineEdit*>(w)->text();
                const std::string s = v.toStdString();
                if (s != card.text(o.name)) card.set_text(o.name, s);
                break;
            }
            case Kind::real:
            case Kind::long_int:
            case Kind::short_int: {
                auto* n = static_cast<NumberEdit*>(w);
                // An amount shown unchanged keeps its full value (the field shows it rounded).
                if (n->text() != n->shown(card.number(o.name))) card.set_number(o.name, n->value());
                break;
            }
            case Kind::choice: {
                const int v = static_cast<ChoiceBox*>(w)->value();
                if (v != card.choice(o.name)) card.set_choice(o.name, v);
                break;
            }
            case Kind::list: {
                const int v = static_cast<ListBox*>(w)->selection();
                if (v != card.selection(o.name)) card.select(o.name, v);
                break;
            }
            case Kind::button:
            case Kind::label:
                break;
        }
    }
}

}  // namespace varnel::qt
