// FLOWDEMO: a module written on the module kit (docs/ARCHITECTURE.md, "Where a new module's
// code goes"), the example to copy. It is made of the run time and the flow library only:
// its binding table and its LoadedModule, its state for the run, its entry procedure, and
// its own steps: the file it reports on chosen and opened in its order, a message in its
// own window, a paged view of the file, and the file printed as a report with the progress
// card. The report's own steps (print_names) also run without a person. Built twice:
// FLOWDEMO, and FLOWBAD, whose table names a service BBXLIB does not export.
#include <optional>
#include <string>

#include <varnel/cardfile.h>
#include <varnel/embedded_cards.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/module_entry.h>
#include <varnel/flow/module_kit.h>
#include <varnel/flow/paged_view.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/printed_report.h>
#include <varnel/flow/report_file.h>
#include <varnel/status.h>
#include <varnel/windows.h>

namespace {

using namespace varnel;

// The services the module calls, bound by name when it is loaded.
const flow::BindingTable services_table = {
    {"BBXLIB.DLL",
     {
         "Filebox",
         "Load_Sound",
         "Play_Loaded_sound",
         "Wait_For_Completed_Sound",
         "Eject_Loaded_Sound",
         "get_the_date",
         "assemble_date",
         "PrintBox",
         "Start_Print_Document",
         "Initialize_Printer",
         "Print_a_Card",
         "End_Print_Document",
#ifdef FLOW_DEMO_BAD_TABLE
         "No_Such_Service",
#endif
     }},
    {"bbxpwr.dll", {"Clear_a_List"}},
};
flow::LoadedModule loaded("FLOWDEMO", services_table, CardSet::from_embedded(embedded_cards()));

// The module's state for the whole run: the file reported on, and the name chosen last.
flow::ReportFile demo_file;

constexpr flow::MessageWindow own_window{{17, 31, 316, 104}, {46, 15}, window_style::icon_stop};
constexpr const char* not_opened = "    The demo file could not be opened.";
static_assert(flow::fit_the_message_line({not_opened}), "longer than the message line");
flow::ProgressPlace progress_at(Card& card) {
    return {card, {126, 162, 355, 222}, {14, 9}};
}

// The report's own steps: every record in the report's order as a detail line under page
// headers, then a closing line, into a print job already started. With a person the
// progress card shows; without one (progress null) nothing but the print job is touched.
void print_names(flow::Module& m, Cardfile& file, const flow::ProgressPlace* progress) {
    Card& detail = m.cards.card("FlowDetail");
    const flow::ReportHeader header{m.cards.card("FlowHeader"), "H-Date", "H-Pg#"};
    std::optional<flow::PrintedReport> printing;
    if (progress)
        printing.emplace(m, file, header, *progress);
    else
        printing.emplace(m, file, header);
    flow::PrintedReport& report = *printing;
    report.print(
        [&] {
            detail.set_text("D-Name", m.cards.card("FlowRecord").text("Name"));
            report.detail(detail);
        },
        [&] { report.line(detail, flow::page_mode::ends_page); });
}

void print_report(flow::Module& m, Cardfile& file) {
    if (!flow::printer_chosen(m)) return;
    flow::start_print_job(m);
    const flow::ProgressPlace progress = progress_at(m.cards.card("PrintProgress"));
    print_names(m, file, &progress);
    flow::end_print_job(m);
}

void page_through(flow::Module& m, Cardfile& file) {
    Card& view_card = m.cards.card("FlowView");
    Card& record = m.cards.card("FlowRecord");
    flow::PagePosition at;
    auto fill_on = [&] {
        at.record_count = count_records(file);
        for (int row = 1; row <= flow::rows_per_view_page; ++row) {
            if (++at.record_counter <= at.record_count) {
                read_record(file);
                view_card.set_list_item("V-Names", row, record.text("Name"));
            }
            move_record(move_mode::next, file);
        }
    };
    flow::PagedView* self = nullptr;
    flow::PagedView view(m, file, view_card, "V-Pg#", {"V-Names"},
                         {"V-FirstBtn", "V-PrevBtn", "V-NextBtn", "V-LastBtn"}, at,
                         {[] {}, [] {}, fill_on, [&] { self->fill_pages_to_the_end(fill_on); }});
    self = &view;
    clear_card(view_card);
    move_record(move_mode::first, file);
    fill_on();
    view.set_page_number(1);
    flow::run_view(view, {"", 0, {-65, -120, 428, 283}, {-49, 2}},
                   {{"V-PrintBtn", [&] { print_report(m, file); }}}, "V-ExitBtn");
}

}  // namespace

VARNEL_MODULE_ENTRY FLOW_DEMO(WindowId parent) {
    if (!loaded.enter(parent)) return;
    flow::Module& m = loaded.module();
    if (!demo_file.choose(m, "Demo file", "*.DAT", parent) ||
        !demo_file.open(m, m.cards.card("FlowRecord"), {"Name"}, not_opened, own_window))
        return;
    flow::show_message(m, "        Hello from the module.", flow::attention_sound, own_window);
    page_through(m, demo_file.file());
    demo_file.close();
}
