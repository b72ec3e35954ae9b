#pragma once

#include <varnel/flow/module_kit.h>
#include <varnel/host.h>

#include <reports/info/info_report.h>

namespace varnel::info {

// One information report module as it is loaded: its services bound by its binding table,
// its own cards (info_module.cpp, compiled into each module with its cards) and its working
// state, for the whole run. Its entry procedure enters it.
class InfoReportModule {
  public:
    explicit InfoReportModule(const Report& report);
    void enter(WindowId parent);

  private:
    const Report& report_;
    flow::LoadedModule loaded_;
    Run run_;
};

}  // namespace varnel::info
