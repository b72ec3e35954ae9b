#pragma once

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

// The page model of one print job, built by the print services and drawn by the host.
struct PrintJob {
    std::string name;                // document name (the version banner)
    std::vector<PrintedPage> pages;  // finished pages
    PrintedPage open_page;           // the page being filled
    bool page_open = false;
    int next_y = 0;  // where the next card of the open page goes
    std::string font;

    // Puts a card on the open page (opening one when needed); page mode 1 ends the page.
    // file names the cardfile it was printed from ("" when none is open).
    void place(const Card& card, int option, int page_mode, const std::string& file = {});
    // Ends a page left open by page mode 2.
    void finish();
};

}  // namespace varnel
