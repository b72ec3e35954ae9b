#include "interest_rules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace varnel::statement {
namespace {

using nlohmann::json;

// The only day count and rounding there are (docs/interest.md); a rule file names them so
// that a reader sees them, and one that asks for another is refused, not misread.
constexpr const char* day_count = "actual/365";
constexpr const char* rounding = "monthly, to the cent, half up, fraction carried";

constexpr std::pair<const char*, Compounding> compounding_names[] = {
    {"simple", Compounding::simple},
    {"monthly", Compounding::monthly},
    {"yearly", Compounding::yearly},
};
constexpr std::pair<const char*, InterestStart> start_names[] = {
    {"day_after_due", InterestStart::day_after_due},
    {"first_of_next_month", InterestStart::first_of_next_month},
    {"end_of_next_month", InterestStart::end_of_next_month},
};
constexpr std::pair<const char*, PaysTo> pays_names[] = {
    {"current_support", PaysTo::current_support},
    {"interest", PaysTo::interest},
    {"principal", PaysTo::principal},
};

template <typename T, std::size_t N>
const char* name_of(const std::pair<const char*, T> (&names)[N], T value) {
    for (const auto& [name, v] : names)
        if (v == value) return name;
    return "";
}

template <typename T, std::size_t N>
std::optional<T> value_of(const std::pair<const char*, T> (&names)[N], const json& j) {
    if (!j.is_string()) return std::nullopt;
    for (const auto& [name, v] : names)
        if (j.get<std::string>() == name) return v;
    return std::nullopt;
}

template <typename T, std::size_t N>
std::string choices(const std::pair<const char*, T> (&names)[N]) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i)
        out += (i == 0       ? ""
                : i + 1 == N ? " or "
                             : ", ") +
               std::string("\"") + names[i].first + "\"";
    return out;
}

class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void refuse(const std::string& what) {
    throw Refusal(what);
}

void only_keys(const json& object, std::initializer_list<const char*> keys, const std::string& in) {
    for (const auto& item : object.items())
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
            refuse(in + " has a key \"" + item.key() + "\" that no rule file has");
}

std::string text_of(const json& object, const char* key, const std::string& otherwise) {
    if (!object.contains(key)) return otherwise;
    if (!object[key].is_string()) refuse(std::string("\"") + key + "\" is not a text");
    return object[key].get<std::string>();
}

Rate rate_of(const json& j, const std::string& which) {
    if (!j.is_number()) refuse(which + " has no number of percent");
    const double percent = j.get<double>();
    if (!std::isfinite(percent) || percent < 0 || percent > 100)
        refuse(which + " is not between 0 and 100 percent");
    const double millionths = percent * 10000.0;
    const double whole = std::round(millionths);
    if (std::fabs(millionths - whole) > 1e-6)
        refuse(which + " has more than four decimals of a percent");
    return static_cast<Rate>(whole);
}

RatePeriod period_of(const json& j, std::size_t index, const std::optional<CalendarDate>& before) {
    const std::string which = "rate " + std::to_string(index + 1);
    if (!j.is_object()) refuse(which + " is not an object");
    only_keys(j, {"from", "percent", "compounding", "interest_joins_principal"}, which);
    RatePeriod p;
    if (j.contains("from")) {
        if (!j["from"].is_string()) refuse(which + " has a \"from\" that is not a date");
        p.from = parse_iso_date(j["from"].get<std::string>());
        if (!p.from) refuse(which + " has a \"from\" that is not a date (YYYY-MM-DD)");
        if (before && !(*before < *p.from)) refuse(which + " is not after the rate before it");
    } else if (index > 0) {
        refuse(which + " has no \"from\" date");
    }
    p.rate = rate_of(j.value("percent", json()), which);
    const std::optional<Compounding> c =
        value_of(compounding_names, j.value("compounding", json()));
    if (!c) refuse(which + " has no \"compounding\" of " + choices(compounding_names));
    p.compounding = *c;
    if (j.contains("interest_joins_principal")) {
        if (!j["interest_joins_principal"].is_boolean())
            refuse(which + " has an \"interest_joins_principal\" that is not true or false");
        p.interest_joins_principal = j["interest_joins_principal"].get<bool>();
        if (p.interest_joins_principal && (!p.from || p.from->day != 1))
            refuse(which +
                   " carries the interest owed into what bears interest on a day that "
                   "is not the first of a month");
    }
    return p;
}

