#include "case_terms.h"

#include <varnel/record_names.h>

#include <varnel/status.h>

namespace varnel::statement {

int choice_of_frequency(Frequency f) {
    switch (f) {
        case Frequency::monthly:
            return frequency_choice::monthly;
        case Frequency::weekly:
            return frequency_choice::weekly;
        case Frequency::other:
            return frequency_choice::other;
        case Frequency::none:
            break;
    }
    return 0;
}

StatementTerms statement_terms(const RecordTerms& kept, std::vector<std::string>& problems) {
    StatementTerms terms;
    if (kept.rule_set == "custom") {
        const RuleSetOrError r = parse_rule_set(kept.custom_rules, "The case's custom rule set");
        if (const RuleSet* rules = std::get_if<RuleSet>(&r))
            terms.rules = *rules;
        else
            problems.push_back(std::get<RuleSetError>(r).message + " No interest is counted.");
    } else if (!kept.rule_set.empty()) {
        if (const RuleSet* rules = shipped_rule_set(kept.rule_set))
            terms.rules = *rules;
        else
            problems.push_back("The case's interest rule set \"" + kept.rule_set +
                               "\" is none this program knows. No interest is counted.");
    }
    if (!kept.interest_from.empty()) {
        terms.interest_from = parse_iso_date(kept.interest_from);
        if (!terms.interest_from)
            problems.push_back("The case's day for interest to run from, \"" + kept.interest_from +
                               "\", is no date: it runs from the order date.");
    }
    for (const RecordTerms::Modification& m : kept.modifications) {
        const std::optional<CalendarDate> from = parse_iso_date(m.from);
        if (!from) {
            problems.push_back("A modification of the case dated \"" + m.from +
                               "\" is not counted: that is no date.");
            continue;
        }
        terms.modifications.push_back({*from, m.amount, frequency_of_choice(m.frequency), m.note});
    }
    return terms;
}

int read_statement_terms(Cardfile& case_file, CardfileStore::Id record, StatementTerms& terms,
                         std::vector<std::string>& notes) {
    RecordTerms kept;
    const int st = read_record_terms(case_file, record, kept);
    terms = st == status::done ? statement_terms(kept, notes) : StatementTerms{};
    return st;
}

RecordTerms record_terms(const StatementTerms& terms, std::int64_t version) {
    RecordTerms kept;
    kept.version = version;
    if (terms.rules.counts_interest()) {
        kept.rule_set = terms.rules.name;
        const RuleSet* shipped = shipped_rule_set(terms.rules.name);
        if (!shipped || !(*shipped == terms.rules)) {
            kept.rule_set = "custom";
            kept.custom_rules = rule_set_json(terms.rules);
        }
    }
    if (terms.interest_from) kept.interest_from = iso_date_text(*terms.interest_from);
    for (const Modification& m : terms.modifications)
        kept.modifications.push_back(
            {iso_date_text(m.from), m.amount, choice_of_frequency(m.frequency), m.note});
    return kept;
}

Statement assemble_statement(const std::vector<CaseOrder>& cases, const CaseOrder& chosen,
                             const StatementTerms& terms,
                             const std::vector<std::string>& term_notes,
                             const std::vector<CasePayment>& payments, const CalendarDate& through,
                             const std::optional<CalendarDate>& today) {
    Statement s = make_case_statement(chosen, terms, payments, through);
    s.notes.insert(s.notes.begin(), term_notes.begin(), term_notes.end());
    if (const std::optional<std::string> shared = shared_child_note(cases, chosen))
        s.notes.insert(s.notes.begin(), *shared);
    if (today) note_through_after_today(s, *today);
    return s;
}

}  // namespace varnel::statement
