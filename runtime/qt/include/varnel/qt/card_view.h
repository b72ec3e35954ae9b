#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QList>
#include <QWidget>

#include <varnel/card.h>
#include <varnel/qt/number_format.h>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace varnel::qt {

// A card drawn from its definition as widgets at the objects' positions (card units are
// pixels). It shows a Card's values (load) and hands what the person entered back
// (store); it knows nothing of what the card is for.
//
//   text      QLineEdit with the maximum length; with a mask, an entry whose fixed
//             characters are never typed; multi-line: a QPlainTextEdit with a limit
//   real      digits, sign and the decimal sign; money objects in the money format
//   long/short  digits and sign
//   choice    option buttons (one per choice, stacked) or check boxes forming one choice
//   list      a list box; the highlighted line is the selection
//   button    a push button with its caption (mnemonic from '&') or one of our pictures;
//             the card's default button is drawn as such
//   label     static text; with a buddy, its mnemonic moves the focus to that field
// Hidden objects get no widget; an object's tip is its tooltip (none without one). The
// keyboard order is the card's tab_order, then the other objects in card order. Enter is
// the host's to give to the default button (enter_button). Every control has an accessible
// name made of the words a person sees for it: its label's text (the field's own caption,
// or the label whose mnemonic leads to it), its caption, or its tip.
class CardView : public QWidget {
    Q_OBJECT
  public:
    CardView(std::shared_ptr<const CardDef> def, const NumberFormat& format,
             QWidget* parent = nullptr);

    const CardDef& def() const { return *def_; }
    const std::shared_ptr<const CardDef>& def_ptr() const { return def_; }

    void load(const Card& card);   // the widgets show the card's values
    void store(Card& card) const;  // every widget's value into the card

    // The widget of an object; nullptr when the card has no such object or it is hidden.
    QWidget* widget(std::string_view object) const;
    // The widget of the definition's object at index (labels too, which have no name);
    // nullptr for hidden objects.
    QWidget* widget_at(std::size_t index) const {
        return index < widgets_.size() ? widgets_[index] : nullptr;
    }
    // The card's title, drawn centred at its top (nullptr when the card has none).
    QLabel* title() const { return title_; }
    // The widget that takes the keyboard for an object (a choice: its picked button).
    QWidget* focus_target(std::string_view object) const;
    bool focus_object(std::string_view object);
    // The object whose widget has the keyboard focus, "" when none has.
    std::string focused_object() const;
    // The buttons of a choice object (empty for other objects).
    QList<QAbstractButton*> choice_buttons(std::string_view object) const;
    // Empties an entry object: "" for texts (the blank form for masked ones), nothing for
    // numbers. Returns false for objects that are not entries.
    bool empty_entry(std::string_view object);
    // Takes the pick of a choice away (option buttons cannot be unpicked by a click).
    bool clear_choice(std::string_view object);
    // The first object in keyboard order gets the focus.
    void focus_first();
    // The card's default button, which Enter presses (nullptr when the card has none).
    QPushButton* default_button() const { return default_; }
    // The button Enter presses while focus has the keyboard: on a card with a default
    // button, a button that has it; the button the focused object names with "enter" (a
    // search entry's Find); else the default button (nullptr on a card without one).
    QPushButton* enter_button(const QWidget* focus) const;

  signals:
    void button_clicked(const QString& object);

  private:
    void build(const NumberFormat& format);
    void name_for_screen_readers();
    void set_tab_order();

    std::shared_ptr<const CardDef> def_;
    std::vector<QWidget*> widgets_;  // per object of the definition; nullptr when none
    QLabel* title_ = nullptr;
    QPushButton* default_ = nullptr;
};

}  // namespace varnel::qt
