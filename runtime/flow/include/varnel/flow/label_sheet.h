#pragma once

#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/module.h>

// A sheet of mailing labels: the label page card R-MailingLables, twenty three-line labels
// R-ML01 to R-ML20 (two across, ten down), printed as one page.
namespace varnel::flow {

inline constexpr int labels_per_sheet = 20;
inline constexpr int label_print_option = 64;

// "R-ML01" ... "R-ML20".
std::string label_object(int slot);

class LabelSheet {
  public:
    LabelSheet(Module& module, Card& sheet, Cardfile& file);

    // Empties all twenty labels (Clear_a_List); the sheet is then empty.
    void clear();
    // The next free label gets the three lines; a line whose text is empty stays empty.
    void add(const std::string& name, const std::string& address, const std::string& city);
    int used() const { return used_; }
    bool full() const { return used_ >= labels_per_sheet; }
    // Prints the sheet as one page (option 64, page mode 1); the labels keep their lines
    // and the count of used labels starts again at 0.
    void print();

  private:
    Module& module_;
    Card& sheet_;
    Cardfile& file_;
    int used_ = 0;
};

}  // namespace varnel::flow
