#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <varnel/card.h>

namespace varnel {

// One card printed on a page: which card, with which values, where.
struct PrintedCard {
    std::shared_ptr<const CardDef> def;
    std::vector<Value> values;  // one per object of def, at the moment of printing
    int option = 0;
    int mode = 0;      // 1 ended the page after it, 2 kept the page
    int y = 0;         // top of the card on the page, in points
    std::string font;  // printer font in force ("" = the default)
    std::string file;  // the cardfile the card was printed from, as it was opened
};

struct PrintedPage {
    std::vector<PrintedCard> cards;
};

class PageSpool;  // print_model.cpp

// The page model of one print job, built by the print services and drawn by the host.
// Its finished pages are held in `pages`, or, once spool_pages() is called, written to a
// temporary file of the job's own as each is finished, so that a job of any size holds
// only about one page in memory; each_page() reads them back one at a time.
struct PrintJob {
    std::string name;                // document name (the version banner)
    std::vector<PrintedPage> pages;  // finished pages held in memory
    PrintedPage open_page;           // the page being filled
    bool page_open = false;
    int next_y = 0;  // where the next card of the open page goes
    std::string font;

    // Puts a card on the open page (opening one when needed); page mode 1 ends the page.
    // file names the cardfile it was printed from ("" when none is open).
    void place(const Card& card, int option, int page_mode, const std::string& file = {});
    // Ends a page left open by page mode 2.
    void finish();

    // From now on finished pages go to a temporary file instead of `pages` (the host that
    // draws jobs asks for it as a job starts). False when no temporary file can be made:
    // the pages then stay in memory.
    bool spool_pages();
    // The pages finished so far, and all the pages to print (the open one too when it
    // holds a card).
    int finished_pages() const;
    int page_count() const;
    // Each page to print in order, numbered from 1, read back from the spool one at a
    // time; stops when visit returns false. False when a spooled page cannot be read.
    bool each_page(const std::function<bool(const PrintedPage& page, int number)>& visit) const;
    // The card placed last and the number of its page, for the transcript (nullptr
    // before the first card).
    const PrintedCard* last_placed(int* page = nullptr) const;

  private:
    std::shared_ptr<PageSpool> spool_;
    PrintedPage last_finished_;  // while spooling: the page finished last, kept to hand on
};

}  // namespace varnel
