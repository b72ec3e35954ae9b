#pragma once

#include <string>
#include <utility>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/binding.h>
#include <varnel/flow/module.h>
#include <varnel/flow/option_search.h>
#include <varnel/flow/printed_report.h>
#include <varnel/flow/report_file.h>
#include <varnel/host.h>
#include <varnel/record_names.h>

// The mailing label flow, shared by the payee label module VRN21-08 and the recipient
// label module VRN21-09. The two differ only in the person whose three fields make a
// label and in the cards of their label search; a LabelModuleTable holds that difference.
namespace varnel::labels {

// The case record fields of one label: line 1, line 2 and line 3.
struct LabelPerson {
    const char* name;
    const char* address;
    const char* city;  // city, state and zip
};

struct LabelModuleTable {
    const char* module;  // "VRN21-08"
    LabelPerson person;
    flow::SearchTable search;  // LP-Srch-Main and the person's three entry cards
};

// The table of the two modules.
extern const LabelModuleTable payee_labels;
extern const LabelModuleTable recipient_labels;

// A label module for the whole run of the program: its bound services, its own cards
// (CPR-Card as the record buffer of the case file, never shown), its one sound slot, and
// the case file while the module runs.
struct LabelModule : flow::Module {
    LabelModule() = default;
    LabelModule(const flow::Services& services, CardSet own_cards) {
        bbx = services;
        cards = std::move(own_cards);
    }
    flow::ReportFile case_file;
    Cardfile& file() { return case_file.file(); }
};

// The services a label module binds when it is loaded.
flow::BindingTable binding_table();

// A run of the module, from the file dialog to the case file closed in child-name order.
// parent is the caller's window, which becomes the current window.
void run_label_module(LabelModule& module, const LabelModuleTable& table, WindowId parent);

// The order labels come in, in both modules.
inline constexpr const char* label_order = varnel::case_field::payee_name;

// The labels' own steps without a person (the command line): a label for every case of the
// module's case file, open and read in label order (module.case_file.open with
// {label_order}), twenty to a sheet, each sheet printed in the label font into the print job
// the caller has started and ends. rows, when given, gets each label's three lines. No
// window or dialog is opened. Returns the labels placed.
long print_every_label(LabelModule& module, const LabelModuleTable& table,
                       const flow::Rows& rows = {});

}  // namespace varnel::labels