RuleSet rule_set_of(const json& j) {
    if (!j.is_object()) refuse("it is not a JSON object");
    only_keys(j,
              {"rule_set", "title", "statute", "checked", "about", "rates", "interest_starts",
               "current_month_bears_interest", "payments_apply_to", "day_count", "rounding"},
              "it");
    RuleSet r;
    r.name = text_of(j, "rule_set", "");
    if (r.name.empty() || !std::all_of(r.name.begin(), r.name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        }))
        refuse("\"rule_set\" is not a name of small letters, digits, \"-\" and \"_\"");
    r.title = text_of(j, "title", r.name);
    r.statute = text_of(j, "statute", "");
    r.checked = text_of(j, "checked", "");
    r.about = text_of(j, "about", "");
    if (text_of(j, "day_count", day_count) != day_count)
        refuse(std::string("\"day_count\" is not \"") + day_count + "\", the only one counted");
    if (text_of(j, "rounding", rounding) != rounding)
        refuse(std::string("\"rounding\" is not \"") + rounding + "\", the only one counted");

    if (!j.contains("rates") || !j["rates"].is_array()) refuse("\"rates\" is not a list");
    for (std::size_t i = 0; i < j["rates"].size(); ++i)
        r.rates.push_back(
            period_of(j["rates"][i], i, r.rates.empty() ? std::nullopt : r.rates.back().from));

    const std::optional<InterestStart> s =
        value_of(start_names, j.value("interest_starts", json()));
    if (!s) refuse("\"interest_starts\" is none of " + choices(start_names));
    r.starts = *s;
    if (!j.contains("current_month_bears_interest") ||
        !j["current_month_bears_interest"].is_boolean())
        refuse("\"current_month_bears_interest\" is not true or false");
    r.current_month_bears_interest = j["current_month_bears_interest"].get<bool>();

    const json& order = j.value("payments_apply_to", json());
    if (!order.is_array() || order.size() != 3)
        refuse("\"payments_apply_to\" is not a list of " + choices(pays_names));
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<PaysTo> p = value_of(pays_names, order[i]);
        if (!p) refuse("\"payments_apply_to\" is not a list of " + choices(pays_names));
        r.payments_apply_to[i] = *p;
    }
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t k = i + 1; k < 3; ++k)
            if (r.payments_apply_to[i] == r.payments_apply_to[k])
                refuse("\"payments_apply_to\" names one of them twice");
    return r;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<RuleSet> parse_shipped() {
    std::vector<RuleSet> sets;
    for (const ShippedRuleFile& f : shipped_rule_files()) {
        RuleSetOrError r = parse_rule_set(f.json, f.file);
        if (const RuleSetError* e = std::get_if<RuleSetError>(&r))
            throw std::logic_error(e->message);
        sets.push_back(std::get<RuleSet>(std::move(r)));
    }
    std::sort(sets.begin(), sets.end(), [](const RuleSet& a, const RuleSet& b) {
        if ((a.name == "none") != (b.name == "none")) return a.name == "none";
        return a.name < b.name;
    });
    return sets;
}

}  // namespace

RuleSetOrError parse_rule_set(std::string_view text, const std::string& source) {
    try {
        return rule_set_of(json::parse(text));
    } catch (const json::parse_error&) {
        return RuleSetError{RuleSetError::Kind::malformed,
                            source + " is not a readable rule file: its JSON is not well-formed."};
    } catch (const Refusal& why) {
        return RuleSetError{RuleSetError::Kind::malformed,
                            source + " is not a readable rule file: " + why.what() + "."};
    } catch (const json::exception& why) {
        return RuleSetError{RuleSetError::Kind::malformed,
                            source + " is not a readable rule file: " + why.what() + "."};
    }
}

std::string rule_set_json(const RuleSet& r) {
    nlohmann::ordered_json j;
    j["rule_set"] = r.name;
    j["title"] = r.title;
    j["statute"] = r.statute;
    j["checked"] = r.checked;
    j["about"] = r.about;
    j["rates"] = nlohmann::ordered_json::array();
    for (const RatePeriod& p : r.rates) {
        nlohmann::ordered_json rate;
        if (p.from) rate["from"] = iso_date_text(*p.from);
        if (p.rate % 10000 == 0)
            rate["percent"] = p.rate / 10000;
        else
            rate["percent"] = static_cast<double>(p.rate) / 10000.0;
        rate["compounding"] = name_of(compounding_names, p.compounding);
        if (p.interest_joins_principal) rate["interest_joins_principal"] = true;
        j["rates"].push_back(rate);
    }
    j["interest_starts"] = name_of(start_names, r.starts);
    j["current_month_bears_interest"] = r.current_month_bears_interest;
    j["payments_apply_to"] = nlohmann::ordered_json::array();
    for (PaysTo p : r.payments_apply_to) j["payments_apply_to"].push_back(name_of(pays_names, p));
    j["day_count"] = day_count;
    j["rounding"] = rounding;
    return j.dump(2) + "\n";
}

