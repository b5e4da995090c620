/*
 * Parses a site's log text into a TestLog. read_test_log splits the text at separator lines and
 * reads each block's headline stamp through parse_stamp with a StampCache. It keeps only received
 * and transmitted EAS messages that carry a ZCZC header, then sorts them and drops repeats.
 * eas_event_code and eas_relay_key slice headers for the report, and both return views into the
 * header they are given.
 */
#include "logs/test_report_log.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "logs/test_report_calendar.h"

namespace ondrel {
namespace {

constexpr std::string_view kReceivedFromChannel = "Receive Log: EAS Message Received from Channel: ";
constexpr std::string_view kReceivedFromIp = "Receive Log: EAS Message Received from IP Address ";
constexpr std::string_view kTransmitted = "Transmit Log: ";
constexpr std::string_view kHeaderLine = "EAS Header: ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The caller must already have checked that at + 1 lies within s.
std::optional<int> two_digits(std::string_view s, std::size_t at) {
    if (!is_digit(s[at]) || !is_digit(s[at + 1])) return std::nullopt;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Tabs count as blanks at both ends, and a trailing carriage return is dropped as well, for logs
// with CRLF line ends.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The source named by a received headline's tail, or nullopt when the headline is no received message.
std::optional<std::string> received_source(std::string_view rest) {
    if (rest.substr(0, kReceivedFromChannel.size()) == kReceivedFromChannel) {
        std::string_view n = trim(rest.substr(kReceivedFromChannel.size()));
        // Only digits may follow the channel colon. They are kept as written, so leading zeros
        // stay.
        if (n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        return "Channel " + std::string(n);
    }
    if (rest.substr(0, kReceivedFromIp.size()) == kReceivedFromIp) {
        std::string_view a = rest.substr(kReceivedFromIp.size());
        // The address is taken up to the first comma, which comes before the channel part; its
        // form is not checked here.
        a = trim(a.substr(0, a.find(',')));
        if (a.empty()) return std::nullopt;
        return "IP " + std::string(a);
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> zone_offset_seconds(std::string_view zone) {
    struct Zone {
        std::string_view name;
        int hours;
    };
    // Offsets are whole hours only. Names match case-sensitively, which is why two spellings of
    // one zone are listed. An unknown name gives nullopt, and parse_stamp then leaves instant at
    // the local time.
    static constexpr Zone kZones[] = {
        {"UTC", 0},   {"GMT", 0},   {"Z", 0},      {"AST", -4},   {"ADT", -3},  {"EST", -5},  {"EDT", -4},
        {"CST", -6},  {"CDT", -5},  {"MST", -7},   {"MDT", -6},   {"PST", -8},  {"PDT", -7},  {"AKST", -9},
        {"AKDT", -8}, {"HST", -10}, {"HDT", -9},   {"SST", -11},  {"CHST", 10}, {"ChST", 10},
    };
    for (const Zone& z : kZones)
        if (z.name == zone) return z.hours * 3600;
    return std::nullopt;
}

namespace {

// Entries come in runs of the same day and zone: their day number and offset are worked out once.
struct StampCache {
    // These are views into the log text, so a cache holds only while that text lives;
    // read_test_log keeps one for the length of a single call.
    std::string_view date;  // "MM/DD/YY"
    long day = 0;
    std::string_view zone;
    std::optional<int> offset;
};

std::optional<LogStamp> parse_stamp(std::string_view h, std::string_view* rest, StampCache* cache) {
    // "MM/DD/YY hh:mm:ss" then a space and the zone.
    if (h.size() < 19 || h[2] != '/' || h[5] != '/' || h[8] != ' ' || h[11] != ':' || h[14] != ':' || h[17] != ' ')
        return std::nullopt;
    // The length and separator tests above keep every two_digits read within h. A length of 19
    // leaves room for at least one zone character.
    auto hh = two_digits(h, 9), mi = two_digits(h, 12), ss = two_digits(h, 15);
    if (!hh || !mi || !ss || *hh > 23 || *mi > 59 || *ss > 59) return std::nullopt;
    long day = 0;
    // The cached day is reused only when all 8 date characters match exactly; an empty cached date
    // means nothing is cached yet.
    if (cache && !cache->date.empty() && h.substr(0, 8) == cache->date) {
        day = cache->day;
    } else {
        auto mo = two_digits(h, 0), d = two_digits(h, 3), y = two_digits(h, 6);
        if (!mo || !d || !y || *mo < 1 || *mo > 12 || *d < 1) return std::nullopt;
        // Two-digit years are read as 2000 to 2099.
        day = days_from_civil(2000 + *y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d));
        // An impossible day overflows into the next month: 02/30 gives March 2, and its day 2
        // differs from 30.
        if (civil_from_days(day).day != static_cast<unsigned>(*d)) return std::nullopt;  // 02/30
        if (cache) {
            cache->date = h.substr(0, 8);
            cache->day = day;
        }
    }
    std::string_view after = h.substr(18);
    // The zone ends at the next space or at the end of the headline.
    const std::size_t zone_end = std::min(after.find(' '), after.size());
    const std::string_view zone = after.substr(0, zone_end);
    if (zone.empty() || zone.size() > 5) return std::nullopt;
    for (char c : zone)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    LogStamp s;
    s.day = day;
    s.seconds = *hh * 3600 + *mi * 60 + *ss;
    s.text = std::string(h.substr(0, 17));
    s.zone = std::string(zone);
    std::optional<int> offset;
    // An empty cached zone never matches, since empty zones are rejected above, so the first stamp
    // always looks its zone up. An unknown zone is cached as nullopt too.
    if (cache && zone == cache->zone) {
        offset = cache->offset;
    } else {
        offset = zone_offset_seconds(zone);
        if (cache) {
            cache->zone = zone;
            cache->offset = offset;
        }
    }
    // Subtracting the offset turns local time into UTC: 12:00:00 EST, with an offset of -18000,
    // gives 17:00:00 UTC.
    s.instant = s.local() - offset.value_or(0);
    // rest is empty when nothing follows the zone.
    if (rest) *rest = zone_end < after.size() ? after.substr(zone_end + 1) : std::string_view{};
    return s;
}

}  // namespace

std::optional<LogStamp> parse_log_stamp(std::string_view h, std::string_view* rest) {
    return parse_stamp(h, rest, nullptr);
}

std::string_view eas_event_code(std::string_view header) {
    const std::size_t at = header.find("ZCZC-");
    // "ZCZC-ORG-EEE-" is 13 characters long. The dash after the originator sits 8 characters past
    // the start of "ZCZC-", and the event code is the 3 characters after that dash.
    if (at == std::string_view::npos || header.size() < at + 13 || header[at + 8] != '-') return {};
    return header.substr(at + 9, 3);
}

std::string_view eas_relay_key(std::string_view header) {
    // "...+TTTT-JJJHHMM-" ends the fields every station sends alike; the station's own follows.
    const std::size_t plus = header.rfind('+');
    if (plus != std::string_view::npos && header.size() >= plus + 14 && header[plus + 5] == '-' &&
        header[plus + 13] == '-')
        return header.substr(0, plus + 14);
    // A header without that form: everything up to the dash in front of its last field.
    std::string_view h = header;
    while (!h.empty() && (h.back() == '-' || h.back() == ' ')) h.remove_suffix(1);
    // Trailing dashes and blanks were dropped first, so the last field is found even after a
    // closing dash. With no dash left, the whole header is the key.
    const std::size_t dash = h.rfind('-');
    return dash == std::string_view::npos ? header : header.substr(0, dash + 1);
}

namespace {

constexpr std::string_view kStars = "********************************************************************************";
static_assert(kStars.size() == 80);

// Where the separator line at or after pos begins (a line of exactly 80 asterisks), or npos.
std::size_t next_separator(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        // memchr jumps to the next asterisk instead of testing every character.
        const void* star = std::memchr(text.data() + pos, '*', text.size() - pos);
        if (!star) return std::string_view::npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(star) - text.data());
        const std::size_t end = at + kStars.size();
        // A separator starts a line, holds exactly 80 asterisks and then ends the line or the
        // text. A line of 81 asterisks, or one with text after them, is not a separator.
        if ((at == 0 || text[at - 1] == '\n') && text.compare(at, kStars.size(), kStars) == 0 &&
            (end == text.size() || text[end] == '\r' || text[end] == '\n'))
            return at;
        // The rest of a run of asterisks is skipped, since none of them can start a line.
        pos = at + 1;
        while (pos < text.size() && text[pos] == '*') ++pos;
    }
    return std::string_view::npos;
}

// The line at the start of s, without its line end and trailing blanks.
std::string_view first_line(std::string_view s) {
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

auto entry_identity(const EasLogEntry& e) {
    // Time comes first, so sorting by this tuple puts entries in time order, and equal tuples mean
    // the same message stored twice. std::tie yields references to the fields, so nothing is
    // copied.
    return std::tie(e.stamp.instant, e.stamp.text, e.stamp.zone, e.transmitted, e.source, e.header);
}

}  // namespace

TestLog read_test_log(std::string_view text) {
    TestLog log;
    StampCache cache;
    // Text before the first separator is never read.
    std::size_t sep = next_separator(text, 0);
    while (sep != std::string_view::npos) {
        // The entry runs from the line after the separator to the next separator.
        const std::size_t begin = sep + kStars.size();
        const std::size_t next = next_separator(text, begin);
        std::string_view block = text.substr(begin, (next == std::string_view::npos ? text.size() : next) - begin);
        sep = next;

        while (!block.empty() && (block.front() == '\r' || block.front() == '\n')) block.remove_prefix(1);
        // Blank line ends after the separator were stripped first so that the headline is the
        // block's first line, and line_end is found after that.
        const std::size_t line_end = block.find('\n');
        std::string_view rest;
        std::optional<LogStamp> stamp = parse_stamp(first_line(block), &rest, &cache);
        // A block without a stamp, such as a download header, is dropped without widening the
        // period.
        if (!stamp) continue;
        // Every dated entry widens the log's range, not only EAS messages, so the default period
        // covers the whole log.
        if (!log.first_day || stamp->day < *log.first_day) log.first_day = stamp->day;
        if (!log.last_day || stamp->day > *log.last_day) log.last_day = stamp->day;

        std::optional<std::string> source = received_source(rest);
        // A headline that names a source is a reception; otherwise it must start with the transmit
        // prefix.
        const bool transmitted = !source && rest.substr(0, kTransmitted.size()) == kTransmitted;
        if (!source && !transmitted) continue;
        // Its "EAS Header:" line, written right after the headline (an End-Of-Message has none).
        std::string_view header;
        // The fast case: the header line directly follows the headline.
        if (line_end != std::string_view::npos && block.substr(line_end + 1, kHeaderLine.size()) == kHeaderLine)
            header = first_line(block.substr(line_end + 1 + kHeaderLine.size()));
        std::size_t at = 0;
        // Otherwise the first line anywhere in the block that begins with "EAS Header: " is used.
        // A match that is not at a line start is stepped over, and position 0 is the headline
        // itself.
        while (header.empty() && (at = block.find(kHeaderLine, at)) != std::string_view::npos) {
            if (at > 0 && block[at - 1] == '\n') {
                header = first_line(block.substr(at + kHeaderLine.size()));
                break;
            }
            at += kHeaderLine.size();
        }
        // Entries without a ZCZC header, such as an End-Of-Message or a reception with no header
        // line, are dropped.
        if (header.find("ZCZC-") == std::string_view::npos) continue;
        EasLogEntry e;
        e.stamp = std::move(*stamp);
        e.transmitted = transmitted;
        if (source) e.source = std::move(*source);
        e.header = std::string(header);
        e.event = std::string(eas_event_code(header));
        log.eas.push_back(std::move(e));
    }

    // In time order, and each entry once: the same entry stored twice (the log downloaded twice) is one
    // message, whatever else the copies carry.
    const auto before = [](const EasLogEntry& a, const EasLogEntry& b) { return entry_identity(a) < entry_identity(b); };
    // The sort is skipped when the file already holds its entries in order.
    if (!std::is_sorted(log.eas.begin(), log.eas.end(), before)) std::sort(log.eas.begin(), log.eas.end(), before);
    // std::unique removes only neighbouring copies, which is why the sort by the same identity
    // comes first.
    log.eas.erase(std::unique(log.eas.begin(), log.eas.end(),
                              [](const EasLogEntry& a, const EasLogEntry& b) { return entry_identity(a) == entry_identity(b); }),
                  log.eas.end());
    return log;
}

}  // namespace ondrel
