#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/module.h>
#include <varnel/host.h>
#include <varnel/record_names.h>

// The file a report module reads. It is chosen in the file box (the name chosen last is
// offered again), opened with the module's own record card and read in the report's own
// order through the module's handle only: the file itself, which other programs may have
// open, is never reordered by a report. A file that cannot be opened is refused in one
// line that says why, in the words the record cards use for each kind of problem
// (file_messages.h). When the module ends, a case file is left in the main program's
// order: sorted once, only when its last sort did not leave it so.
namespace varnel::flow {

class ReportFile {
  public:
    // The file box (open form) over parent with its title and mask, offering the name
    // chosen last; false when cancelled.
    bool choose(Module& module, const char* title, const char* mask, WindowId parent);
    // Opens the file chosen with record, read in order (the fields the report reads by,
    // main key first; empty: the file's own order). When it cannot be, tells why in window
    // (refused: the line for a reason without a line of its own) and gives false.
    bool open(Module& module, Card& record, const std::vector<std::string>& order,
              std::string_view refused, const MessageWindow& window);
    // The same without a person, for path: false when refused, and file().reason() and
    // file().problem() say why.
    bool open(Card& record, const std::vector<std::string>& order, const std::string& path);
    // A second handle on the open file in the same order, reading into the same record card,
    // for a pass over the report (a print) that must leave the view's handle where it stands.
    bool open_pass(Cardfile& pass);
    // Leaves the file sorted by field when its last sort did not leave it so (Sort_a_Cardfile
    // with the report modules' option), telling not_sorted in window when that sort is not
    // done; then closes it.
    void close_sorted_by(Module& module, const char* field, std::string_view not_sorted,
                         const MessageWindow& window);
    void close();

    Cardfile& file() { return file_; }
    const std::string& path() const { return path_; }
    // The file's name without its folder, as Find_First_File gives it to a view.
    std::string bare_name(Module& module) const;

  private:
    bool open_as(Cardfile& file, Card& record);

    std::string path_;
    std::vector<std::string> order_;
    Cardfile file_;
};

// Sort_a_Cardfile by field with the report modules' option, only when the file's last sort
// did not leave it in that order. False when it had to be sorted and the sort was not done.
bool leave_sorted_by(Module& module, Cardfile& file, std::string_view field);

}  // namespace varnel::flow
