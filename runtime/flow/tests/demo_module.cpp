// A module made of the run time and the flow library only, as every report module is:
// it binds its own services when it is loaded, shows a message in a window of its own,
// pages a view of a file and prints the file as a report with the progress card. Built
// twice: FLOWDEMO, and FLOWBAD, whose table names a service BBXLIB does not export.
#include <string>

#include <varnel/cardfile.h>
#include <varnel/embedded_cards.h>
#include <varnel/flow/binding.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/module_entry.h>
#include <varnel/flow/paged_view.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/printed_report.h>
#include <varnel/status.h>
#include <varnel/windows.h>

namespace {

using namespace varnel;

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
const flow::ModuleServices bound(services_table);

flow::Module& module() {
    static flow::Module m = [] {
        flow::Module made;
        made.bbx = bound.services();
        made.cards = CardSet::from_embedded(embedded_cards());
        return made;
    }();
    return m;
}

constexpr flow::MessageWindow own_window{{17, 31, 316, 104}, {46, 15}, window_style::icon_stop};

void print_report(flow::Module& m, Cardfile& file) {
    if (!flow::printer_chosen(m)) return;
    flow::start_print_job(m);
    Card& detail = m.cards.card("FlowDetail");
    flow::PrintedReport report(m, file, {m.cards.card("FlowHeader"), "H-Date", "H-Pg#"},
                               {m.cards.card("PrintProgress"), {126, 162, 355, 222}, {14, 9}});
    report.print(
        [&] {
            detail.set_text("D-Name", m.cards.card("FlowRecord").text("Name"));
            report.detail(detail);
        },
        [&] { report.line(detail, flow::page_mode::ends_page); });
    flow::end_print_job(m);
}

}  // namespace

VARNEL_MODULE_ENTRY FLOW_DEMO(WindowId parent) {
    set_current_window(parent);
    flow::Module& m = module();
    std::string path;
    if (m.bbx.Filebox(filebox_kind::open, "Demo file", "*.DAT", 80, path, parent) ==
        status::cancelled)
        return;
    Cardfile file;
    Card& record = m.cards.card("FlowRecord");
    open_cardfile(open_mode::existing, file, path, record);
    flow::show_message(m, "        Hello from the module.", flow::attention_sound, own_window);

    Card& view_card = m.cards.card("FlowView");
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
    close_cardfile(file);
}
