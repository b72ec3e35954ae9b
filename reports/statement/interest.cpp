#include "interest.h"

#include <algorithm>

namespace varnel::statement {
namespace {

// Exact interest in units of a cent × a millionth of a rate × a day: a cent at a rate of
// 1 (100%) for 365 days makes 365,000,000 of them. Wide enough for any sum of them.
__extension__ typedef __int128 Exact;
constexpr Exact units_per_cent = 365 * Exact{1'000'000};

Cents whole_cents(Exact units) {  // half a cent up; units are never negative
    return static_cast<Cents>((units + units_per_cent / 2) / units_per_cent);
}

CalendarDate first_of_next_month(const CalendarDate& d) {
    return d.month == 12 ? CalendarDate{d.year + 1, 1, 1} : CalendarDate{d.year, d.month + 1, 1};
}

bool same_month(const CalendarDate& a, const CalendarDate& b) {
    return a.year == b.year && a.month == b.month;
}

// An instalment not yet paid in full.
struct Owed {
    CalendarDate due;
    CalendarDate bears_from;
    Cents left = 0;
};

// The interest ledger of one case, walked forward day by day through its events.
class InterestLedger {
  public:
    InterestLedger(const RuleSet& rules, const CalendarDate& from, const CalendarDate& first_day)
        : rules_(rules), from_(from), day_(first_day) {}

    std::vector<LedgerLine> run(std::vector<LedgerLine> events, const CalendarDate& through) {
        out_.reserve(events.size() + events.size() / 2 + 16);
        owed_.reserve(events.size());
        for (LedgerLine& line : events) {
            advance(line.date);
            if (line.kind == LedgerLine::Kind::instalment) falls_due(line);
            if (line.kind == LedgerLine::Kind::payment) pay(line);
            emit(std::move(line));
        }
        advance(add_days(through, 1));
        if (day_ == add_days(through, 1) &&
            through.day != days_in_month(through.year, through.month))
            post(through, false);
        return std::move(out_);
    }

    Cents principal_owed() const { return principal_; }
    Cents interest_owed() const { return interest_owed_; }

  private:
    // Accrues the days from day_ up to, not including, `to` on what bears interest at the
    // end of each day, posting at each month's end on the way.
    void advance(const CalendarDate& to) {
        while (day_ < to) {
            while (bearing_end_ < owed_.size() && !(day_ < owed_[bearing_end_].bears_from))
                bearing_principal_ += owed_[bearing_end_++].left;
            enter_periods();
            CalendarDate next = std::min(to, first_of_next_month(day_));
            if (period_ + 1 < rules_.rates.size())
                next = std::min(next, *rules_.rates[period_ + 1].from);
            if (!started_) next = std::min(next, *rules_.rates.front().from);
            if (bearing_end_ < owed_.size()) next = std::min(next, owed_[bearing_end_].bears_from);
            if (day_ < from_) next = std::min(next, from_);
            const Cents base = bearing_principal_ + interest_bearing_;
            if (started_ && !(day_ < from_) && base > 0) {
                const Rate rate = rules_.rates[period_].rate;
                accrued_ += Exact{base} * rate * days_between(day_, next);
                if (rate > 0 &&
                    std::find(month_rates_.begin(), month_rates_.end(), rate) == month_rates_.end())
                    month_rates_.push_back(rate);
            }
            day_ = next;
            if (day_.day == 1) post(add_days(day_, -1), true);
        }
    }

    // The rate periods that have begun by day_; a period that carries the interest owed
    // into what bears interest does so as it begins.
    void enter_periods() {
        const std::vector<RatePeriod>& rates = rules_.rates;
        if (!started_ && (!rates.front().from || !(day_ < *rates.front().from))) {
            started_ = true;
            period_ = 0;
            if (rates.front().interest_joins_principal) interest_bearing_ = interest_owed_;
        }
        while (started_ && period_ + 1 < rates.size() && !(day_ < *rates[period_ + 1].from)) {
            ++period_;
            if (rates[period_].interest_joins_principal) interest_bearing_ = interest_owed_;
        }
    }