const std::vector<RuleSet>& shipped_rule_sets() {
    static const std::vector<RuleSet> sets = parse_shipped();
    return sets;
}

const RuleSet* shipped_rule_set(std::string_view name) {
    const std::string wanted = lower(name);
    for (const RuleSet& r : shipped_rule_sets())
        if (r.name == wanted) return &r;
    return nullptr;
}

const RuleSet& no_interest() {
    static const RuleSet none = [] {
        const RuleSet* shipped = shipped_rule_set("none");
        if (!shipped) throw std::logic_error("the rule set none is not shipped");
        return *shipped;
    }();
    return none;
}

RuleSetOrError rule_set_named(const std::string& name_or_path) {
    if (const RuleSet* shipped = shipped_rule_set(name_or_path)) return *shipped;
    const bool path =
        name_or_path.find('/') != std::string::npos ||
        (name_or_path.size() > 5 && lower(name_or_path.substr(name_or_path.size() - 5)) == ".json");
    if (!path) {
        std::string names;
        for (const RuleSet& r : shipped_rule_sets()) names += (names.empty() ? "" : ", ") + r.name;
        return RuleSetError{RuleSetError::Kind::unknown_name,
                            "There is no interest rule set \"" + name_or_path + "\": " + names +
                                ", or the path of a rule file (*.json)."};
    }
    std::ifstream in(name_or_path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        const int err = errno;
        return RuleSetError{RuleSetError::Kind::unreadable,
                            name_or_path + " cannot be read: " + std::strerror(err) + "."};
    }
    return parse_rule_set(text.str(), name_or_path);
}

RuleSet custom_rule_set(Rate rate, Compounding compounding, InterestStart starts,
                        bool current_month_bears_interest,
                        const std::array<PaysTo, 3>& payments_apply_to) {
    RuleSet r;
    r.name = "custom";
    r.title = "Custom";
    r.rates = {{std::nullopt, rate, compounding, false}};
    r.starts = starts;
    r.current_month_bears_interest = current_month_bears_interest;
    r.payments_apply_to = payments_apply_to;
    r.about = percent_text(rate) + " a year, " + compounding_words(compounding) + ", " +
              start_words(starts) + (current_month_bears_interest ? "" : ", not in its own month") +
              "; payments to " + order_words(payments_apply_to) + ".";
    return r;
}

std::string percent_text(Rate rate) {
    std::string text = std::to_string(rate / 10000);
    if (const Rate fraction = rate % 10000; fraction != 0) {
        std::string digits = std::to_string(10000 + fraction).substr(1);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text + "%";
}

std::optional<Rate> parse_percent(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    Rate whole = 0, fraction = 0;
    int whole_digits = 0, decimals = 0;
    bool point = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && !point && whole_digits < 3) {
            whole = whole * 10 + (c - '0');
            ++whole_digits;
        } else if (c >= '0' && c <= '9' && point && decimals < 4) {
            fraction = fraction * 10 + (c - '0');
            ++decimals;
        } else {
            return std::nullopt;
        }
    }
    if (whole_digits + decimals == 0) return std::nullopt;
    for (int d = decimals; d < 4; ++d) fraction *= 10;
    const Rate rate = whole * 10000 + fraction;
    if (rate > 1000000) return std::nullopt;
    return rate;
}

const char* compounding_words(Compounding c) {
    switch (c) {
        case Compounding::monthly:
            return "compounded monthly";
        case Compounding::yearly:
            return "compounded yearly";
        case Compounding::simple:
            break;
    }
    return "simple";
}

const char* start_words(InterestStart s) {
    switch (s) {
        case InterestStart::first_of_next_month:
            return "from the first of the month after each instalment falls due";
        case InterestStart::end_of_next_month:
            return "from the end of the month after the month each instalment falls due";
        case InterestStart::day_after_due:
            break;
    }
    return "from the day after each instalment falls due";
}

std::string order_words(const std::array<PaysTo, 3>& order) {
    std::string out;
    for (PaysTo p : order) {
        if (!out.empty()) out += ", then ";
        out += p == PaysTo::current_support ? "current support"
               : p == PaysTo::interest      ? "interest"
                                            : "earlier support";
    }
    return out;
}

}  // namespace varnel::statement
