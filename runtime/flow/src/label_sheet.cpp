#include <varnel/flow/label_sheet.h>

#include <cstdio>

#include <varnel/windows.h>

namespace varnel::flow {

std::string label_object(int slot) {
    char name[16];
    std::snprintf(name, sizeof name, "R-ML%02d", slot);
    return name;
}

PaperRect label_rect(int slot, const LabelSheetMeasures& sheet) {
    const int index = slot - 1;
    const int column = index % sheet.columns;
    const int row = index / sheet.columns;
    return {sheet.side_margin + column * (sheet.label_width + sheet.column_gap),
            sheet.top_margin + row * sheet.label_height, sheet.label_width, sheet.label_height};
}

LabelSheet::LabelSheet(Module& module, Card& sheet, Cardfile& file)
    : module_(module), sheet_(sheet), file_(file) {}

void LabelSheet::clear() {
    for (int slot = 1; slot <= labels_per_sheet; ++slot)
        module_.bbx.Clear_a_List(sheet_, label_object(slot), current_window());
    used_ = 0;
}

void LabelSheet::add(const std::string& name, const std::string& address, const std::string& city) {
    if (full()) return;
    ++used_;
    const std::string label = label_object(used_);
    sheet_.set_list_item(label, 1, name);
    sheet_.set_list_item(label, 2, address);
    sheet_.set_list_item(label, 3, city);
}

void LabelSheet::print() {
    module_.bbx.Print_a_Card(sheet_, file_, label_print_option, 1, 0, current_window());
    used_ = 0;
}

}  // namespace varnel::flow
