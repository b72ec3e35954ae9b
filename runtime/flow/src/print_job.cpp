#include <varnel/flow/print_job.h>

#include <string>

#include <varnel/flow/messages.h>
#include <varnel/status.h>
#include <varnel/windows.h>

namespace varnel::flow {
namespace {

struct PrinterDialogTexts {
    std::string first;
    std::string second;
};

PrinterDialogTexts& printer_dialog_texts() {
    static PrinterDialogTexts texts;
    return texts;
}

}  // namespace

bool printer_chosen(Module& module) {
    PrinterDialogTexts& texts = printer_dialog_texts();
    return module.bbx.PrintBox(texts.first, texts.second, current_window()) != status::cancelled;
}

void start_print_job(Module& module, bool initialize_printer) {
    module.bbx.Start_Print_Document(version_banner, current_window());
    if (initialize_printer) module.bbx.Initialize_Printer(current_window());
}

bool end_print_job(Module& module) {
    if (module.bbx.End_Print_Document(current_window()) != status::failed) return true;
    // Over the current window as the other stop messages of printing stand.
    static constexpr MessageWindow stop{{-29, 18, 270, 91}, {46, 13}, window_style::icon_stop};
    show_message(module, job_not_printed, attention_sound, stop);
    return false;
}

}  // namespace varnel::flow
