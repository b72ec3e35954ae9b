#pragma once

#include <functional>
#include <span>
#include <string_view>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/module.h>
#include <varnel/geometry.h>

// A search by one of several fields: the person picks the field on an option card, enters
// a value on that field's own input card, and the file is scanned from its first record
// until a record matches. Each search of the program (case records, payments, labels) is
// one table of this shape.
namespace varnel::flow {

enum class Compare {
    whole_text,  // the entry with the whole field, as texts
    prefix,      // the entry with the field's first prefix_length characters, as texts
    number,      // as numbers
};

// One option: its input card, the field it is compared with and where its window stands
// over the option card's window.
struct SearchOption {
    const char* card;
    const char* entry;
    const char* continue_button;
    const char* cancel_button;
    const char* field;  // of the record card
    Compare compare = Compare::whole_text;
    int prefix_length = 0;
    Rect window;
    Point origin;
};

// When the option card says that no option is picked: after any event that is not its
// Cancel (the case and payment searches), or only after its Continue (the label search).
enum class NoOptionRule { unless_cancel, on_continue };

struct SearchTable {
    const char* card;  // the option card
    const char* options_object;
    const char* continue_button;
    const char* cancel_button;
    Rect window;  // over the current window
    Point origin;
    NoOptionRule no_option_rule = NoOptionRule::unless_cancel;
    std::span<const SearchOption> options;  // choice k of options_object is options[k - 1]
};

struct SearchMessages {
    std::string_view no_option;
    std::string_view not_found;
    MessageWindow window;
};

// Runs the option card until its Continue or Cancel. Continue with an option picked runs
// that option's input card, whose Continue scans file from its first record, reading each
// record into record, until one matches (then found, when given, is called on it) or every
// record has been read once; without a match the last record read stays in record and the
// file stands at its end.
void run_option_search(Module& module, const SearchTable& table, const SearchMessages& messages,
                       Cardfile& file, Card& record,
                       const std::function<void(const Card&)>& found = {});

// The scan alone: true when a record matched the entry of option_card. The store finds
// the first match itself (find_record), and the file and the card end as a scan reading
// one record after another into the card leaves them: on the match, or on the last record
// with the file at its end.
bool scan_for_match(Module& module, const SearchOption& option, const Card& option_card,
                    Cardfile& file, Card& record);

}  // namespace varnel::flow
