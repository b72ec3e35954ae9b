#pragma once

#include <string>
#include <string_view>

#include <varnel/card.h>
#include <varnel/flow/label_sheet.h>

#include <labels/label_module.h>

// The steps the label flow's files share.
namespace varnel::labels {

namespace card {
inline constexpr const char* record = "CPR-Card";
inline constexpr const char* options = "R-MailLableOpt";
inline constexpr const char* custom = "R-CustomMailLbl";
inline constexpr const char* sheet = "R-MailingLables";
inline constexpr const char* progress = "PrintProgress";
}  // namespace card

// The label font: Arial (on Linux the font with its metrics, Liberation Sans, or the
// nearest the system has), bold, 11 point, as the printer reads a font text: family,
// points, weight.
inline constexpr const char* label_font = "Arial,11,bold";

// One line on the message card, in the label card window (attention sound).
void tell(LabelModule& module, std::string_view text);

// The next free label of sheet gets the person's three fields from the record card.
void fill_label(flow::LabelSheet& sheet, const Card& record, const LabelPerson& person);

// The label font handed to the printer, then the sheet printed as one page.
void print_sheet(LabelModule& module, flow::LabelSheet& sheet);

// " &Continue" with "Print Entire File": a label for every record, in file order.
void print_entire_file(LabelModule& module, const LabelModuleTable& table);

// " &Continue" with "Print Custom List": the custom label card until its " E&xit".
void run_custom_labels(LabelModule& module, const LabelModuleTable& table);

// A print list line without its control characters (codes below 32), built a character
// at a time with the text services.
std::string search_key(LabelModule& module, const std::string& line);

}  // namespace varnel::labels
