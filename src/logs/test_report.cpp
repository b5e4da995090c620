/*
 * Builds a TestReport from a TestLog and supplies the source naming, ordering and minute
 * formatting the writers share. make_test_report fixes the period from the options or from the
 * log's dated range and picks the monitored sources. It then walks log.eas once to tally weekly
 * RWTs, and once more to split RMTs into receptions and relays, which it pairs month by month.
 * Problems are kept as text on each week and month; the counting and listing methods of TestReport
 * only read those lists.
 */
#include "logs/test_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

namespace ondrel {
namespace {

// Both ends are inclusive, as TestReportOptions gives its from and to days.
bool in_period(long day, long from, long to) { return day >= from && day <= to; }

// (kind, numbers) for ordering: channels first by number, then addresses octet by octet.
std::pair<int, std::vector<long>> source_order(const std::string& s) {
    std::vector<long> numbers;
    long v = -1;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            // A v of -1 means no digit run is open; the first digit starts the run from 0.
            v = (v < 0 ? 0 : v * 10) + (c - '0');
        } else if (v >= 0) {
            numbers.push_back(v);
            v = -1;
        }
    }
    // Closes a run of digits that ends the string.
    if (v >= 0) numbers.push_back(v);
    return {s.rfind("Channel ", 0) == 0 ? 0 : 1, numbers};
}

}  // namespace

bool source_before(const std::string& a, const std::string& b) {
    auto oa = source_order(a), ob = source_order(b);
    // Vectors compare element by element, so "Channel 2" sorts before "Channel 10". Only names
    // with equal numbers fall back to plain text order, which keeps the ordering strict.
    if (oa != ob) return oa < ob;
    return a < b;
}

std::optional<std::string> source_name(std::string_view text) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    // The word must be given in lower case, since only the text side is folded.
    auto starts_nocase = [](std::string_view s, std::string_view word) {
        if (s.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
        return true;
    };
    text = trim(text);
    if (starts_nocase(text, "channel")) {
        // Seven is the length of "channel". The number may follow with or without spaces and an
        // optional colon, so "channel: 2", "Channel2" and "CHANNEL 2" all pass.
        std::string_view n = trim(text.substr(7));
        if (!n.empty() && n.front() == ':') n = trim(n.substr(1));
        // Only one to three digits are accepted, which keeps stoi far from overflow. stoi drops
        // leading zeros, so "channel 02" names "Channel 2".
        if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        return "Channel " + std::to_string(std::stoi(std::string(n)));
    }
    if (starts_nocase(text, "ip")) {
        // What follows "ip" must be digits with exactly three separating dots and no empty part,
        // so "ip 10.1.2" and "IP 10..2.3" give nullopt. The front and back tests run only once
        // dots is 3, so they never see empty text.
        std::string_view a = trim(text.substr(2));
        int dots = 0;
        for (char c : a) {
            if (c == '.') ++dots;
            else if (c < '0' || c > '9') return std::nullopt;
        }
        if (dots != 3 || a.front() == '.' || a.back() == '.' || a.find("..") != std::string_view::npos)
            return std::nullopt;
        return "IP " + std::string(a);
    }
    return std::nullopt;
}

