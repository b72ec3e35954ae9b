#pragma once

#include <string>

#include <varnel/card.h>
#include <varnel/flow/binding.h>
#include <varnel/flow/module.h>
#include <varnel/host.h>

// The one shape of a module of the program. A module's source holds its binding table, one
// LoadedModule made from it when the module is loaded, and its entry procedure, which
// begins with enter():
//
//   const flow::BindingTable services_table = {{"BBXLIB.DLL", {"Filebox", ...}}};
//   flow::LoadedModule loaded("VRN21-xx", services_table,
//                             CardSet::from_embedded(embedded_cards()));
//
//   VARNEL_MODULE_ENTRY ENTRY_NAME(WindowId parent) {
//       if (!loaded.enter(parent)) return;
//       ... the module's own steps on loaded.module() ...
//   }
//
// Everything else a report module needs is here too: the file reported on (report_file.h),
// today's date (today.h), messages (messages.h), the paged view (paged_view.h), printed
// reports (printed_report.h, list_report.h), the print job (print_job.h).
namespace varnel::flow {

class LoadedModule {
  public:
    // Binds the module's services by name from the module folder (a failure is shown as
    // the program shows its own and noted for the program, which then stops) and keeps the
    // module's own cards for the whole run.
    LoadedModule(std::string name, const BindingTable& table, CardSet cards);
    // The same for a module whose working state is a Module of its own kind (one that
    // derives from Module): its services and cards are put into it.
    LoadedModule(std::string name, const BindingTable& table, CardSet cards, Module& into);
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    Module& module() { return module_; }
    const std::string& name() const { return name_; }
    bool bound() const { return bound_.bound(); }

    // The start of the entry procedure: false when the module's binding failed (the program
    // was told when it loaded the module); otherwise parent becomes the current window and
    // the module's cards are offered to whoever watches the program (offer_module_cards).
    bool enter(WindowId parent);

  private:
    ModuleServices bound_;
    Module own_;
    Module& module_;
    std::string name_;
};

}  // namespace varnel::flow
