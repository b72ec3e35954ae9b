#pragma once

#include <string>
#include <vector>

#include <varnel/print_model.h>

// A printed report as CSV rows, read from the pages the report printed, so that the rows
// and their totals are those of its paper: a Kind column first, telling entries from the
// totals; dates YYYY-MM-DD; amounts with a dot and two decimals; a text that is only its
// blank mask empty. Headings are the report's own column headings.
namespace varnel::cli {

struct ReportRows {
    enum class Shape {
        card_per_row,  // each printed line card is a row (period reports)
        list_rows,     // a page card's column lists, one row per line (information reports)
        list_per_row,  // each list of a sheet is a row of its lines (label sheets)
    };
    struct Role {
        std::string card;  // a printed card
        std::string kind;  // its rows' Kind: csv::entry, csv::subtotal (a year), csv::total
    };
    Shape shape = Shape::card_per_row;
    std::vector<Role> roles;  // cards not named here (page headers) give no rows
};

// The CSV text of the job's rows (a header row, then every row), ended by CR LF.
std::string report_csv(const PrintJob& job, const ReportRows& rows);

}  // namespace varnel::cli
