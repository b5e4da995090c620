/*
 * Renders TestReports as a fixed-width text page, a single CSV covering many reports, or JSON, all
 * from the same week and month results. report_object builds one report's JSON and serves both
 * forms of test_report_json, while counted and the padding helpers lay out the text. Stamps are
 * written as the unit's local date and time, without a zone.
 */
#include "logs/test_report_writers.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace ondrel {
namespace {

using Json = nlohmann::ordered_json;

// Never truncates: a string as wide as width or wider is returned unchanged.
std::string pad_right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string pad_left(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string s;
    // The separator goes before each part once s already holds text.
    for (const auto& p : parts) s += (s.empty() ? "" : between) + p;
    return s;
}

std::string csv_field(const std::string& s) {
    // Fields holding a comma, a quote or a line end are quoted, with each inner quote doubled, so
    // a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

Json report_object(const TestReport& r) {
    Json j;
    j["site"] = r.site;
    j["from"] = date_text(r.from);
    j["to"] = date_text(r.to);
    j["weeks"] = Json::array();
    for (const auto& w : r.weeks) {
        Json week;
        week["week"] = iso_week_name(w.week);
        week["start"] = date_text(w.start);
        week["rwt_transmitted"] = w.rwt_transmitted;
        Json received = Json::object();
        // ordered_json keeps insertion order, so sources appear as in rwt_received: monitored
        // first, then others.
        for (const auto& [source, n] : w.rwt_received) received[source] = n;
        week["rwt_received"] = received;
        week["problems"] = w.problems;
        j["weeks"].push_back(std::move(week));
    }
    j["months"] = Json::array();
    for (const auto& m : r.months) {
        Json month;
        month["month"] = month_name(m.year, m.month);
        month["rmt"] = Json::array();
        for (const auto& rmt : m.rmt) {
            Json one;
            one["received"] = stamp_iso_text(rmt.received);
            one["source"] = rmt.source;
            one["relayed"] = rmt.relayed ? Json(stamp_iso_text(*rmt.relayed)) : Json(nullptr);
            // delay_minutes rounds to the nearest tenth, while the month's problem text rounds up.
            // Both the relay and the delay are null when the RMT was not relayed.
            one["delay_minutes"] = rmt.relayed ? Json(delay_minutes(rmt.delay_seconds)) : Json(nullptr);
            month["rmt"].push_back(std::move(one));
        }
        month["problems"] = m.problems;
        j["months"].push_back(std::move(month));
    }
    j["summary"] = {{"weeks", r.weeks.size()},
                    {"weeks_with_problems", r.weeks_with_problems()},
                    {"months", r.months.size()},
                    {"months_with_problems", r.months_with_problems()}};
    return j;
}

// A count of 1 takes the singular and every other count the plural, as in "0 weeks" and "1 week".
std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string stamp_iso_text(const LogStamp& s) {
    char buf[32];
    // seconds is the local time of day, so 3723 gives T01:02:03; no zone offset is applied.
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", s.seconds / 3600, s.seconds / 60 % 60, s.seconds % 60);
    return date_text(s.day) + buf;
}

std::string test_report_counts_text(const TestReport& r) {
    return counted(r.weeks.size(), "week", "weeks") + ", " + std::to_string(r.weeks_with_problems()) +
           " with problems; " + counted(r.months.size(), "month", "months") + ", " +
           std::to_string(r.months_with_problems()) + " with problems";
}

std::string test_report_summary_line(const TestReport& r) {
    return r.site + ": " + date_text(r.from) + " to " + date_text(r.to) + ", " + counted(r.weeks.size(), "week", "weeks") +
           " (" + std::to_string(r.weeks_with_problems()) + " with problems), " +
           counted(r.months.size(), "month", "months") + " (" + std::to_string(r.months_with_problems()) +
           " with problems)";
}

std::string test_report_text(const TestReport& r) {
    std::string s;
    s += "Test report: " + r.site + "\n";
    s += "Period: " + date_text(r.from) + " to " + date_text(r.to) + "\n";
    s += "Monitored sources: " + (r.sources.empty() ? std::string("none") : joined(r.sources, ", ")) + "\n\n";

    // Weeks: one column of RWTs received per source heard in any week.
    std::vector<std::string> columns = r.sources;
    // Monitored sources keep their report order, and the others follow in the order they are first
    // met in the weeks.
    for (const auto& w : r.weeks)
        for (const auto& [source, n] : w.rwt_received)
            if (std::find(columns.begin(), columns.end(), source) == columns.end()) columns.push_back(source);
    s += "Week      Starts      RWT sent";
    // Each column is as wide as its name, with a minimum of 4, and counts are right-aligned
    // beneath it.
    for (const auto& c : columns) s += "  " + pad_left(c, std::max<std::size_t>(c.size(), 4));
    s += "  Problems\n";
    for (const auto& w : r.weeks) {
        s += pad_right(iso_week_name(w.week), 10) + pad_right(date_text(w.start), 12) +
             pad_left(std::to_string(w.rwt_transmitted), 8);
        for (const auto& c : columns) {
            auto it = std::find_if(w.rwt_received.begin(), w.rwt_received.end(),
                                   [&](const auto& p) { return p.first == c; });
            // A source with no entry in a week shows 0.
            const int n = it == w.rwt_received.end() ? 0 : it->second;
            s += "  " + pad_left(std::to_string(n), std::max<std::size_t>(c.size(), 4));
        }
        // Shows the week's problem count, or "-" when it has none; the problem texts follow in the
        // list below.
        s += "  " + (w.problems.empty() ? std::string("-") : std::to_string(w.problems.size())) + "\n";
    }

    s += "\nMonth    RMT received       From             Relayed            Delay (min)\n";
    for (const auto& m : r.months) {
        const std::string name = pad_right(month_name(m.year, m.month), 9);
        // A month without RMTs still gets one row.
        if (m.rmt.empty()) s += name + "none\n";
        for (std::size_t i = 0; i < m.rmt.size(); ++i) {
            const auto& rmt = m.rmt[i];
            // The month name appears only on its first row, and later rows are indented to the
            // same column.
            s += (i == 0 ? name : std::string(9, ' ')) + pad_right(rmt.received.text, 19) + pad_right(rmt.source, 17);
            // The delay column rounds to the nearest tenth, so a relay after 3601 seconds shows 60
            // here while the problem list says 60.1.
            if (rmt.relayed)
                s += pad_right(rmt.relayed->text, 19) + pad_left(minutes_text(delay_minutes(rmt.delay_seconds)), 11);
            else
                s += "not relayed";
            s += "\n";
        }
    }

    const auto problems = r.all_problems();
    s += "\nProblems:" + std::string(problems.empty() ? " none\n" : "\n");
    for (const auto& p : problems) s += "  " + p + "\n";
    s += "\n" + test_report_counts_text(r) + "\n";
    return s;
}

std::string test_report_csv(const std::vector<TestReport>& reports) {
    // There is one column for each source heard in any week of any report, sorted by
    // source_before, so every row shares one header.
    std::vector<std::string> sources;
    for (const auto& r : reports)
        for (const auto& w : r.weeks)
            for (const auto& [source, n] : w.rwt_received)
                if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    std::sort(sources.begin(), sources.end(), source_before);

    std::string s = "site,kind,name,start,rwt_transmitted";
    for (const auto& src : sources) s += "," + csv_field("rwt_received " + src);
    s += ",rmt_received,rmt_relayed,rmt_relayed_late,problems\r\n";
    for (const auto& r : reports) {
        for (const auto& w : r.weeks) {
            s += csv_field(r.site) + ",week," + iso_week_name(w.week) + "," + date_text(w.start) + "," +
                 std::to_string(w.rwt_transmitted);
            for (const auto& src : sources) {
                auto it = std::find_if(w.rwt_received.begin(), w.rwt_received.end(),
                                       [&](const auto& p) { return p.first == src; });
                // An empty cell means the source is not listed for that week; a monitored source
                // that sent no RWT shows 0.
                s += "," + (it == w.rwt_received.end() ? std::string() : std::to_string(it->second));
            }
            // Week rows leave the three RMT columns empty.
            s += ",,,," + csv_field(joined(w.problems, "; ")) + "\r\n";
        }
        for (const auto& m : r.months) {
            // The trailing comma opens the empty rwt_transmitted field, and each comma in the loop
            // closes one field and opens an empty source field.
            s += csv_field(r.site) + ",month," + month_name(m.year, m.month) + "," + date_text(m.start) + ",";
            for (std::size_t i = 0; i < sources.size(); ++i) s += ",";
            const auto relayed = std::count_if(m.rmt.begin(), m.rmt.end(), [](const auto& x) { return x.relayed.has_value(); });
            // late() implies relayed, so the late count never exceeds the relayed count.
            const auto late = std::count_if(m.rmt.begin(), m.rmt.end(), [](const auto& x) { return x.late(); });
            s += "," + std::to_string(m.rmt.size()) + "," + std::to_string(relayed) + "," + std::to_string(late) + "," +
                 csv_field(joined(m.problems, "; ")) + "\r\n";
        }
    }
    return s;
}

// Output is indented by 2 spaces and ends with a newline; the vector form writes an array of the
// same objects.
std::string test_report_json(const TestReport& report) { return report_object(report).dump(2) + "\n"; }

std::string test_report_json(const std::vector<TestReport>& reports) {
    Json all = Json::array();
    for (const auto& r : reports) all.push_back(report_object(r));
    return all.dump(2) + "\n";
}

}  // namespace ondrel
