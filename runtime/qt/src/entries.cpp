#include "entries_p.h"

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QToolTip>

#include <varnel/host.h>

namespace varnel::qt::detail {

namespace {

// Text a key press would insert: printable characters only, no shortcut chords.
QString typed_text(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    QString t = e->text();
    for (const QChar c : t)
        if (!c.isPrint()) return {};
    return t;
}

int length_in_characters(const QString& s) {
    return static_cast<int>(s.toUcs4().size());
}

}  // namespace

// ---- MaskedEdit ----

namespace {

bool is_separator(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.');
}

bool is_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A mask of digit groups between separators: a date, an SSN.
bool digit_mask(const QString& mask) {
    bool any_entry = false;
    for (const QChar c : mask) {
        if (c == QLatin1Char(' '))
            any_entry = true;
        else if (!is_separator(c))
            return false;
    }
    return any_entry;
}

void refuse_key() {
    if (varnel::has_host())
        varnel::host().beep();
    else
        QApplication::beep();
}

}  // namespace

MaskedEdit::MaskedEdit(const QString& mask, QWidget* parent)
    : QLineEdit(parent), mask_(mask), digits_only_(digit_mask(mask)) {
    setMaxLength(static_cast<int>(mask_.size()));
    setDragEnabled(false);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    blank();
}

void MaskedEdit::blank() {
    setText(mask_);
    setCursorPosition(0);
}

void MaskedEdit::set_value(const QString& value) {
    QString out = mask_;
    for (int i = 0; i < mask_.size(); ++i)
        if (is_entry(i) && i < value.size() && value[i].isPrint()) out[i] = value[i];
    setText(out);
    setCursorPosition(0);
}

int MaskedEdit::next_entry(int from) const {
    for (int i = std::max(from, 0); i < mask_.size(); ++i)
        if (is_entry(i)) return i;
    return -1;
}

int MaskedEdit::previous_entry(int before) const {
    for (int i = std::min(before, static_cast<int>(mask_.size())) - 1; i >= 0; --i)
        if (is_entry(i)) return i;
    return -1;
}

void MaskedEdit::blank_range(int from, int to) {
    QString t = text();
    for (int i = from; i < to && i < t.size(); ++i)
        if (is_entry(i)) t[i] = QLatin1Char(' ');
    setText(t);
    setCursorPosition(from);
}

void MaskedEdit::type_text(const QString& chars) {
    int pos = cursorPosition();
    if (hasSelectedText()) {
        const int from = selectionStart();
        blank_range(from, from + static_cast<int>(selectedText().size()));
        pos = from;
    }
    QString t = text();
    bool refused = false;
    for (const QChar c : chars) {
        if (digits_only_ && is_separator(c)) {
            const int next = end_group(t, pos);
            if (next < 0)
                refused = true;
            else
                pos = next;
            continue;
        }
        const int at = next_entry(pos);
        if (at < 0 || (digits_only_ && !is_digit(c))) {
            refused = true;  // no position left, or a key that is no digit
            continue;
        }
        t[at] = c;
        pos = at + 1;
    }
    if (refused) refuse_key();
    setText(t);
    // Rest on the next entry position so the next key lands there.
    const int next = next_entry(pos);
    setCursorPosition(next < 0 ? static_cast<int>(mask_.size()) : next);
}

int MaskedEdit::end_group(QString& t, int pos) const {
    if (pos <= 0) return -1;             // no group begun: nothing to end
    if (!is_entry(pos - 1)) return pos;  // the fixed character just stepped over
    int start = pos - 1;
    while (start > 0 && is_entry(start - 1)) --start;
    int end = pos;
    while (is_entry(end)) ++end;
    const int next = next_entry(end);
    if (next < 0) return -1;  // the last group: no group comes after it
    QString digits;
    for (int i = start; i < pos; ++i)
        if (is_digit(t[i])) digits += t[i];
    if (digits.isEmpty()) return next;
    const QString group = digits.rightJustified(end - start, QLatin1Char('0'));
    for (int i = start; i < end; ++i) t[i] = group[i - start];
    return next;
}

void MaskedEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Backspace) {
        if (hasSelectedText()) {
            blank_range(selectionStart(),
                        selectionStart() + static_cast<int>(selectedText().size()));
        } else {
            const int at = previous_entry(cursorPosition());
            if (at >= 0) blank_range(at, at + 1);
        }
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        if (hasSelectedText()) {
            blank_range(selectionStart(),
                        selectionStart() + static_cast<int>(selectedText().size()));
        } else {
            const int at = next_entry(cursorPosition());
            const int keep = cursorPosition();
            if (at >= 0) blank_range(at, at + 1);
            setCursorPosition(keep);
        }
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        type_text(QApplication::clipboard()->text().remove(QLatin1Char('\n')));
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        copy();
        if (hasSelectedText())
            blank_range(selectionStart(),
                        selectionStart() + static_cast<int>(selectedText().size()));
        return;
    }
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) return;
    const QString t = typed_text(e);
    if (!t.isEmpty()) {
        type_text(t);
        return;
    }
    QLineEdit::keyPressEvent(e);  // moving, selecting, copying; Enter and Esc pass on
}

void MaskedEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!e->commitString().isEmpty()) type_text(e->commitString());
    e->accept();
}

// ---- NumberEdit ----

NumberEdit::NumberEdit(Kind kind, bool money, bool negative, const NumberFormat& format,
                       QWidget* parent)
    : QLineEdit(parent), kind_(kind), money_(money), negative_(negative), format_(format) {
    // No length limit of the widget's own, which would cut a value shown or typed short;
    // what may be typed is checked as a whole (refusal).
    setMaxLength(32767);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setDragEnabled(false);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QString NumberEdit::shown(double v) const {
    if (kind_ != Kind::real) return NumberFormat::whole(v);
    return money_ ? format_.money(v) : format_.real(v);
}

void NumberEdit::set_value(double v) {
    setText(shown(v));
}

double NumberEdit::value() const {
    return format_.parse(text()).value_or(0.0);
}

QString NumberEdit::with_typed(const QString& typed) const {
    QString t = text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        t.remove(at, selectedText().size());
    }
    t.insert(at, typed);
    return t;
}

QString NumberEdit::refusal(const QString& t) const {
    static const QString not_a_number =
        QStringLiteral("Only digits, a sign in front and one decimal sign.");
    QString body = t;
    bool negative = false;
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'))) {
        negative = body.startsWith(QLatin1Char('-'));
        body.remove(0, 1);
    }
    if (negative && !negative_) return QStringLiteral("This amount cannot be negative.");
    int decimals = 0;
    QString before, after;  // the digits before and after the decimal sign
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c.isDigit() && c.unicode() < 128) {
            (decimals ? after : before) += c;
            continue;
        }
        if (kind_ == Kind::real && body.mid(i, format_.decimal.size()) == format_.decimal) {
            ++decimals;
            i += format_.decimal.size() - 1;
            continue;
        }
        if (body.mid(i, format_.thousands.size()) == format_.thousands) {
            i += format_.thousands.size() - 1;
            continue;
        }
        return not_a_number;
    }
    if (decimals > 1) return not_a_number;
    // Only what is stored exactly as typed may be typed.
    while (before.size() > 1 && before.startsWith(QLatin1Char('0'))) before.remove(0, 1);
    if (kind_ == Kind::real && money_) {
        if (before.size() > 13 || after.size() > 2)
            return QStringLiteral(
                "An amount has at most 13 digits before the decimal sign and 2 after it.");
        return {};
    }
    if (kind_ == Kind::real) {
        QString digits = before == QLatin1String("0") ? QString() : before;
        digits += after;
        while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
        if (before.size() > 15 || digits.size() > 15)
            return QStringLiteral("A number has at most 15 digits.");
        return {};
    }
    const bool is_short = kind_ == Kind::short_int;
    const long long limit = is_short ? 32767 : 2147483647;
    const long long v = before.size() > 11 ? limit + 2 : before.toLongLong();
    if (v > limit + (negative ? 1 : 0)) {
        return is_short ? QStringLiteral("A whole number from -32,768 to 32,767.")
                        : QStringLiteral("A whole number from -2,147,483,648 to 2,147,483,647.");
    }
    return {};
}

void NumberEdit::refuse(const QString& why) {
    refuse_key();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), why, this);
}

void NumberEdit::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste)) {
        const QString clip = QApplication::clipboard()->text().trimmed();
        const QString why = refusal(with_typed(clip));
        if (why.isEmpty())
            insert(clip);
        else
            refuse(why);
        return;
    }
    const QString t = typed_text(e);
    if (!t.isEmpty()) {
        const QString why = refusal(with_typed(t));
        if (why.isEmpty())
            QLineEdit::keyPressEvent(e);
        else
            refuse(why);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void NumberEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    if (!commit.isEmpty()) {
        const QString why = refusal(with_typed(commit));
        if (why.isEmpty())
            insert(commit);
        else
            refuse(why);
    }
    e->accept();
}

void NumberEdit::focusOutEvent(QFocusEvent* e) {
    // Show what was typed in the object's own format once the person leaves it.
    if (format_.parse(text())) set_value(value());
    QLineEdit::focusOutEvent(e);
}

