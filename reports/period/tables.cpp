// The two period-report modules side by side: the same frame, their own cards and objects.
#include "period_reports.h"

namespace varnel::reports {

// clang-format off
constinit const ModuleTable payment_reports{
    "VRN21-06", Report::payments, {217, 223, 588, 385},
    {"R-CFGT-PmtRpt-V",
     "R-PMTV-TrnDtList", "R-PMTV-PnameList", "R-PMTV-ArrLst", "R-PMTV-PmtLst",
     "R-PMTV-ArrGT", "R-PMTV-PmtGT", "R-PMTV-Date", "R-PMTV-Pg#", "R-PMTV-Filename",
     nullptr, nullptr,
     {"R-PMTV-BORBtn", "R-PMTV-PrevBtn", "R-PMTV-NextBtn", "R-PMTV-EORBtn"},
     "R-PMTV-PrtCurLstBtn", "R-PMTV-PrtGTRptBtn", "R-PMTV-PrtSTGTRptBtn", "R-PMTV-ExitBtn",
     66, {-49, 2}},
    {"R-DRGT-PmtRpt-V",
     "R-PMTDRV-TrnDtList", "R-PMTDRV-PnameList", "R-PMTDRV-ArrLst", "R-PMTDRV-PmtLst",
     "R-PMTDRV-ArrGT", "R-PMTDRV-PmtGT", "R-PMTDRV-Date", "R-PMTDRV-Pg#", "R-PMTDRV-Filename",
     "R-PMTDRV-FrmDt", "R-PMTDRV-ToDt",
     {"R-PMTDRV-BORBtn", "R-PMTDRV-PrevBtn", "R-PMTDRV-NextBtn", "R-PMTDRV-EORBtn"},
     "R-PMTDRV-PrtCurLstBtn", "R-PMTDRV-PrtGTRptBtn", "R-PMTDRV-PSTGTRptBtn", "R-PMTDRV-ExitBtn",
     82, {-49, 3}},
    {"R-CFGT-PmtRptPH", "R-PMTPH-Date", "R-PMTPH-Pg#", nullptr, nullptr,
     "R-CFGT-PmtRptPD", "R-PMTPD-TrnDt", "R-PMTPD-Pname", "R-PMTPD-ArrAmt", "R-PMTPD-PmtAmt",
     "R-CFGT-PmtRSTP", "R-PMTPST-Year", "R-PMTPST-ArrGT", "R-PMTPST-PmtGT",
     "R-CFGT-PmtRptPT", "R-PMTPT-ArrGT", "R-PMTPT-PmtGT"},
    {"R-DRGT-PmtRptH", "R-PMTPDRH-Date", "R-PMTPDRH-Pg#", "R-PMTPDRH-FmDt", "R-PMTPDRH-ToDt",
     "R-CFGT-PmtRptPD", "R-PMTPD-TrnDt", "R-PMTPD-Pname", "R-PMTPD-ArrAmt", "R-PMTPD-PmtAmt",
     "R-CFGT-PmtRSTP", "R-PMTPST-Year", "R-PMTPST-ArrGT", "R-PMTPST-PmtGT",
     "R-CFGT-PmtRptPT", "R-PMTPT-ArrGT", "R-PMTPT-PmtGT"},
};

// The initialisers are positional, and the amount columns run the other way round from
// payment_reports: the payment list comes first and the arrears list second, because write_row
// puts the amount to pay in the first and the transaction amount in the second. An arrears record
// with 500 to pay and a transaction of 200 shows 500 and 200, and adds 200 to the one grand total.
// That total sits in the second slot; the first is null, which holds only while Report::arrears
// keeps totals_pass from writing it. The complete-file view may leave its From and To names null
// because build fills them for a date range alone.
constinit const ModuleTable arrears_reports{
    "VRN21-07", Report::arrears, {217, 204, 588, 366},
    {"R-CF-ArrRpt-V",
     "R-CF-ARRVTrnDtList", "R-CF-ARRVPnameList", "R-CF-ARRVPmtLst", "R-CF-ARRVArrLst",
     nullptr, "R-CF-ARRVArrGT", "R-CF-ARRVDate", "R-CF-ARRVPg#", "R-CF-ARRVFilename",
     nullptr, nullptr,
     {"R-CF-ARRVBORBtn", "R-CF-ARRVPrevBtn", "R-CF-ARRVNextBtn", "R-CF-ARRVEORBtn"},
     "R-CF-ARRVPrtCurLstBtn", "R-CF-ARRVPrtGTRptBtn", "R-CF-PMTVPrtSGTRptBtn", "R-CF-ARRVExitBtn",
     82, {-49, 2}},
    {"R-DR-ArrRpt-V",
     "R-DR-ARRVTrnDtList", "R-DR-ARRVPnameList", "R-DR-ARRVPmtLst", "R-DR-ARRVArrLst",
     nullptr, "R-DR-ARRVArrGT", "R-DR-ARRVDate", "R-DR-ARRVPg#", "R-DR-ARRVFilename",
     "R-DR-ARRVFmDt", "R-DR-ARRVToDt",
     {"R-DR-ARRVBORBtn", "R-DR-ARRVPrevBtn", "R-DR-ARRVNextBtn", "R-DR-ARRVEORBtn"},
     "R-DR-ARRVPrtCurLstBtn", "R-DR-ARRVPrtGTRptBtn", "R-DR-PMTVPrtSGTRptBtn", "R-DR-ARRVExitBtn",
     66, {-49, 2}},
    {"R-ArrRpt-PHCF", "R-ARRPH-Date", "R-ARRPH-Pg#", nullptr, nullptr,
     "R-ArrRpt-PD", "R-ArrPD-TrnDt", "R-ArrPD-Pname", "R-ArrPD-PmtAmt", "R-ArrPD-ArrAmt",
     "R-ArrRpt-PST", "R-ARRPST-Year", nullptr, "R-ARRPST-ArrST",
     "R-ArrRpt-PGT", nullptr, "R-ARRPGT-ArrGT"},
    {"R-ArrRpt-PHDR", "R-ARRPDRH-Date", "R-ARRPDRH-Pg#", "R-ARRPDRH-FmDt", "R-ARRPDRH-ToDt",
     "R-ArrRpt-PD", "R-ArrPD-TrnDt", "R-ArrPD-Pname", "R-ArrPD-PmtAmt", "R-ArrPD-ArrAmt",
     "R-ArrRpt-PST", "R-ARRPST-Year", nullptr, "R-ARRPST-ArrST",
     "R-ArrRpt-PGT", nullptr, "R-ARRPGT-ArrGT"},
};
// clang-format on

}  // namespace varnel::reports