    // Posts the interest reckoned so far, in whole cents, on date; at a month's end the
    // period's compounding may add the interest owed to what bears interest.
    void post(const CalendarDate& date, bool month_end) {
        const Cents total = whole_cents(accrued_);
        const Cents amount = total - posted_;
        posted_ = total;
        if (amount > 0) {
            interest_owed_ += amount;
            LedgerLine line;
            line.kind = LedgerLine::Kind::interest;
            line.date = date;
            line.what = "Interest at ";
            for (std::size_t i = 0; i < month_rates_.size(); ++i)
                line.what += (i == 0 ? "" : " and ") + percent_text(month_rates_[i]);
            line.interest = amount;
            settle_credit(date);
            emit(std::move(line));
        }
        month_rates_.clear();
        if (month_end && started_) {
            const Compounding c = rules_.rates[period_].compounding;
            if (c == Compounding::monthly || (c == Compounding::yearly && date.month == 12))
                interest_bearing_ = interest_owed_;
        }
    }

    void falls_due(const LedgerLine& line) {
        if (line.due >= 0) {
            owed_.push_back({line.date, interest_starts(line.date, rules_), line.due});
            principal_ += line.due;
        } else {
            credit_ -= line.due;
        }
        settle_credit(line.date);
    }

    void pay(LedgerLine& line) {
        Cents left = line.paid;
        if (left < 0) {  // a payment taken back: owed again from its date, as support is
            owed_again(line.date, -left);
            return;
        }
        for (PaysTo step : rules_.payments_apply_to) {
            if (step == PaysTo::current_support) line.to_current = pay_current(line.date, left);
            if (step == PaysTo::interest) line.to_interest = pay_interest(left);
            if (step == PaysTo::principal) line.to_principal = pay_principal(line.date, left);
        }
        credit_ += left;
    }

    void owed_again(const CalendarDate& date, Cents amount) {
        const Cents from_credit = std::min(credit_, amount);
        credit_ -= from_credit;
        if (amount > from_credit) {
            owed_.push_back({date, interest_starts(date, rules_), amount - from_credit});
            principal_ += amount - from_credit;
        }
    }

    // What is paid ahead pays what is owed as soon as it is owed, in the rule set's order.
    void settle_credit(const CalendarDate& date) {
        if (credit_ <= 0) return;
        for (PaysTo step : rules_.payments_apply_to) {
            if (step == PaysTo::current_support) pay_current(date, credit_);
            if (step == PaysTo::interest) pay_interest(credit_);
            if (step == PaysTo::principal) pay_principal(date, credit_);
        }
    }

    // The first instalment of date's month (the end when none): the current month's
    // support is from there on, earlier support before it.
    std::size_t current_month_start(const CalendarDate& date) const {
        std::size_t k = owed_.size();
        while (k > head_ && same_month(owed_[k - 1].due, date)) --k;
        return k;
    }

    Cents pay_current(const CalendarDate& date, Cents& money) {
        Cents paid = 0;
        for (std::size_t i = current_month_start(date); i < owed_.size() && money > 0; ++i)
            paid += take(i, money);
        return paid;
    }

    Cents pay_principal(const CalendarDate& date, Cents& money) {
        Cents paid = 0;
        const std::size_t end = current_month_start(date);
        for (std::size_t i = head_; i < end && money > 0; ++i) paid += take(i, money);
        while (head_ < owed_.size() && owed_[head_].left == 0) ++head_;
        return paid;
    }

    // Older interest first: what already bears interest is paid before the rest.
    Cents pay_interest(Cents& money) {
        const Cents paid = std::min(money, interest_owed_);
        money -= paid;
        interest_owed_ -= paid;
        interest_bearing_ = std::max<Cents>(0, interest_bearing_ - paid);
        return paid;
    }

    Cents take(std::size_t i, Cents& money) {
        const Cents paid = std::min(money, owed_[i].left);
        owed_[i].left -= paid;
        money -= paid;
        principal_ -= paid;
        if (i < bearing_end_) bearing_principal_ -= paid;
        return paid;
    }

    void emit(LedgerLine line) {
        line.principal_owed = principal_;
        line.interest_owed = interest_owed_;
        out_.push_back(std::move(line));
    }

