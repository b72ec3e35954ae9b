#pragma once

#include <functional>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/module.h>
#include <varnel/flow/printed_report.h>

// A report of one record to a line, each column a list object of a card: on screen twenty
// lines a page (paged_view.h), on paper sixty-four lines a page, every printed page the
// print card printed whole. What comes from each report is which lists it has and how a
// record fills a line.
namespace varnel::flow {

inline constexpr int lines_per_printed_list_page = 64;

// The Print_a_Card option of a card printed as a page of its own.
inline constexpr int whole_page_option = 82;

// The card a printed page is made of: its date and page number objects and its column
// lists (emptied with Clear_a_List before each page).
struct ListPageCard {
    Card& card;
    const char* date_object;
    const char* page_object;
    std::vector<std::string> lists;
};

// Prints card as it is, as one page (option 82, page mode 1), in a job of its own after
// the printer dialog; nothing when the dialog is cancelled.
void print_card_as_page(Module& module, Cardfile& file, const Card& card);

// Every record of file on list pages, inside a print job already started: the record
// count, the first record and the progress window over the current window; for each page
// the lists emptied, today's date and the page number up by one (from 1); then record
// after record read, fill_line(line) with line 1 to 64, the progress drawn, the next
// record. A page is printed whole when 64 lines are filled or every record is. A file
// without records gives one page of headings only. The progress window is closed at the
// end; without a progress place (a print without a person) none is shown. Returns the
// pages printed.
int print_list_pages(Module& module, Cardfile& file, const ListPageCard& page,
                     const ProgressPlace& progress, const std::function<void(int line)>& fill_line);
int print_list_pages(Module& module, Cardfile& file, const ListPageCard& page,
                     const std::function<void(int line)>& fill_line);

}  // namespace varnel::flow
