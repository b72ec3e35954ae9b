#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <varnel/cardfile.h>

#include "interest.h"

// A case's statement terms as its case file keeps them beside its record (RecordTerms:
// the rule set's name, a custom rule set's text, the day interest runs from, the order's
// modifications), and back.
namespace varnel::statement {

// The terms from what the file keeps; what cannot be used (a rule set this program does
// not know, a custom rule text with a fault, a date that is none) is left out and said in
// a sentence of `problems`.
StatementTerms statement_terms(const RecordTerms& kept, std::vector<std::string>& problems);
// What the file keeps for the terms, at the version they were read at.
RecordTerms record_terms(const StatementTerms& terms, std::int64_t version);

// The terms an open case file keeps beside the case's record, for a statement made outside
// the module (the command line: a rule set it is given, --interest, then takes the place of
// terms.rules). The status of the read; notes receives what of them cannot be used. On a
// failure terms are none and the file's reason() says why.
int read_statement_terms(Cardfile& case_file, CardfileStore::Id record, StatementTerms& terms,
                         std::vector<std::string>& notes);

// The statement of the case chosen among the cases of its file, under its terms, from its
// payments through a date: the ledger, then before its own notes the note of the child's
// name on other cases and term_notes (what of the kept terms could not be used), and the
// note of a through date after today (when today is known).
Statement assemble_statement(const std::vector<CaseOrder>& cases, const CaseOrder& chosen,
                             const StatementTerms& terms,
                             const std::vector<std::string>& term_notes,
                             const std::vector<CasePayment>& payments, const CalendarDate& through,
                             const std::optional<CalendarDate>& today);

// The case card's Pmt Freq choice of a frequency (1 monthly, 2 weekly, 3 other, 0 none).
int choice_of_frequency(Frequency frequency);

}  // namespace varnel::statement