    const RuleSet& rules_;
    const CalendarDate from_;        // no interest before
    CalendarDate day_;               // the first day not yet accrued
    bool started_ = false;           // the first rate period has begun
    std::size_t period_ = 0;         // the rate period of day_, once started
    std::vector<Owed> owed_;         // every instalment in due order, with what is left of it
    std::size_t head_ = 0;           // instalments before it are paid
    std::size_t bearing_end_ = 0;    // instalments before it bear interest
    Cents bearing_principal_ = 0;    // what is left of those
    Cents principal_ = 0;            // what is left of all instalments
    Cents interest_owed_ = 0;        // posted and unpaid
    Cents interest_bearing_ = 0;     // the part of it that bears interest (compounded)
    Cents credit_ = 0;               // paid ahead
    Exact accrued_ = 0;              // all interest so far, exactly
    Cents posted_ = 0;               // all interest posted so far
    std::vector<Rate> month_rates_;  // the rates that bore interest since the last posting
    std::vector<LedgerLine> out_;
};

std::string rates_words(const RuleSet& rules, const CalendarDate& from,
                        const CalendarDate& through) {
    std::string out;
    for (std::size_t i = 0; i < rules.rates.size(); ++i) {
        const RatePeriod& p = rules.rates[i];
        const std::optional<CalendarDate> end =
            i + 1 < rules.rates.size() ? rules.rates[i + 1].from : std::nullopt;
        if ((end && !(from < *end)) || (p.from && through < *p.from)) continue;  // not in play
        if (!out.empty()) out += "; ";
        out += percent_text(p.rate) + " a year (" + compounding_words(p.compounding) + ")";
        if (p.from && from < *p.from) out += " from " + format_date(*p.from);
        if (end && *end <= through) out += " before " + format_date(*end);
        if (p.interest_joins_principal && p.from && from < *p.from)
            out += ", with the interest owed then bearing interest";
    }
    return out.empty() ? "no rate in force" : out;
}

}  // namespace

CalendarDate interest_starts(const CalendarDate& due, const RuleSet& rules) {
    CalendarDate start = add_days(due, 1);
    if (rules.starts == InterestStart::first_of_next_month) start = first_of_next_month(due);
    if (rules.starts == InterestStart::end_of_next_month)
        start = first_of_next_month(first_of_next_month(due));
    if (!rules.current_month_bears_interest) start = std::max(start, first_of_next_month(due));
    return start;
}

std::vector<LedgerLine> with_interest(std::vector<LedgerLine> events, const RuleSet& rules,
                                      const CalendarDate& from, const CalendarDate& through,
                                      Cents& principal_owed, Cents& interest_owed) {
    principal_owed = interest_owed = 0;
    if (!rules.counts_interest()) return events;
    const CalendarDate first_day = events.empty() ? from : std::min(from, events.front().date);
    InterestLedger ledger(rules, from, first_day);
    std::vector<LedgerLine> lines = ledger.run(std::move(events), through);
    principal_owed = ledger.principal_owed();
    interest_owed = ledger.interest_owed();
    return lines;
}

std::string interest_note(const RuleSet& rules, const CalendarDate& from,
                          const CalendarDate& through) {
    std::string note = "Interest: " + rules.title;
    if (!rules.statute.empty()) note += ", " + rules.statute;
    if (const std::optional<CalendarDate> read = parse_iso_date(rules.checked))
        note += " (as read on " + format_date(*read) + ")";
    note += ": " + rates_words(rules, from, through) + ", " + start_words(rules.starts);
    if (!rules.current_month_bears_interest) note += ", none in the month it falls due";
    note += ", counted from " + format_date(from) + "; payments pay " +
            order_words(rules.payments_apply_to) +
            ". Interest is posted in whole cents at each month's end and on the through date.";
    return note;
}

Statement make_case_statement(const CaseOrder& order, const StatementTerms& terms,
                              const std::vector<CasePayment>& payments,
                              const CalendarDate& through) {
    if (!terms.rules.counts_interest())
        return make_case_statement(order, terms.modifications, payments, through);
    Statement s;
    s.order = order;
    s.through = through;
    s.modifications = terms.modifications;
    std::vector<LedgerLine> events = ledger_events(s, payments);
    // Interest runs from the chosen day, else the order date, else the first modification.
    CalendarDate from{1, 1, 1};
    if (terms.interest_from)
        from = *terms.interest_from;
    else if (const std::optional<CalendarDate> d = parse_date(order.order_date))
        from = *d;
    else if (!s.modifications.empty())
        from = s.modifications.front().from;
    events = with_interest(std::move(events), terms.rules, from, through, s.principal_owed,
                           s.interest_owed);
    s.interest = InterestBasis{terms.rules.name, terms.rules.title, terms.rules.statute, from};
    s.notes.insert(s.notes.begin(), interest_note(terms.rules, from, through));
    lay_out(s, std::move(events));
    return s;
}

}  // namespace varnel::statement
