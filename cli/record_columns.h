#pragma once

#include <string>
#include <vector>

#include <varnel/card.h>

// A record of a case or payment file as one CSV row, by the program's CSV rules: the Kind
// column (every record an entry), then one column per field of its card, named as the file
// names it, each value as a spreadsheet reads it. Texts as the card
// shows them; a masked text blank when nothing was typed in it; a date as YYYY-MM-DD when
// it is a whole date of the calendar, else as typed; money with a dot and two decimals;
// whole numbers as they are; a choice as its text (empty for none).
namespace varnel::cli {

class RecordColumns {
  public:
    explicit RecordColumns(const CardDef& def);

    const std::vector<std::string>& names() const { return names_; }
    // Appends the row of a record: its field values in card order, as a cardfile reads
    // them (each is fitted to its object as a read into the card fits it).
    void append_row(std::string& out, const std::vector<Value>& fields) const;

  private:
    enum class Form { text, masked, date, money, real, whole, choice };
    struct Column {
        const ObjectDef* object;
        Form form;
        std::string blank;  // a masked text with nothing typed in it
    };
    std::vector<std::string> names_;
    std::vector<Column> columns_;
};

}  // namespace varnel::cli
