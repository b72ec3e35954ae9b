#pragma once

#include <varnel/card.h>
#include <varnel/event.h>

#include <shell/program.h>

// The case card's commands. Each runs inside the case card loop when the loop's event
// names its button (it does nothing otherwise) and returns to the loop.
namespace varnel::cases {

// First, previous, search, next and last record, in that order.
void navigation_group(shell::Program& program, Card& card, Event& event);

void add_command(shell::Program& program, Card& card, Event& event);
void change_command(shell::Program& program, Card& card, Event& event);
void delete_command(shell::Program& program, const Event& event);
void help_command(shell::Program& program, const Event& event);
void clear_command(shell::Program& program, Card& card, Event& event);

// Tests the five required fields of a case record in their order. When any is missing,
// shows the message of the last missing one, puts the focus on each missing field in
// turn (so it ends on the field that the message names) and returns false.
bool required_fields_present(shell::Program& program, Card& card, Event& event);

}  // namespace varnel::cases