std::string minutes_text(double minutes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", minutes);
    std::string s = buf;
    // "75.0" becomes "75" while "1.5" stays as it is; the size guard keeps "0.0" as "0".
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// Dividing by 6 gives tenths of a minute before rounding. For example, 90 seconds is 15 tenths, so
// 1.5; 3601 seconds is 600.17 tenths, which rounds to 60.
double delay_minutes(long long seconds) { return std::round(static_cast<double>(seconds) / 6.0) / 10.0; }

int TestReport::weeks_with_problems() const {
    return static_cast<int>(std::count_if(weeks.begin(), weeks.end(), [](const auto& w) { return !w.problems.empty(); }));
}

int TestReport::months_with_problems() const {
    return static_cast<int>(
        std::count_if(months.begin(), months.end(), [](const auto& m) { return !m.problems.empty(); }));
}

std::vector<std::string> TestReport::all_problems() const {
    std::vector<std::string> all;
    for (const auto& w : weeks)
        for (const auto& p : w.problems) all.push_back(iso_week_name(w.week) + ": " + p);
    for (const auto& m : months)
        for (const auto& p : m.problems) all.push_back(month_name(m.year, m.month) + ": " + p);
    return all;
}

std::optional<TestReport> make_test_report(const TestLog& log, const TestReportOptions& options, std::string site) {
    TestReport r;
    r.site = std::move(site);
    // A bound given in the options replaces the log's own. The report needs both ends, with from
    // no later than to.
    auto from = options.from ? options.from : log.first_day;
    auto to = options.to ? options.to : log.last_day;
    if (!from || !to || *from > *to) return std::nullopt;
    r.from = *from;
    r.to = *to;

    // The monitored sources: as named, or every source heard in the period.
    if (!options.sources.empty()) {
        r.sources = options.sources;
    } else {
        // Only receptions dated inside the period supply a default source, each named once;
        // transmissions carry no source.
        for (const auto& e : log.eas)
            if (!e.transmitted && in_period(e.stamp.day, r.from, r.to) &&
                std::find(r.sources.begin(), r.sources.end(), e.source) == r.sources.end())
                r.sources.push_back(e.source);
        std::sort(r.sources.begin(), r.sources.end(), source_before);
    }

    // Weeks: every ISO week with a day in the period, counted whole.
    const long first_monday = week_monday(r.from);
    // Whole weeks are counted from Monday to Monday. A period from a Wednesday to the Tuesday
    // thirteen days later has Mondays 14 days apart, so 14 / 7 + 1 gives 3 weeks.
    const long week_count = (week_monday(r.to) - first_monday) / 7 + 1;
    std::vector<int> sent(static_cast<std::size_t>(week_count), 0);
    std::vector<std::map<std::string, int>> heard(static_cast<std::size_t>(week_count));
    for (const auto& e : log.eas) {
        if (e.event != "RWT") continue;
        // Entries outside the period still count when they fall in one of its weeks.
        const long index = (week_monday(e.stamp.day) - first_monday) / 7;
        // The index is computed before this test. A day in the week before gives -1 through
        // truncating division, and only the day test rejects it.
        if (e.stamp.day < first_monday || index >= week_count) continue;
        if (e.transmitted) ++sent[static_cast<std::size_t>(index)];
        else ++heard[static_cast<std::size_t>(index)][e.source];
    }
    for (long i = 0; i < week_count; ++i) {
        WeekResult w;
        w.start = first_monday + 7 * i;
        w.week = iso_week(w.start);
        w.rwt_transmitted = sent[static_cast<std::size_t>(i)];
        auto& counts = heard[static_cast<std::size_t>(i)];
        // A week with no transmitted RWT is a problem even when every source was received.
        if (w.rwt_transmitted == 0) w.problems.push_back("no RWT transmitted");
        // Monitored sources come first, in the report's order, each with a count even when it is
        // zero. A zero count is a problem.
        for (const auto& s : r.sources) {
            auto it = counts.find(s);
            const int n = it == counts.end() ? 0 : it->second;
            w.rwt_received.emplace_back(s, n);
            if (n == 0) w.problems.push_back("no RWT received from " + s);
        }
        // Sources heard but not monitored are listed after the monitored ones, sorted, and never
        // raise a problem. With default sources this applies to any source heard only outside the
        // period.
        std::vector<std::pair<std::string, int>> others;
        for (const auto& [s, n] : counts)
            if (std::find(r.sources.begin(), r.sources.end(), s) == r.sources.end()) others.emplace_back(s, n);
        std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return source_before(a.first, b.first); });
        w.rwt_received.insert(w.rwt_received.end(), others.begin(), others.end());
        r.weeks.push_back(std::move(w));
    }

    // Months: every calendar month with a day in the period; each RMT received and the first
    // transmission of the same message (apart from the station) at or after it.
    std::map<std::string_view, std::vector<const EasLogEntry*>> relays;  // by key, in time order
    std::vector<const EasLogEntry*> received;                               // in time order
    // Transmitted RMTs are grouped by relay key, so a reception finds its relay by the message
    // alone. Both lists stay in time order because log.eas is sorted by instant first. The map's
    // keys are views into headers held by log.
    for (const auto& e : log.eas) {
        if (e.event != "RMT") continue;
        if (e.transmitted) relays[eas_relay_key(e.header)].push_back(&e);
        else received.push_back(&e);
    }
    // The walk starts at the first day of from's month and stops once a month begins after to, so
    // every month touching the period is reported whole.
    for (long first = month_first_day(r.from); first <= r.to; first = next_month_first_day(first)) {
        MonthResult m;
        const CivilDate d = civil_from_days(first);
        m.year = d.year;
        m.month = d.month;
        m.start = first;
        const long next = next_month_first_day(first);
        for (const EasLogEntry* e : received) {
            // next is the first day of the following month and is excluded.
            if (e->stamp.day < first || e->stamp.day >= next) continue;
            RmtResult rmt;
            rmt.received = e->stamp;
            rmt.source = e->source;
            if (auto it = relays.find(eas_relay_key(e->header)); it != relays.end()) {
                // The first relay at or after the reception's instant is taken. One relay can
                // answer several receptions of the same message, such as one RMT heard from two
                // sources.
                auto relay = std::find_if(it->second.begin(), it->second.end(),
                                          [&](const EasLogEntry* t) { return t->stamp.instant >= e->stamp.instant; });
                if (relay != it->second.end()) {
                    rmt.relayed = (*relay)->stamp;
                    rmt.delay_seconds = (*relay)->stamp.instant - e->stamp.instant;
                }
            }
            const std::string what = "RMT received " + rmt.received.text + " from " + rmt.source;
            if (!rmt.relayed) {
                m.problems.push_back(what + " not relayed");
            } else if (rmt.late()) {
                // Rounded up, so a relay over the limit never reads as within it.
                const double shown = std::ceil(static_cast<double>(rmt.delay_seconds) / 6.0) / 10.0;
                m.problems.push_back(what + " relayed after " + minutes_text(shown) + " minutes");
            }
            m.rmt.push_back(std::move(rmt));
        }
        // A month without any received RMT is a problem in itself.
        if (m.rmt.empty()) m.problems.push_back("no RMT received");
        r.months.push_back(std::move(m));
    }
    return r;
}

}  // namespace ondrel
