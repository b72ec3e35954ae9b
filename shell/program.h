#pragma once

#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/event.h>
#include <varnel/host.h>
#include <varnel/text_list.h>

#include <varnel/flow/module.h>

namespace varnel::shell {

inline constexpr int help_context_main = 32767;
inline constexpr int help_context_case_card = 20;
inline constexpr int help_context_payment_card = 27;

// The main program's state, set up at start-up and kept for the whole run: its bound
// services, its own copies of its cards and its one sound slot (flow::Module), and the rest.
struct Program : flow::Module {
    WindowId main_window = 0;

    std::string help_file = "vrn21-h.hlp";
    int help_context = help_context_main;
    bool help_enabled = true;
    bool help_used = false;

    TextList default_case_sort;     // "CPR Child Name"
    TextList default_payment_sort;  // "PMT-SortDate", "PMT-PayeeName"

    Cardfile case_file;
    std::string case_file_name;
    Cardfile payment_file;
    std::string payment_file_name;

    // Taken from the case card after every event of the case card loop, for the
    // payment card's Get Payment Information.
    struct RememberedCase {
        std::string child_name;
        std::string payee_name;
        double amount = 0;
    } remembered;
};

// Sets the defaults of start-up step 8: help settings and the default sort lists.
void set_initial_settings(Program& program);

// The help call: opens the help file at the current context and notes that help was used.
void call_help(Program& program);

}  // namespace varnel::shell
