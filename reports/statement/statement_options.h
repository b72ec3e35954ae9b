#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <varnel/flow/messages.h>
#include <varnel/flow/module.h>

#include "interest.h"

// The statement's options: the through date, the interest rule set and the day interest
// runs from (ST-Through), the rules of a custom rule set (ST-Custom) and the order's
// modifications (ST-Mods).
namespace varnel::statement {

// Where the statement's messages open: one line on the message card, with a stop icon.
inline constexpr flow::MessageWindow message_window{
    {17, 31, 316, 104}, {46, 15}, window_style::icon_stop};
void tell(flow::Module& module, std::string_view text);

struct StatementOptions {
    CalendarDate through;
    StatementTerms terms;
};

// ST-Through with the case's terms and today's date, until Continue on a full through date
// (and an interest date full or left blank) or Cancel (nothing).
std::optional<StatementOptions> choose_options(flow::Module& module, const CaseOrder& order,
                                               const StatementTerms& terms,
                                               const std::string& today);

// The index of a rule set among the options' choices (1 None ... 6 Custom), and back.
int rule_set_choice(const RuleSet& rules);
const RuleSet* shipped_rule_set_of_choice(int choice);  // nullptr for Custom

// A line of the modifications list: from date, amount, frequency and note.
std::string modification_line(const Modification& modification);

}  // namespace varnel::statement
