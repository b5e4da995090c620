// The test-compliance report of a site's log: per ISO week the Required Weekly Tests the unit sent and
// those it received from each monitored source, per calendar month each Required Monthly Test
// received and its relay, and the problems found. Weeks and months are reported whole: every week and
// month with a day in the period, counted over all of their days.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logs/test_report_calendar.h"
#include "logs/test_report_log.h"

namespace ondrel {

// A relay later than this is a problem.
inline constexpr long long kRmtRelayLimitSeconds = 60 * 60;

struct TestReportOptions {
    std::optional<long> from, to;      // inclusive days; by default the log's first and last day
    std::vector<std::string> sources;  // the monitored sources; by default those heard in the period
};

struct WeekResult {
    IsoWeek week;
    long start = 0;  // its Monday
    int rwt_transmitted = 0;
    std::vector<std::pair<std::string, int>> rwt_received;  // each monitored source, then any other heard
    std::vector<std::string> problems;
};

struct RmtResult {
    LogStamp received;
    std::string source;
    std::optional<LogStamp> relayed;
    long long delay_seconds = 0;  // when relayed
    bool late() const { return relayed && delay_seconds > kRmtRelayLimitSeconds; }
};

struct MonthResult {
    int year = 0;
    unsigned month = 0;
    long start = 0;  // its first day
    std::vector<RmtResult> rmt;
    std::vector<std::string> problems;
};

struct TestReport {
    std::string site;
    long from = 0, to = 0;
    std::vector<std::string> sources;
    std::vector<WeekResult> weeks;
    std::vector<MonthResult> months;

    int weeks_with_problems() const;
    int months_with_problems() const;
    bool has_problems() const { return weeks_with_problems() + months_with_problems() > 0; }
    // Every problem, each preceded by its week's or month's name ("2026-W37: no RWT transmitted").
    std::vector<std::string> all_problems() const;
};

// nullopt when the period is unknown: no --from/--to and a log without a dated entry.
std::optional<TestReport> make_test_report(const TestLog& log, const TestReportOptions& options, std::string site);

// "Channel 2" or "IP 10.1.2.3" written any way an operator types it ("channel 2", "IP  10.1.2.3");
// nullopt for anything else.
std::optional<std::string> source_name(std::string_view text);
// Channels by number, then addresses by their numbers.
bool source_before(const std::string& a, const std::string& b);

// Minutes with one decimal, without a trailing ".0" ("1.5", "75").
std::string minutes_text(double minutes);
// A delay in minutes rounded to a tenth.
double delay_minutes(long long seconds);

}  // namespace ondrel
