#include <varnel/flow/print_job.h>

#include <string>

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

void end_print_job(Module& module) { module.bbx.End_Print_Document(current_window()); }

}  // namespace varnel::flow