// ---- NotesEdit ----

NotesEdit::NotesEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { enforce_limit(); });
}

void NotesEdit::set_value(const QString& v) {
    QString t = v;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(t);  // enforce_limit cuts a text longer than the limit
    moveCursor(QTextCursor::Start);
}

int NotesEdit::room() const {
    const int selected = static_cast<int>(textCursor().selectedText().toUcs4().size());
    return limit_ - length_in_characters(toPlainText()) + selected;
}

void NotesEdit::enforce_limit() {
    const QString t = toPlainText();
    if (length_in_characters(t) <= limit_) return;
    const QList<uint> u = t.toUcs4();
    const QString cut = QString::fromUcs4(reinterpret_cast<const char32_t*>(u.constData()), limit_);
    QSignalBlocker block(this);
    const int pos = std::min(textCursor().position(), static_cast<int>(cut.size()));
    setPlainText(cut);
    QTextCursor c = textCursor();
    c.setPosition(pos);
    setTextCursor(c);
}

void NotesEdit::keyPressEvent(QKeyEvent* e) {
    const bool line_break = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const QString t = line_break ? QStringLiteral("\n") : typed_text(e);
    if (!t.isEmpty() && length_in_characters(t) > room()) return;  // full: the key is refused
    QPlainTextEdit::keyPressEvent(e);
}

void NotesEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    const QList<uint> u = source->text().toUcs4();
    const int n = std::clamp(room(), 0, static_cast<int>(u.size()));
    insertPlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(u.constData()), n));
}

void NotesEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (length_in_characters(e->commitString()) > room()) {
        e->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

// ---- ChoiceBox ----

ChoiceBox::ChoiceBox(const ObjectDef& def, QWidget* parent)
    : QWidget(parent), check_boxes_(def.style == ChoiceStyle::check_boxes) {
    const int n = static_cast<int>(def.choices.size());
    // Stacked when the object is tall enough for one line per choice, else side by side.
    const bool stacked = def.box.h >= n * 16;
    group_.setExclusive(!check_boxes_);
    for (int i = 0; i < n; ++i) {
        const QString text = QString::fromStdString(def.choices[static_cast<std::size_t>(i)]);
        QAbstractButton* b = check_boxes_ ? static_cast<QAbstractButton*>(new QCheckBox(text, this))
                                          : new QRadioButton(text, this);
        b->setObjectName(text);
        if (stacked) {
            const int row = def.box.h / n;
            b->setGeometry(0, i * row, def.box.w, row);
        } else {
            const int col = def.box.w / n;
            b->setGeometry(i * col, 0, col, def.box.h);
        }
        group_.addButton(b, i + 1);
        buttons_.append(b);
        if (check_boxes_) {
            connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
                if (!on) return;
                for (QAbstractButton* other : buttons_)
                    if (other != b) other->setChecked(false);
            });
        }
    }
}

void ChoiceBox::set_value(int n) {
    group_.setExclusive(false);
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(i + 1 == n);
    group_.setExclusive(!check_boxes_);
}

int ChoiceBox::value() const {
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return i + 1;
    return 0;
}

// ---- ListBox ----

ListBox::ListBox(const ObjectDef& def, const NumberFormat& format, QWidget* parent)
    : QListWidget(parent),
      numeric_(def.numeric),
      money_(def.format == "money"),
      selectable_(def.selectable),
      format_(format) {
    setSelectionMode(selectable_ ? QAbstractItemView::SingleSelection
                                 : QAbstractItemView::NoSelection);
    setFocusPolicy(selectable_ ? Qt::StrongFocus : Qt::NoFocus);
    setUniformItemSizes(true);
    // The rows the card gives are for lines: a long line is cut short, not scrolled.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
}

void ListBox::set_items(const Card& card, const std::string& object) {
    QSignalBlocker block(this);
    clear();
    if (numeric_) {
        for (const double v : card.list_numbers(object)) {
            auto* item = new QListWidgetItem(money_ ? format_.money(v) : format_.real(v), this);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    } else {
        for (const std::string& t : card.list_texts(object)) addItem(QString::fromStdString(t));
    }
    const int sel = card.selection(object);
    if (selectable_ && sel >= 1 && sel <= count()) {
        setCurrentRow(sel - 1);
        scrollToItem(item(sel - 1));
    } else {
        setCurrentRow(-1);
        clearSelection();
    }
}

int ListBox::selection() const {
    if (!selectable_) return 0;
    const QList<QListWidgetItem*> sel = selectedItems();
    return sel.isEmpty() ? 0 : row(sel.first()) + 1;
}

}  // namespace varnel::qt::detail
