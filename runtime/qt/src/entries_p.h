#pragma once

// The entry widgets of card objects. Private to the host: flows and the driver reach them
// through CardView.

#include <QButtonGroup>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>

#include <varnel/card.h>
#include <varnel/qt/number_format.h>

class QAbstractButton;

namespace varnel::qt::detail {

// A text entry with a mask: ' ' marks an entry position, every other character is fixed.
// The text always holds the whole mask; typing fills the entry positions one by one and
// steps over the fixed characters, so a person never types (or deletes) them.
// In a mask whose fixed characters are all separators ("-", "/", "."; a date, an SSN) the
// positions take digits only. A separator typed where a group has been begun ends it: the
// digits typed are put at the group's end behind zeros ("1/" gives "01-") and the next
// group is typed; one typed where a group begins stands for the fixed character just
// stepped over, so "01/15/2020", "1/15/2020" and "01152020" all give "01-15-2020". Any
// other key that would type something is refused with the beep.
class MaskedEdit : public QLineEdit {
  public:
    MaskedEdit(const QString& mask, QWidget* parent);
    void set_value(const QString& value);  // fitted to the mask
    QString value() const { return text(); }
    void blank();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    bool is_entry(int pos) const {
        return pos >= 0 && pos < mask_.size() && mask_[pos] == QLatin1Char(' ');
    }
    int next_entry(int from) const;        // first entry position >= from, or -1
    int previous_entry(int before) const;  // last entry position < before, or -1
    void type_text(const QString& chars);
    // A separator typed at pos into text: where the cursor goes next, or -1 to refuse it.
    int end_group(QString& text, int pos) const;
    void blank_range(int from, int to);  // entry positions in [from, to)
    QString mask_;
    bool digits_only_ = false;
};

// A real, long or short integer. Takes digits, a leading sign (a minus only where the
// object may be negative) and (for reals) one decimal sign and the thousands separator as
// a person types them; shown in the money format when the object has it. Only what is stored
// exactly as typed can be typed: an amount of at most 13 digits before the decimal sign and 2
// after, another real of at most 15 digits, an integer within its range. A key that would make more
// is refused with the beep and a line next to the entry that says why; nothing is ever cut.
class NumberEdit : public QLineEdit {
  public:
    NumberEdit(Kind kind, bool money, bool negative, const NumberFormat& format, QWidget* parent);
    void set_value(double v);
    double value() const;
    QString shown(double v) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    QString with_typed(
        const QString& typed) const;             // the text with typed in place of the selection
    QString refusal(const QString& text) const;  // why text may not stand in the entry, or ""
    void refuse(const QString& why);
    Kind kind_;
    bool money_;
    bool negative_;
    NumberFormat format_;
};

// A multi-line text that holds at most limit characters (a line break counts as one).
class NotesEdit : public QPlainTextEdit {
  public:
    NotesEdit(int limit, QWidget* parent);
    void set_value(const QString& v);
    QString value() const { return toPlainText(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    int room() const;  // characters that may still be added, the selection counted as free
    void enforce_limit();
    int limit_;
};

// One choice shown as option buttons (stacked) or as check boxes (ticking one clears the
// others, unticking leaves none). value() is 0 for none, else 1..n.
class ChoiceBox : public QWidget {
  public:
    ChoiceBox(const ObjectDef& def, QWidget* parent);
    void set_value(int n);
    int value() const;
    const QList<QAbstractButton*>& buttons() const { return buttons_; }
    bool check_boxes() const { return check_boxes_; }

  private:
    QButtonGroup group_;
    QList<QAbstractButton*> buttons_;
    bool check_boxes_;
};

// A list of text or number items; a highlighted line is the selection.
class ListBox : public QListWidget {
  public:
    ListBox(const ObjectDef& def, const NumberFormat& format, QWidget* parent);
    void set_items(const Card& card, const std::string& object);
    int selection() const;  // 0 = none
    bool selectable() const { return selectable_; }

  private:
    bool numeric_;
    bool money_;
    bool selectable_;
    NumberFormat format_;
};

}  // namespace varnel::qt::detail
