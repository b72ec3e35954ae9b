#pragma once

#include <functional>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/event.h>
#include <varnel/flow/module.h>
#include <varnel/host.h>

// A report view: a card that shows one page of at most 20 rows of a file, with the page
// number on it and four paging buttons. What the buttons have in common lives here: when
// each may act (a paging button that cannot act gives the refusal sound and changes
// nothing), the page bookkeeping and the command loop. Which records become rows, and how
// a page is filled or stepped back over, are each report's own steps.
namespace varnel::flow {

inline constexpr int rows_per_view_page = 20;

struct PagingButtons {
    const char* first;     // " I<"
    const char* previous;  // " <"
    const char* next;      // " >"
    const char* last;      // " >I"
};

// Where a shown view stands.
struct PagePosition {
    long record_count = 0;    // taken again before each scan
    long record_counter = 0;  // records the view has gone past: 0 before the first
    long pages_before = 0;    // view pages that lie before the shown page
};

// A report's own fill steps. The view keeps the page number and the pages before:
//   first     " I<" fills page 1 again;            then page 1, none before
//   previous  " <"  steps back and fills;           then page - 1, one fewer before
//   next      " >"  fills on, the lists emptied;    then page + 1, one more before
//   last      " >I" does its whole work, the page number and pages before included
//                   (fill_pages_to_the_end() does it page by page with next's fill)
struct PagingSteps {
    std::function<void()> first;
    std::function<void()> previous;
    std::function<void()> next;
    std::function<void()> last;
};

class PagedView {
  public:
    // card shows the pages of file; page_number_object is its page number; lists are the
    // list objects that hold the rows (emptied with Clear_a_List).
    PagedView(Module& module, Cardfile& file, Card& card, std::string page_number_object,
              std::vector<std::string> lists, PagingButtons buttons, PagePosition& position,
              PagingSteps steps);

    Card& card() { return card_; }
    Cardfile& file() { return file_; }
    PagePosition& position() { return position_; }
    long page_number() const;
    void set_page_number(long page);

    // Offers the event to " I<", " <", " >" and " >I" in that order.
    void page(const Event& event);
    // Empties every row list.
    void empty_lists();
    // The " >I" loop: the record count taken again, from the first record with page
    // number 0, none passed and none before, then page after page (lists emptied, fill_page, page
    // number + 1, one more page before while records remain) until every record is passed. The last
    // page stays.
    void fill_pages_to_the_end(const std::function<void()>& fill_page);

  private:
    bool can_go_back() const { return position_.pages_before > 0; }
    bool can_go_on() const { return position_.record_counter < position_.record_count; }

    Module& module_;
    Cardfile& file_;
    Card& card_;
    std::string page_number_object_;
    std::vector<std::string> lists_;
    PagingButtons buttons_;
    PagePosition& position_;
    PagingSteps steps_;
};

// A command of a view beside paging: acts when the event is a click on its button.
struct ViewCommand {
    const char* button;
    std::function<void()> run;
};

// Opens the view's window, then runs the view until a click on exit_button: each event
// goes to the paging buttons, then to each command in order. Closes the window.
void run_view(PagedView& view, const WindowSpec& window, const std::vector<ViewCommand>& commands,
              const char* exit_button);

}  // namespace varnel::flow
