#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/event.h>
#include <varnel/flow/module.h>

// What the record cards (the case card and the payment card) share: moving through the
// file and saving a copy of it.
namespace varnel::flow {

struct NavigationButtons {
    const char* first;
    const char* previous;
    const char* search;
    const char* next;
    const char* last;
};

// The navigation group of a record card: first, previous, search, next and last record,
// in that order, each only when the event names its button. A move reads the record it
// lands on into the card, over whatever the card showed. Last moves to the end (behind
// the last record) and one back.
void navigation_group(Cardfile& file, const NavigationButtons& buttons, const Event& event,
                      const std::function<void()>& search);

void show_first_record(Cardfile& file);
void show_previous_record(Cardfile& file);
void show_next_record(Cardfile& file);
void show_last_record(Cardfile& file);

// What Save As tells the person when it cannot do its work; tell shows one line. A copy
// onto a file that another program has open is refused with its own line.
struct SaveCopyMessages {
    std::string_view copy_not_made;
    std::string_view file_not_reopened;
    std::function<void(std::string_view)> tell;
};

// Save As: the file dialog for a copy name (mask), then the file closed, copied to that
// name and opened again under its own name for card, so that the person goes on in the
// same file; the copy is the file as it stood at that moment. A cancelled dialog does
// nothing. Returns false when the file is no longer open afterwards.
bool save_copy(Module& module, Cardfile& file, const std::string& file_name, Card& card,
               const char* mask, const SaveCopyMessages& messages);

}  // namespace varnel::flow
