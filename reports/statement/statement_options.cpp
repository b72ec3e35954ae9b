#include "statement_options.h"

#include <algorithm>
#include <cctype>

#include <varnel/money_text.h>
#include <varnel/windows.h>

#include "case_terms.h"

namespace varnel::statement {
namespace {

namespace message {
constexpr const char* full_through_date = "  Please enter a full through date.";
constexpr const char* full_interest_date = "Enter a full date for interest, or none.";
constexpr const char* fill_custom_rules = "  Please fill in the custom rules first.";
constexpr const char* rate_of_percent = " Please enter a rate from 0 to 100 (%).";
constexpr const char* full_from_date = "   Please enter a full from date.";
constexpr const char* after_order_date = "Changes must start after the order date.";
constexpr const char* new_amount = "     Please enter the new amount.";
constexpr const char* choose_frequency = "    Please choose the frequency.";
constexpr const char* choose_modification = "  Please choose a modification first.";
static_assert(flow::fit_the_message_line({full_through_date, full_interest_date, fill_custom_rules,
                                          rate_of_percent, full_from_date, after_order_date,
                                          new_amount, choose_frequency, choose_modification}),
              "a message is longer than the message line");
}  // namespace message

constexpr int custom_choice = 6;
const char* const shipped_choices[] = {"none", "arizona", "california", "colorado", "texas"};

constexpr std::array<PaysTo, 3> orders[] = {
    {PaysTo::current_support, PaysTo::interest, PaysTo::principal},
    {PaysTo::current_support, PaysTo::principal, PaysTo::interest},
    {PaysTo::interest, PaysTo::principal, PaysTo::current_support},
};

int order_choice(const std::array<PaysTo, 3>& order) {
    for (std::size_t i = 0; i < std::size(orders); ++i)
        if (orders[i] == order) return static_cast<int>(i) + 1;
    return 1;
}

// --- the custom rule set (ST-Custom) ---------------------------------------------------

// ST-Custom filled from the rules (a custom rule set's, or 10% simple from the day after
// due), until OK on a rate of percent (the rule set made) or Cancel (nothing).
std::optional<RuleSet> edit_custom_rules(flow::Module& m, const RuleSet& current) {
    Card& card = m.cards.card("ST-Custom");
    const bool custom = current.counts_interest() && !shipped_rule_set(current.name);
    const RuleSet base = custom ? current
                                : custom_rule_set(100000, Compounding::simple,
                                                  InterestStart::day_after_due, true, orders[0]);
    std::string percent = percent_text(base.rates.front().rate);
    percent.pop_back();  // the "%"
    card.set_text("STU-Rate", percent);
    card.set_choice("STU-Compound", static_cast<int>(base.rates.front().compounding) + 1);
    card.set_choice("STU-Starts", static_cast<int>(base.starts) + 1);
    card.set_choice("STU-Current", base.current_month_bears_interest ? 1 : 0);
    card.set_choice("STU-Order", order_choice(base.payments_apply_to));
    Event event;
    flow::focus_on(m, card, "STU-Rate", event);
    const WindowId window = open_card_window({"", 0, {190, 70, 590, 420}, {0, 0}});
    if (window == 0) return std::nullopt;
    std::optional<RuleSet> made;
    for (;;) {
        run_card(card, event);
        if (event.clicked("STU-OkBtn")) {
            const std::optional<Rate> rate = parse_percent(card.text("STU-Rate"));
            if (rate) {
                made = custom_rule_set(
                    *rate, static_cast<Compounding>(std::max(1, card.choice("STU-Compound")) - 1),
                    static_cast<InterestStart>(std::max(1, card.choice("STU-Starts")) - 1),
                    card.choice("STU-Current") == 1,
                    orders[std::clamp(card.choice("STU-Order"), 1, 3) - 1]);
                break;
            }
            tell(m, message::rate_of_percent);
            flow::focus_on(m, card, "STU-Rate", event);
        }
        if (event.clicked("STU-CancelBtn")) break;
    }
    close_card_window(window);
    return made;
}

// --- the modifications (ST-Mods) ---------------------------------------------------------

void list_modifications(Card& card, const std::vector<Modification>& mods) {
    card.clear_list("STM-List");
    for (std::size_t i = 0; i < mods.size(); ++i)
        card.set_list_item("STM-List", static_cast<int>(i) + 1, modification_line(mods[i]));
}

void clear_entry(Card& card) {
    card.set_text("STM-From", "");
    card.set_number("STM-Amount", 0);
    card.set_choice("STM-Freq", 1);
    card.set_text("STM-Note", "");
}

// The modification typed on ST-Mods, or the message that says what is missing.
std::optional<Modification> typed_modification(flow::Module& m, Card& card,
                                               const CaseOrder& order) {
    const std::optional<CalendarDate> from = parse_date(card.text("STM-From"));
    const std::optional<CalendarDate> order_date = parse_date(order.order_date);
    const int freq = card.choice("STM-Freq");
    const Cents amount = to_cents(card.number("STM-Amount"));
    const char* problem = !from                                  ? message::full_from_date
                          : order_date && !(*order_date < *from) ? message::after_order_date
                          : freq < 1 || freq > 3                 ? message::choose_frequency
                          : freq != 3 && amount <= 0             ? message::new_amount
                                                                 : nullptr;
    if (problem) {
        tell(m, problem);
        return std::nullopt;
    }
    std::string note = card.text("STM-Note");
    while (!note.empty() && note.back() == ' ') note.pop_back();
    return Modification{*from, freq == 3 ? 0 : amount, frequency_of_choice(freq), note};
}

// ST-Mods until Done (the modifications as they are then, by date) or Cancel (nothing).
std::optional<std::vector<Modification>> edit_modifications(flow::Module& m, const CaseOrder& order,
                                                            std::vector<Modification> mods) {
    Card& card = m.cards.card("ST-Mods");
    list_modifications(card, mods);
    clear_entry(card);
    Event event;
    flow::focus_on(m, card, "STM-From", event);
    const WindowId window = open_card_window({"", 0, {160, 40, 620, 410}, {0, 0}});
    if (window == 0) return std::nullopt;
    std::optional<std::vector<Modification>> done;
    for (;;) {
        run_card(card, event);
        if (event.clicked("STM-AddBtn")) {
            if (const std::optional<Modification> added = typed_modification(m, card, order)) {
                std::erase_if(mods, [&](const Modification& x) { return x.from == added->from; });
                mods.push_back(*added);
                std::sort(
                    mods.begin(), mods.end(),
                    [](const Modification& a, const Modification& b) { return a.from < b.from; });
                list_modifications(card, mods);
                clear_entry(card);
            }
            flow::focus_on(m, card, "STM-From", event);
        }
        if (event.clicked("STM-RemoveBtn")) {
            const int chosen = card.selection("STM-List");
            if (chosen >= 1 && chosen <= static_cast<int>(mods.size())) {
                mods.erase(mods.begin() + (chosen - 1));
                list_modifications(card, mods);
            } else {
                tell(m, message::choose_modification);
            }
        }
        if (event.clicked("STM-DoneBtn")) {
            done = mods;
            break;
        }
        if (event.clicked("STM-CancelBtn")) break;
    }
    close_card_window(window);
    return done;
}

std::string modifications_said(const std::vector<Modification>& mods) {
    if (mods.empty()) return "The order as first made.";
    return std::to_string(mods.size()) + (mods.size() == 1 ? " modification" : " modifications") +
           "; the last " + format_date(mods.back().from);
}

}  // namespace

void tell(flow::Module& m, std::string_view text) {
    flow::show_message(m, text, flow::attention_sound, message_window);
}

int rule_set_choice(const RuleSet& rules) {
    if (!rules.counts_interest()) return 1;
    for (std::size_t i = 0; i < std::size(shipped_choices); ++i) {
        const RuleSet* shipped = shipped_rule_set(shipped_choices[i]);
        if (shipped && *shipped == rules) return static_cast<int>(i) + 1;
    }
    return custom_choice;
}

const RuleSet* shipped_rule_set_of_choice(int choice) {
    if (choice < 1 || choice > static_cast<int>(std::size(shipped_choices))) return nullptr;
    return shipped_rule_set(shipped_choices[choice - 1]);
}

std::string modification_line(const Modification& m) {
    const bool due = m.frequency == Frequency::monthly || m.frequency == Frequency::weekly;
    std::string line = "From " + format_date(m.from) + ": ";
    line +=
        due ? money_text(m.amount) + (m.frequency == Frequency::monthly ? " monthly" : " weekly")
            : std::string("none due");
    return m.note.empty() ? line : line + " (" + m.note + ")";
}

std::optional<StatementOptions> choose_options(flow::Module& m, const CaseOrder& order,
                                               const StatementTerms& terms,
                                               const std::string& today) {
    Card& card = m.cards.card("ST-Through");
    StatementOptions chosen{{}, terms};
    // The custom rule set the person filled in, kept while another choice is shown.
    std::optional<RuleSet> custom;
    if (rule_set_choice(terms.rules) == custom_choice) custom = terms.rules;
    card.set_text("STT-Date", today);
    card.set_choice("STT-Rules", rule_set_choice(terms.rules));
    card.set_text("STT-From", terms.interest_from ? format_date(*terms.interest_from) : "");
    card.set_text("STT-Mods", modifications_said(terms.modifications));
    Event event;
    flow::focus_on(m, card, "STT-Date", event);
    const WindowId window = open_card_window({"", 0, {200, 100, 620, 430}, {0, 0}});
    if (window == 0) return std::nullopt;
    std::optional<StatementOptions> result;
    for (;;) {
        run_card(card, event);
        if (event.clicked("STT-CustomBtn")) {
            if (std::optional<RuleSet> made = edit_custom_rules(m, custom ? *custom : RuleSet{})) {
                custom = std::move(made);
                card.set_choice("STT-Rules", custom_choice);
            }
        }
        if (event.clicked("STT-ModsBtn")) {
            if (auto mods = edit_modifications(m, order, chosen.terms.modifications)) {
                chosen.terms.modifications = std::move(*mods);
                card.set_text("STT-Mods", modifications_said(chosen.terms.modifications));
            }
        }
        if (event.clicked("STT-ContBtn")) {
            const std::optional<CalendarDate> through = parse_date(card.text("STT-Date"));
            const std::string from_text = card.text("STT-From");
            const bool from_blank = std::all_of(from_text.begin(), from_text.end(), [](char c) {
                return c == ' ' || c == '-' || c == '/';
            });
            const std::optional<CalendarDate> from = parse_date(from_text);
            const int rules = card.choice("STT-Rules");
            if (!through) {
                tell(m, message::full_through_date);
                flow::focus_on(m, card, "STT-Date", event);
            } else if (!from && !from_blank) {
                tell(m, message::full_interest_date);
                flow::focus_on(m, card, "STT-From", event);
            } else if (rules == custom_choice && !custom) {
                tell(m, message::fill_custom_rules);
            } else {
                chosen.through = *through;
                chosen.terms.interest_from = from;
                const RuleSet* shipped = shipped_rule_set_of_choice(rules);
                chosen.terms.rules = rules == custom_choice ? *custom
                                     : shipped              ? *shipped
                                                            : RuleSet{};
                result = std::move(chosen);
                break;
            }
        }
        if (event.clicked("STT-CancelBtn")) break;
    }
    close_card_window(window);
    return result;
}

}  // namespace varnel::statement
