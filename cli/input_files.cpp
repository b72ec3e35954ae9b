#include "input_files.h"

#include <varnel/flow/file_messages.h>
#include <varnel/status.h>

#include "exit_codes.h"

namespace varnel::cli {

std::string trimmed(std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(line.substr(start));
}

int exit_code_for(FileProblem problem) {
    switch (problem) {
        case FileProblem::missing:
            return exit_code::no_input;
        case FileProblem::busy:
        case FileProblem::open_elsewhere:
        case FileProblem::unreachable:  // the server is away: try again later
            return exit_code::busy;
        case FileProblem::mark_unusable:    // an output's, never an input's
        case FileProblem::no_more_records:  // a payment file that takes no more records
            return exit_code::cannot_write;
        case FileProblem::read_only:
        case FileProblem::outdated_read_only:
            return exit_code::cannot_write;
        case FileProblem::not_cardfile:
        case FileProblem::other_card:
        case FileProblem::newer_format:
        case FileProblem::damaged:
        case FileProblem::none:
        case FileProblem::other:
            break;
    }
    return exit_code::bad_input;
}

std::string refusal_line(const Cardfile& file, const std::string& path) {
    const std::string_view line = flow::file_message::refused_file(file, {});
    if (line.empty()) return file.reason();
    return path + ": " + trimmed(line);
}

void open_file_of(Cardfile& file, const std::string& path, Card& card) {
    if (open_cardfile(open_mode::existing, file, path, card) == status::done) return;
    throw Failure(exit_code_for(file.problem()), refusal_line(file, path));
}

void open_case_or_payment_file(Cardfile& file, const std::string& path, CardSet& cards) {
    if (open_cardfile(open_mode::existing, file, path, cards.card(case_card)) == status::done)
        return;
    if (file.problem() == FileProblem::other_card && file.problem_card() == payment_card) {
        open_file_of(file, path, cards.card(payment_card));
        return;
    }
    throw Failure(exit_code_for(file.problem()), refusal_line(file, path));
}

}  // namespace varnel::cli
