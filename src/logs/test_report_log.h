// Reading the EAS messages out of a site's log file for the test-compliance report.
//
// The log file holds entries between separator lines (80 asterisks), each beginning with a headline
// that starts with the entry's stamp, "MM/DD/YY hh:mm:ss ZONE", in the unit's local time. New and old
// firmware write the EAS messages alike:
//   "<stamp> Receive Log: EAS Message Received from Channel: N"
//   "<stamp> Receive Log: EAS Message Received from IP Address A, Channel N"
//   "<stamp> Transmit Log: ..."
// followed by "EAS Header: ZCZC-...". Download headers, closing markers, the lines left for unreadable
// records and the other kinds of entry are passed over. The same entry stored twice (a log downloaded
// twice into the file) counts once; the order of the entries in the file does not matter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

struct LogStamp {
    long day = 0;             // the unit's local date, days from 1970-01-01
    int seconds = 0;          // the unit's local time of day
    std::string text;         // "MM/DD/YY hh:mm:ss", as logged
    std::string zone;         // as logged ("EST")
    long long instant = 0;    // seconds from 1970-01-01 UTC when the zone is known, else the local time
    long long local() const { return static_cast<long long>(day) * 86400 + seconds; }
};

// "MM/DD/YY hh:mm:ss ZONE" at the start of a headline (years 2000-2099); nullopt when it is not one.
// rest receives the headline after the stamp and its space.
std::optional<LogStamp> parse_log_stamp(std::string_view headline, std::string_view* rest = nullptr);
// The offset from UTC in seconds of the North American and universal zone names a unit logs.
std::optional<int> zone_offset_seconds(std::string_view zone);

struct EasLogEntry {
    LogStamp stamp;
    bool transmitted = false;
    std::string source;  // received: "Channel 2" or "IP 10.1.2.3"; transmitted: empty
    std::string header;  // "ZCZC-..."
    std::string event;   // the header's event code, "RWT"
};

struct TestLog {
    std::vector<EasLogEntry> eas;  // each entry once, ordered by time
    // The first and last local day of any dated entry; none in a log without one.
    std::optional<long> first_day, last_day;
};

TestLog read_test_log(std::string_view log_text);

// The event code of a header ("ZCZC-ORG-EEE-..."); empty when it has none.
std::string_view eas_event_code(std::string_view header);
// The header without its station identification (the last field): two headers of one message sent
// by different stations give the same key.
std::string_view eas_relay_key(std::string_view header);

}  // namespace ondrel
