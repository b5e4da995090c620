// The test-compliance report over small log files written in the log download's text format.
// Expected weeks, months and problems are worked out by hand from the calendar (2026-09-07 is a
// Monday; 2026-W53 runs from 2026-12-28 to 2027-01-03).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "logs/log_record_decoder.h"
#include "logs/test_report.h"
#include "logs/test_report_calendar.h"
#include "logs/test_report_log.h"
#include "logs/test_report_writers.h"

namespace ondrel {
namespace {

// Every entry helper below starts with this separator, and reversed_entries splits the log on it.
const std::string kSep = "\r\n" + std::string(80, '*') + "\r\n";

// Builds a receive entry from a numbered channel; the expected reports name its source "Channel
// n". Stamps are "MM/DD/YY HH:MM:SS" and the zone is fixed at EST.
std::string rx(const std::string& stamp, int channel, const std::string& header) {
    return kSep + stamp + " EST Receive Log: EAS Message Received from Channel: " + std::to_string(channel) +
           "\r\nEAS Header: " + header + "\r\nEAS Translation: \r\nOriginator: \r\nEvent: \r\n"
           "Message Status: Auto Forward Message\r\n";
}
// Builds a network receive entry; the report names its source "IP" plus the address, so the
// channel number after the address is not part of the name (see NamedSources).
std::string rx_ip(const std::string& stamp, const std::string& ip, int channel, const std::string& header) {
    return kSep + stamp + " EST Receive Log: EAS Message Received from IP Address " + ip + ", Channel " +
           std::to_string(channel) + "\r\nEAS Header: " + header + "\r\nMessage Status: Auto Forward Message\r\n";
}
// The zone can be changed so that one log can mix daylight and standard time.
std::string tx(const std::string& stamp, const std::string& header, const std::string& zone = "EST") {
    return kSep + stamp + " " + zone + " Transmit Log: Retransmit EAS Message\r\nEAS Header: " + header +
           "\r\nMessage Status: Forwarding Message\r\n";
}
// An EOM entry has no header. In kCovered it falls between a receipt and its relay and is not
// taken as the relay.
std::string eom(const std::string& stamp) { return kSep + stamp + " EST Transmit Log: EOM Transmitted\r\n"; }
// Its title line carries a time, yet a log holding only this header has no dated entry and sets no
// report period (see DefaultPeriod...).
std::string download_header() {
    return kSep + "12/13/2026 9:00:00 AM Download Encoder/Decoder Log, 40 Records\r\n"
                  "Configuration Software Version 8.09\r\nEAS Encoder/Decoder Firmware Version 7.05\r\n";
}

const std::string kRwtIn = "ZCZC-WXR-RWT-013009+0015-2501600-KFFC/NWS-";
const std::string kRwtOut = "ZCZC-EAS-RWT-013009+0015-2501830-WMGC/TV -";
// The relayed RMT keeps the incoming text apart from the sender, and the cases show a relay
// matched to its receipt even when the senders differ (OneRelayForTwoSources). kOtherRmtOut
// differs in the field before the sender and is never taken as the relay.
const std::string kRmtIn = "ZCZC-PEP-RMT-013000-013009+0100-2591515-WSB/AM  -";
const std::string kRmtOut = "ZCZC-PEP-RMT-013000-013009+0100-2591515-WMGC/TV -";
const std::string kOtherRmtOut = "ZCZC-PEP-RMT-013000-013009+0100-2591600-WMGC/TV -";

// A week in which both channels delivered an RWT and the unit sent its own; day: "MM/DD/YY".
std::string full_week(const std::string& day) {
    // The two channels receive two minutes apart and the unit transmits later the same day. A week
    // holding this day counts one RWT sent and one from each channel.
    return rx(day + " 11:00:07", 1, kRwtIn) + rx(day + " 11:02:07", 2, kRwtIn) + tx(day + " 13:30:02", kRwtOut);
}

// Weeks as "NAME sent [source=n ...]", months as "NAME [received source -> relayed delay ...]".
std::vector<std::string> weeks_of(const TestReport& r) {
    std::vector<std::string> v;
    for (const auto& w : r.weeks) {
        std::string s = iso_week_name(w.week) + " " + date_text(w.start) + " " + std::to_string(w.rwt_transmitted);
        for (const auto& [src, n] : w.rwt_received) s += " " + src + "=" + std::to_string(n);
        v.push_back(s);
    }
    return v;
}
// The delay is printed through delay_minutes and minutes_text. For example, 91 s gives "1.5", 70 s
// gives "1.2" and 3660 s gives "61". For 3601 s this column shows "60", while the matching problem
// text reads "60.1".
std::vector<std::string> months_of(const TestReport& r) {
    std::vector<std::string> v;
    for (const auto& m : r.months) {
        std::string s = month_name(m.year, m.month);
        for (const auto& x : m.rmt) {
            s += " [" + x.received.text + " " + x.source + " -> ";
            s += x.relayed ? x.relayed->text + " " + minutes_text(delay_minutes(x.delay_seconds)) : std::string("none");
            s += "]";
        }
        v.push_back(s);
    }
    return v;
}

// An empty options value lets the report take its period from the log. Problems are compared in
// order against all_problems(), and every expected list puts week problems before month problems.
struct Case {
    const char* name;
    std::string log;
    TestReportOptions options;
    std::vector<std::string> weeks, months, problems;
};

// Builds options from two "YYYY-MM-DD" dates and an optional list of source names. Named sources
// are listed every week, even when never heard.
TestReportOptions period(const char* from, const char* to, std::vector<std::string> sources = {}) {
    return {parse_date_text(from), parse_date_text(to), std::move(sources)};
}

// Two covered weeks in September with an RMT relayed in 91 seconds.
const std::string kCovered = full_week("09/09/26") + rx("09/16/26 10:15:09", 1, kRmtIn) + eom("09/16/26 10:16:02") +
                             tx("09/16/26 10:16:40", kRmtOut) + full_week("09/17/26");
// Receipt at 10:15:09 and relay at 10:16:40 are 91 s apart, which prints as 1.5 minutes. The EOM
// at 10:16:02 between them is not taken as the relay.
const std::vector<std::string> kCoveredWeeks = {"2026-W37 2026-09-07 1 Channel 1=1 Channel 2=1",
                                                "2026-W38 2026-09-14 1 Channel 1=1 Channel 2=1"};
const std::vector<std::string> kCoveredMonths = {"2026-09 [09/16/26 10:15:09 Channel 1 -> 09/16/26 10:16:40 1.5]"};

// Cuts the log at each separator and joins the pieces in reverse order. Text before the first
// separator is dropped, but every entry built here starts with one, so nothing is lost.
std::string reversed_entries(const std::string& log) {
    std::vector<std::string> entries;
    for (std::size_t at = 0; (at = log.find(kSep, at)) != std::string::npos;) {
        std::size_t next = log.find(kSep, at + kSep.size());
        entries.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? log.size() : next;
    }
    std::reverse(entries.begin(), entries.end());
    std::string s;
    for (const auto& e : entries) s += e;
    return s;
}

// EntriesOutOfOrder and DownloadedTwice must give exactly Covered's result. The report therefore
// does not rely on the order of entries, and counts an entry that appears twice (after a second
// download header, with a closing marker at the end) only once.
std::vector<Case> cases() {
    // A Channel 1 RMT receipt shared by several cases; each case's delay is set by the transmit
    // entry that follows it.
    const std::string rmt_sept = rx("09/16/26 10:15:09", 1, kRmtIn);
    // A week with no entries still appears, with zero counts and three problems (MissedWeek).
    // Delays above 60 minutes are problems, while 59 minutes is not. In RelayAcrossTheClockChange,
    // 01:25 EST is 02:25 EDT, so the relay comes 35 minutes after the 01:50 EDT receipt. In
    // MonthWithoutRmt the receipt is written after a later week's entries, yet the weeks start at
    // its week, so the period does not follow file order.
    return {
        {"Covered", kCovered, {}, kCoveredWeeks, kCoveredMonths, {}},
        {"EntriesOutOfOrder", reversed_entries(kCovered), {}, kCoveredWeeks, kCoveredMonths, {}},
        {"DownloadedTwice", download_header() + kCovered + download_header() + kCovered + "\r\n<<LAST LOG = 0028, 2A3B4C5D>>",
         {}, kCoveredWeeks, kCoveredMonths, {}},
        {"MissedWeek", full_week("09/09/26") + rmt_sept + tx("09/16/26 10:16:40", kRmtOut) + full_week("09/23/26"), {},
         {"2026-W37 2026-09-07 1 Channel 1=1 Channel 2=1", "2026-W38 2026-09-14 0 Channel 1=0 Channel 2=0",
          "2026-W39 2026-09-21 1 Channel 1=1 Channel 2=1"},
         kCoveredMonths,
         {"2026-W38: no RWT transmitted", "2026-W38: no RWT received from Channel 1",
          "2026-W38: no RWT received from Channel 2"}},
        {"MissingSourceAndNoTransmittedTest",
         full_week("09/09/26") + rx("09/16/26 10:15:09", 1, kRmtIn) + tx("09/16/26 10:16:40", kRmtOut) +
             rx("09/17/26 11:00:07", 1, kRwtIn) + tx("09/17/26 13:30:02", kRwtOut) + full_week("09/23/26") +
             rx("09/30/26 11:00:07", 1, kRwtIn) + rx("09/30/26 11:02:07", 2, kRwtIn),
         {},
         {"2026-W37 2026-09-07 1 Channel 1=1 Channel 2=1", "2026-W38 2026-09-14 1 Channel 1=1 Channel 2=0",
          "2026-W39 2026-09-21 1 Channel 1=1 Channel 2=1", "2026-W40 2026-09-28 0 Channel 1=1 Channel 2=1"},
         kCoveredMonths,
         {"2026-W38: no RWT received from Channel 2", "2026-W40: no RWT transmitted"}},
        {"RelayAt59Minutes", full_week("09/16/26") + rmt_sept + tx("09/16/26 11:14:09", kRmtOut), {},
         {"2026-W38 2026-09-14 1 Channel 1=1 Channel 2=1"},
         {"2026-09 [09/16/26 10:15:09 Channel 1 -> 09/16/26 11:14:09 59]"}, {}},
        {"RelayAt61Minutes", full_week("09/16/26") + rmt_sept + tx("09/16/26 11:16:09", kRmtOut), {},
         {"2026-W38 2026-09-14 1 Channel 1=1 Channel 2=1"},
         {"2026-09 [09/16/26 10:15:09 Channel 1 -> 09/16/26 11:16:09 61]"},
         {"2026-09: RMT received 09/16/26 10:15:09 from Channel 1 relayed after 61 minutes"}},
        {"RelayOneSecondOverTheHour", full_week("09/16/26") + rmt_sept + tx("09/16/26 11:15:10", kRmtOut), {},
         {"2026-W38 2026-09-14 1 Channel 1=1 Channel 2=1"},
         {"2026-09 [09/16/26 10:15:09 Channel 1 -> 09/16/26 11:15:10 60]"},
         {"2026-09: RMT received 09/16/26 10:15:09 from Channel 1 relayed after 60.1 minutes"}},
        // Sent before the receipt, and another message: neither is its relay.
        {"Unrelayed",
         full_week("09/16/26") + tx("09/16/26 10:00:00", kRmtOut) + rmt_sept + tx("09/16/26 10:20:00", kOtherRmtOut), {},
         {"2026-W38 2026-09-14 1 Channel 1=1 Channel 2=1"}, {"2026-09 [09/16/26 10:15:09 Channel 1 -> none]"},
         {"2026-09: RMT received 09/16/26 10:15:09 from Channel 1 not relayed"}},
        // Both channels deliver the same RMT; one relay answers both.
        {"OneRelayForTwoSources",
         full_week("09/16/26") + rmt_sept + rx("09/16/26 10:15:30", 2, "ZCZC-PEP-RMT-013000-013009+0100-2591515-WXYZ/FM -") +
             tx("09/16/26 10:16:40", kRmtOut),
         {}, {"2026-W38 2026-09-14 1 Channel 1=1 Channel 2=1"},
         {"2026-09 [09/16/26 10:15:09 Channel 1 -> 09/16/26 10:16:40 1.5] [09/16/26 10:15:30 Channel 2 -> 09/16/26 10:16:40 1.2]"},
         {}},
        // The relay crosses the change from daylight to standard time: 35 minutes, not a relay before receipt.
        {"RelayAcrossTheClockChange",
         full_week("11/04/26") + kSep + "11/01/26 01:50:00 EDT Receive Log: EAS Message Received from Channel: 1\r\n"
             "EAS Header: " + kRmtIn + "\r\n" + tx("11/01/26 01:25:00", kRmtOut, "EST"),
         period("2026-11-01", "2026-11-07"),
         {"2026-W44 2026-10-26 0 Channel 1=0 Channel 2=0", "2026-W45 2026-11-02 1 Channel 1=1 Channel 2=1"},
         {"2026-11 [11/01/26 01:50:00 Channel 1 -> 11/01/26 01:25:00 35]"},
         {"2026-W44: no RWT transmitted", "2026-W44: no RWT received from Channel 1",
          "2026-W44: no RWT received from Channel 2"}},
        {"MonthWithoutRmt", full_week("09/30/26") + rmt_sept + tx("09/16/26 10:16:40", kRmtOut) + full_week("10/07/26"),
         {},
         {"2026-W38 2026-09-14 0 Channel 1=0 Channel 2=0", "2026-W39 2026-09-21 0 Channel 1=0 Channel 2=0",
          "2026-W40 2026-09-28 1 Channel 1=1 Channel 2=1", "2026-W41 2026-10-05 1 Channel 1=1 Channel 2=1"},
         {kCoveredMonths[0], "2026-10"},
         {"2026-W38: no RWT transmitted", "2026-W38: no RWT received from Channel 1",
          "2026-W38: no RWT received from Channel 2", "2026-W39: no RWT transmitted",
          "2026-W39: no RWT received from Channel 1", "2026-W39: no RWT received from Channel 2",
          "2026-10: no RMT received"}},
        // Week 40 runs from Monday 09/28 to Sunday 10/04: tests on either side of the month's end count
        // in it; the RMTs count in their own months.
        {"WeekCrossingTheMonthsEnd",
         rx("09/29/26 11:00:07", 1, kRwtIn) + rx("10/02/26 11:00:07", 2, kRwtIn) + tx("10/04/26 23:59:59", kRwtOut) +
             rx("09/30/26 10:00:00", 1, kRmtIn) + tx("09/30/26 10:05:00", kRmtOut) +
             rx("10/01/26 10:00:00", 2, "ZCZC-PEP-RMT-013000+0100-2741400-WSB/AM  -") +
             tx("10/01/26 10:01:00", "ZCZC-PEP-RMT-013000+0100-2741400-WMGC/TV -"),
         {},
         {"2026-W40 2026-09-28 1 Channel 1=1 Channel 2=1"},
         {"2026-09 [09/30/26 10:00:00 Channel 1 -> 09/30/26 10:05:00 5]",
          "2026-10 [10/01/26 10:00:00 Channel 2 -> 10/01/26 10:01:00 1]"},
         {}},
        // 2027-01-02 lies in 2026-W53; 2027-W01 starts on 01/04.
        {"YearsLastIsoWeek", full_week("12/30/26") + full_week("01/02/27") + full_week("01/05/27"),
         period("2026-12-28", "2027-01-10"),
         {"2026-W53 2026-12-28 2 Channel 1=2 Channel 2=2", "2027-W01 2027-01-04 1 Channel 1=1 Channel 2=1"},
         {"2026-12", "2027-01"},
         {"2026-12: no RMT received", "2027-01: no RMT received"}},
        // Sources by address; a named source never heard is missing every week; a source not named
        // still shows its count.
        {"NamedSources",
         rx_ip("09/16/26 11:00:07", "10.0.0.5", 3, kRwtIn) + rx("09/16/26 11:01:07", 4, kRwtIn) +
             tx("09/16/26 13:30:02", kRwtOut),
         period("2026-09-14", "2026-09-20", {"IP 10.0.0.5", "Channel 1"}),
         {"2026-W38 2026-09-14 1 IP 10.0.0.5=1 Channel 1=0 Channel 4=1"},
         {"2026-09"},
         {"2026-W38: no RWT received from Channel 1", "2026-09: no RMT received"}},
    };
}

// Fixture with no state; each Case runs through WeeksMonthsAndProblems.
class TestReportCases : public ::testing::TestWithParam<Case> {};

TEST_P(TestReportCases, WeeksMonthsAndProblems) {
    const Case& c = GetParam();
    // read_test_log parses the text into entries, and make_test_report returns an empty result
    // when it has no period. The site name only shows in the writers' output.
    auto r = make_test_report(read_test_log(c.log), c.options, "Alpha");
    ASSERT_TRUE(r);
    EXPECT_EQ(weeks_of(*r), c.weeks);
    EXPECT_EQ(months_of(*r), c.months);
    // all_problems prefixes each problem with its week or month name; the JSON's per-week and
    // per-month lists leave that prefix out.
    EXPECT_EQ(r->all_problems(), c.problems);
}

INSTANTIATE_TEST_SUITE_P(Logs, TestReportCases, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a period, any dated entry counts, including the boot and telephone entries. Here they
// set both ends, which gives four weeks and two months.
TEST(TestReport, DefaultPeriodIsTheLogsFirstToLastDayOfAnyEntry) {
    const std::string log = kSep + "09/08/26 06:00:12 EST Boot-Up Salvect.\r\n" + full_week("09/16/26") +
                            kSep + "10/01/26 08:47:10 EST Telephone Access Session has been Initiated\r\n";
    auto r = make_test_report(read_test_log(log), {}, "Alpha");
    ASSERT_TRUE(r);
    EXPECT_EQ(date_text(r->from), "2026-09-08");
    EXPECT_EQ(date_text(r->to), "2026-10-01");
    EXPECT_EQ(r->weeks.size(), 4u);
    EXPECT_EQ(r->months.size(), 2u);
    // No dated entry and no period: nothing to report.
    EXPECT_FALSE(make_test_report(read_test_log(download_header()), {}, "Alpha"));
    EXPECT_TRUE(make_test_report(read_test_log(""), period("2026-09-01", "2026-09-01"), "Alpha"));
}

// The old firmware's entries come from the coded records, through the log's own decoding.
TEST(TestReport, ReadsTheEntriesOfCodedRecords) {
    // The leading space before the time matches what coded_log_download_header writes.
    std::string log = kSep + " 12/13/26 09:00:00 Download Encoder/Decoder Log, 3 Records\r\n";
    for (const char* coded : {
             "03/18/26 10:15:09EST 0000000000010003/18/26 10:15:0003/18/26 11:15:00ZCZC-PEP-RMT-013000-013009+0100-0771515-WSB/AM  -",
             "03/18/26 10:16:40EST 00000000000B0103/18/26 10:15:0003/18/26 11:15:00ZCZC-PEP-RMT-013000-013009+0100-0771515-WSB/AM  -",
             "03/18/26 10:17:35EST 0100000A01",
         }) {
        // Each coded record is turned into the text entry form and appended, so read_test_log
        // reads them like any other entry. Only two of the three entries are EAS entries, and
        // their relay comes 91 s after the receipt.
        auto text = decode_log_record(coded);
        ASSERT_TRUE(text) << coded;
        log += *text;
    }
    const TestLog t = read_test_log(log);
    ASSERT_EQ(t.eas.size(), 2u);
    EXPECT_EQ(t.eas[0].source, "Channel 1");
    EXPECT_EQ(t.eas[0].event, "RMT");
    EXPECT_TRUE(t.eas[1].transmitted);
    auto r = make_test_report(t, {}, "Alpha");
    ASSERT_TRUE(r);
    EXPECT_EQ(months_of(*r), std::vector<std::string>{"2026-03 [03/18/26 10:15:09 Channel 1 -> 03/18/26 10:16:40 1.5]"});
}

// The rows cover a week's Monday and Sunday, days early in a year that belong to week 53 or week 1
// of the neighbouring year, and a leap day. parse_date_text accepts only a real calendar date
// written "YYYY-MM-DD" with two-digit month and day and nothing after it.
TEST(TestReportCalendar, IsoWeeksAndDates) {
    struct {
        const char* date;
        const char* week;
        const char* monday;
    } const table[] = {
        {"2026-09-07", "2026-W37", "2026-09-07"}, {"2026-09-13", "2026-W37", "2026-09-07"},
        {"2027-01-03", "2026-W53", "2026-12-28"}, {"2027-01-04", "2027-W01", "2027-01-04"},
        {"2024-12-30", "2025-W01", "2024-12-30"}, {"2021-01-03", "2020-W53", "2020-12-28"},
        {"2024-02-29", "2024-W09", "2024-02-26"},
    };
    for (const auto& row : table) {
        auto day = parse_date_text(row.date);
        ASSERT_TRUE(day) << row.date;
        EXPECT_EQ(iso_week_name(iso_week(*day)), row.week) << row.date;
        EXPECT_EQ(date_text(week_monday(*day)), row.monday) << row.date;
    }
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "26-10-01", "2026-10-01x", ""})
        EXPECT_FALSE(parse_date_text(bad)) << bad;
}

// Spaces are trimmed, "channel" is matched in either case with an optional colon, and leading
// zeros are dropped from the number. An IP source needs the "IP" word and four non-empty dotted
// parts.
TEST(TestReport, SourceNamesAsTyped) {
    EXPECT_EQ(source_name(" channel 2 "), "Channel 2");
    EXPECT_EQ(source_name("Channel: 02"), "Channel 2");
    EXPECT_EQ(source_name("IP 10.0.0.5"), "IP 10.0.0.5");
    for (const char* bad : {"Chan 2", "Channel", "Channel x", "IP 10.0.5", "IP 10..0.5", "10.0.0.5"})
        EXPECT_FALSE(source_name(bad)) << bad;
}

// The JSON and text forms of one small report, written out by hand.
TEST(TestReportWriters, JsonAndText) {
    // The relay comes 4500 s after receipt, 75 minutes, which is a month problem. A period that
    // ends on the first of the next month pulls in 2026-W40 and an October month with no RMT.
    const std::string log = full_week("09/16/26") + rx("09/16/26 10:15:09", 1, kRmtIn) + tx("09/16/26 11:30:09", kRmtOut);
    auto r = make_test_report(read_test_log(log), period("2026-09-14", "2026-10-01"), "Alpha");
    ASSERT_TRUE(r);
    // Times become ISO date-time text and the delay keeps one decimal (75.0). The summary counts
    // the weeks and months that have at least one problem.
    EXPECT_EQ(test_report_json(*r), R"({
  "site": "Alpha",
  "from": "2026-09-14",
  "to": "2026-10-01",
  "weeks": [
    {
      "week": "2026-W38",
      "start": "2026-09-14",
      "rwt_transmitted": 1,
      "rwt_received": {
        "Channel 1": 1,
        "Channel 2": 1
      },
      "problems": []
    },
    {
      "week": "2026-W39",
      "start": "2026-09-21",
      "rwt_transmitted": 0,
      "rwt_received": {
        "Channel 1": 0,
        "Channel 2": 0
      },
      "problems": [
        "no RWT transmitted",
        "no RWT received from Channel 1",
        "no RWT received from Channel 2"
      ]
    },
    {
      "week": "2026-W40",
      "start": "2026-09-28",
      "rwt_transmitted": 0,
      "rwt_received": {
        "Channel 1": 0,
        "Channel 2": 0
      },
      "problems": [
        "no RWT transmitted",
        "no RWT received from Channel 1",
        "no RWT received from Channel 2"
      ]
    }
  ],
  "months": [
    {
      "month": "2026-09",
      "rmt": [
        {
          "received": "2026-09-16T10:15:09",
          "source": "Channel 1",
          "relayed": "2026-09-16T11:30:09",
          "delay_minutes": 75.0
        }
      ],
      "problems": [
        "RMT received 09/16/26 10:15:09 from Channel 1 relayed after 75 minutes"
      ]
    },
    {
      "month": "2026-10",
      "rmt": [],
      "problems": [
        "no RMT received"
      ]
    }
  ],
  "summary": {
    "weeks": 3,
    "weeks_with_problems": 2,
    "months": 2,
    "months_with_problems": 2
  }
}
)");
    // Counts are right-aligned under their headings. A week shows "-" when it has no problems and
    // its problem count otherwise, and a month without RMT shows "none". The full list uses
    // all_problems' prefixes, and lines end in LF.
    EXPECT_EQ(test_report_text(*r),
              "Test report: Alpha\n"
              "Period: 2026-09-14 to 2026-10-01\n"
              "Monitored sources: Channel 1, Channel 2\n"
              "\n"
              "Week      Starts      RWT sent  Channel 1  Channel 2  Problems\n"
              "2026-W38  2026-09-14         1          1          1  -\n"
              "2026-W39  2026-09-21         0          0          0  3\n"
              "2026-W40  2026-09-28         0          0          0  3\n"
              "\n"
              "Month    RMT received       From             Relayed            Delay (min)\n"
              "2026-09  09/16/26 10:15:09  Channel 1        09/16/26 11:30:09           75\n"
              "2026-10  none\n"
              "\n"
              "Problems:\n"
              "  2026-W39: no RWT transmitted\n"
              "  2026-W39: no RWT received from Channel 1\n"
              "  2026-W39: no RWT received from Channel 2\n"
              "  2026-W40: no RWT transmitted\n"
              "  2026-W40: no RWT received from Channel 1\n"
              "  2026-W40: no RWT received from Channel 2\n"
              "  2026-09: RMT received 09/16/26 10:15:09 from Channel 1 relayed after 75 minutes\n"
              "  2026-10: no RMT received\n"
              "\n"
              "3 weeks, 2 with problems; 2 months, 2 with problems\n");
    // The CSV takes a list of reports and writes one row per week and per month, with the site
    // first. Week rows leave the RMT columns empty and month rows the RWT columns; a month's start
    // is its first day. Problems are joined with "; " and lines end in CRLF.
    EXPECT_EQ(test_report_csv({*r}),
              "site,kind,name,start,rwt_transmitted,rwt_received Channel 1,rwt_received Channel 2,rmt_received,"
              "rmt_relayed,rmt_relayed_late,problems\r\n"
              "Alpha,week,2026-W38,2026-09-14,1,1,1,,,,\r\n"
              "Alpha,week,2026-W39,2026-09-21,0,0,0,,,,no RWT transmitted; no RWT received from Channel 1; no RWT "
              "received from Channel 2\r\n"
              "Alpha,week,2026-W40,2026-09-28,0,0,0,,,,no RWT transmitted; no RWT received from Channel 1; no RWT "
              "received from Channel 2\r\n"
              "Alpha,month,2026-09,2026-09-01,,,,1,1,1,RMT received 09/16/26 10:15:09 from Channel 1 relayed after 75 "
              "minutes\r\n"
              "Alpha,month,2026-10,2026-10-01,,,,0,0,0,no RMT received\r\n");
}

}  // namespace
}  // namespace ondrel
