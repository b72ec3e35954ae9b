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

// The paper R-MailingLables is laid out for, in points (72 to the inch): a US-letter
// sheet, 8.5 by 11 inches, of twenty address labels 4 by 1 inch, two across and ten
// down. Half an inch stays free above and below the labels, 5/32 inch at each side and
// 3/16 inch between the two columns; the rows touch.
struct LabelSheetMeasures {
    double paper_width = 612;    // 8.5 in
    double paper_height = 792;   // 11 in
    double label_width = 288;    // 4 in
    double label_height = 72;    // 1 in
    double top_margin = 36;      // 1/2 in
    double side_margin = 11.25;  // 5/32 in
    double column_gap = 13.5;    // 3/16 in
    int columns = 2;
    int rows = 10;
};
inline constexpr LabelSheetMeasures label_sheet_measures{};

// Where label slot (1 to 20) stands on the paper, in points from its top-left corner:
// slots fill a row left to right, rows top to bottom.
struct PaperRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
PaperRect label_rect(int slot, const LabelSheetMeasures& sheet = label_sheet_measures);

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
