#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledger.h"

// The rules by which interest is counted on unpaid support: rates by date, simple or
// compounded, when an instalment starts to bear interest, and the order a payment is applied
// in. Each rule set is a readable JSON file (rules/*.json, docs/interest.md), shipped inside
// the program and installed beside it for people to read.
namespace varnel::statement {

// An annual rate in millionths: 10% is 100000, 4.25% is 42500.
using Rate = std::int64_t;

// How often the interest owed joins what bears interest: never, at each month's end, at
// each year's end (December 31).
enum class Compounding { simple, monthly, yearly };

// The first day an instalment bears interest.
enum class InterestStart {
    day_after_due,        // the day after it falls due
    first_of_next_month,  // the first of the month after the month it falls due
    end_of_next_month,    // the day after the end of the month after the month it falls due
};

// What a payment pays, each in its turn: the support due in the payment's month up to its
// date, the interest owed, the support of earlier months (oldest instalment first).
enum class PaysTo { current_support, interest, principal };

struct RatePeriod {
    std::optional<CalendarDate> from;  // none: from the beginning
    Rate rate = 0;
    Compounding compounding = Compounding::simple;
    // The interest owed on `from` bears interest from then on, like the support (a change of
    // law that carries the old interest into what bears the new rate). From the first of a
    // month, when every earlier month's interest is posted.
    bool interest_joins_principal = false;

    bool operator==(const RatePeriod&) const = default;
};

struct RuleSet {
    std::string name;               // "california": what the command line and the case file call it
    std::string title;              // "California"
    std::string statute;            // "Cal. Code Civ. Proc. §§ 685.010, 685.020(b), 695.221"
    std::string checked;            // the date the statute was last read, "2026-12-25"
    std::string about;              // the rule set in a sentence or two
    std::vector<RatePeriod> rates;  // by date; none: no interest (the statement as without)
    InterestStart starts = InterestStart::day_after_due;
    bool current_month_bears_interest = true;
    std::array<PaysTo, 3> payments_apply_to{PaysTo::current_support, PaysTo::interest,
                                            PaysTo::principal};

    bool counts_interest() const { return !rates.empty(); }
    bool operator==(const RuleSet&) const = default;
};

// Why no rule set was found: a name that is none of the shipped ones (wrong usage on the
// command line), a rule file that cannot be read, a rule file whose text is wrong.
struct RuleSetError {
    enum class Kind { unknown_name, unreadable, malformed };
    Kind kind = Kind::unknown_name;
    std::string message;  // one sentence that names the rule set or file
};

using RuleSetOrError = std::variant<RuleSet, RuleSetError>;

// A rule set from the text of a rule file; `source` names it in an error ("texas.json").
RuleSetOrError parse_rule_set(std::string_view json, const std::string& source);
// The text of a rule file for the rule set, which parse_rule_set reads back as it is.
std::string rule_set_json(const RuleSet& rules);

// The rule sets shipped with the program, "none" first, then by name.
const std::vector<RuleSet>& shipped_rule_sets();
// A shipped rule set by its name, letter case of A-Z ignored; nullptr when none is so named.
const RuleSet* shipped_rule_set(std::string_view name);
const RuleSet& no_interest();  // "none"

// For the command line (--interest RULESET): a shipped rule set by name (none, california,
// texas, arizona, colorado), or the rule file at a path (one holding a "/" or ending in
// ".json"). Anything else is an unknown name.
RuleSetOrError rule_set_named(const std::string& name_or_path);

// A rule set a person fills in for one case: one rate from the beginning, and the rest.
RuleSet custom_rule_set(Rate rate, Compounding compounding, InterestStart starts,
                        bool current_month_bears_interest,
                        const std::array<PaysTo, 3>& payments_apply_to);

// "10%", "4.25%".
std::string percent_text(Rate rate);
// A rate as a person types it, in percent: "10", "4.25", " 7.5 "; nothing when it is no
// number from 0 to 100 with at most four decimals.
std::optional<Rate> parse_percent(std::string_view text);
// Words for the notes and the options: "simple", "compounded monthly", ...
const char* compounding_words(Compounding compounding);
const char* start_words(InterestStart starts);
std::string order_words(const std::array<PaysTo, 3>& order);

// A shipped rule file as it is compiled into the program.
struct ShippedRuleFile {
    const char* file;  // "texas.json"
    const char* json;
};
std::span<const ShippedRuleFile> shipped_rule_files();

}  // namespace varnel::statement
