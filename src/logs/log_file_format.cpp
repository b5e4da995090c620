/*
 * Produces and reads back the text a log download stores, and packs and unpacks the byte layouts
 * of the log requests and replies. A download writes a header and then each record behind its own
 * separator, and ends with a closing marker. The next download takes its resume time stamp from
 * that marker (resume_time_stamp). When no marker ends the file, it uses last_stored_record and
 * holds_record instead, and closing_marker_cut removes the old marker before a new header is
 * appended. The request builders and reply parsers read and write big-endian fields at fixed
 * offsets.
 */
#include "logs/log_file_format.h"

#include <algorithm>
#include <cctype>

#include "config/ip_text.h"

namespace ondrel {
namespace {

constexpr std::string_view kSeparator =
    "\r\n********************************************************************************\r\n";
static_assert(kSeparator.size() == 84);

constexpr std::string_view kUnreadablePrefix = "Log record ";
constexpr std::string_view kUnreadableTail = " could not be read from the Encoder/Decoder";

std::string_view site_or_default(std::string_view site_name) {
    return site_name.empty() ? kNoSiteLogName : site_name;
}

// At most 8 digits, so the value always fits in 32 bits; an empty or non-hex string gives nullopt.
std::optional<std::uint32_t> hex_digits(std::string_view s) {
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

}  // namespace

std::string log_file_name(std::string_view site_name) { return std::string(site_or_default(site_name)) + ".log"; }

std::string receive_log_file_name(std::string_view site_name) {
    return std::string(site_or_default(site_name)) + "_com" + ".log";
}

std::optional<LogFilter> log_filter(LogFilterKind kind) {
    switch (kind) {
        case LogFilterKind::All: return std::nullopt;
        // Both ends of each type range are inclusive in LogFilter::matches.
        case LogFilterKind::AllAlertActivity: return LogFilter{60, 69, "All Alert Activity Information"};
        case LogFilterKind::AlertRxTx: return LogFilter{64, 69, "Receive and Transmit Alert Information Only"};
        case LogFilterKind::AlertStatus: return LogFilter{60, 62, "Alert Playback Status Information Only"};
        case LogFilterKind::SystemStatus: return LogFilter{51, 57, "System Activity Information Only"};
    }
    return std::nullopt;
}

LogFilterKind log_filter_kind(int item_index) {
    if (item_index < 0 || item_index >= static_cast<int>(kLogFilterItems.size())) return LogFilterKind::All;
    // Valid indexes map to the enum directly, since kLogFilterItems lists the kinds in enum order.
    return static_cast<LogFilterKind>(item_index);
}

std::string_view log_separator() { return kSeparator; }

std::string log_version_text(std::uint32_t packed_version) {
    // For example, 0x6005F gives "6.95" and 0x60005 gives "6.05".
    return decimal_text(packed_version >> 16) + "." + decimal_text(packed_version & 0xFFFF, 2);
}

std::string log_download_header(const LogHeaderInfo& info) {
    std::string s(kSeparator);
    s += info.local_time;
    s += " Download Encoder/Decoder Log";
    // A filtered download shows the filter's description on its own line instead of ", N Records".
    if (info.filter) {
        s += "\r\n";
        s += info.filter->description;
        s += "\r\n";
    } else {
        s += ", " + decimal_text(info.record_count) + " Records" + "\r\n";
    }
    s += "Configuration Software Version ";
    s += kConfigurationSoftwareVersion;
    s += "\r\n";
    s += "EAS Encoder/Decoder Firmware Version " + log_version_text(info.firmware_version) + "\r\n";
    if (info.network_card_version)
        s += "Torvel Firmware Version " + log_version_text(*info.network_card_version) + "\r\n";
    return s;
}

// Unlike log_download_header, a space comes between the separator and the time.
std::string coded_log_download_header(std::string_view local_time, unsigned record_count) {
    std::string s(kSeparator);
    s += " ";
    s += local_time;
    s += " Download Encoder/Decoder Log, " + decimal_text(record_count) + " Records" + "\r\n";
    return s;
}

std::string log_closing_marker(const ClosingMarker& marker) {
    // For example, index 0x1A and stamp 0x0ABCDEF0 give "\r\n<<LAST LOG = 001A, 0ABCDEF0>>".
    return "\r\n" + std::string(kClosingMarkerTag) + hex_text(marker.last_index, 4) + ", " +
           hex_text(marker.time_stamp, 8) + ">>";
}

std::optional<ClosingMarker> parse_closing_marker(std::string_view line) {
    std::size_t at = line.find(kClosingMarkerTag);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + kClosingMarkerTag.size());
    // "IIII, TTTTTTTT": the index is four digits as written, but read up to the comma so that a
    // hand-edited file with a longer index still gives its time stamp.
    std::size_t comma = rest.find(',');
    // The index must be 1 to 8 characters long before the comma.
    if (comma == std::string_view::npos || comma == 0 || comma > 8) return std::nullopt;
    auto index = hex_digits(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
    // At most one space after the comma is skipped; anything after the 8 stamp digits, such as
    // ">>", is ignored.
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.size() < 8) return std::nullopt;
    auto stamp = hex_digits(rest.substr(0, 8));
    // Both digit runs must be valid and the index must fit in 16 bits; otherwise the whole marker
    // is rejected.
    if (!index || !stamp || *index > 0xFFFF) return std::nullopt;
    return ClosingMarker{static_cast<std::uint16_t>(*index), *stamp};
}

std::optional<std::uint32_t> resume_time_stamp(std::string_view log_text) {
    while (!log_text.empty() && (log_text.back() == '\n' || log_text.back() == '\r')) log_text.remove_suffix(1);
    std::size_t nl = log_text.find_last_of("\r\n");
    std::string_view last = nl == std::string_view::npos ? log_text : log_text.substr(nl + 1);
    auto marker = parse_closing_marker(last);
    if (!marker || !is_valid_log_time_stamp(marker->time_stamp)) return std::nullopt;
    return marker->time_stamp;
}

bool should_write_closing_marker(unsigned next_index, unsigned total, std::uint32_t last_time_stamp) {
    // The time stamp must lie strictly above the first valid one; equal to it writes no marker.
    return next_index > 1 && total > 1 && last_time_stamp > kFirstValidLogTimeStamp;
}

std::optional<std::string> last_stored_record(std::string_view tail) {
    std::string_view trimmed = tail;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.remove_suffix(1);
    std::size_t nl = trimmed.find_last_of("\r\n");
    std::string_view last_line = nl == std::string_view::npos ? trimmed : trimmed.substr(nl + 1);
    // A marker, even one with a time stamp out of range, decides where the download starts.
    if (last_line.find(kClosingMarkerTag) != std::string_view::npos) return std::nullopt;
    // Blocks between separators, newest first, passing over the headers of downloads.
    for (;;) {
        // Each pass looks at the text after the last separator still in tail, then cuts tail back
        // to before that separator. This moves to older blocks until one qualifies as a record or
        // none is left.
        std::size_t at = tail.rfind(kSeparator);
        if (at == std::string_view::npos) return std::nullopt;
        std::string_view block = tail.substr(at + kSeparator.size());
        // Passed over: a separator whose record never reached the file, a download's header, and the
        // line left for a record that could not be read (the unit never gave that text).
        const bool header = block.find(" Download Encoder/Decoder Log") != std::string_view::npos;
        const bool unreadable = block.substr(0, kUnreadablePrefix.size()) == kUnreadablePrefix &&
                                block.find(kUnreadableTail) != std::string_view::npos;
        if (!block.empty() && !header && !unreadable) return std::string(block);
        tail = tail.substr(0, at);
    }
}

bool holds_record(std::string_view tail, std::string_view text) {
    const std::string entry = std::string(kSeparator) + std::string(text);
    // The search starts again one byte after each hit, so a later copy is still found when an
    // earlier hit is only a prefix.
    for (std::size_t at = tail.find(entry); at != std::string_view::npos; at = tail.find(entry, at + 1)) {
        // The whole record: what follows it is the next separator, the closing marker or the end.
        std::string_view rest = tail.substr(at + entry.size());
        // Checking what follows stops "ABC" from matching a stored "ABCD".
        if (rest.empty() || rest == "\r\n" || rest.substr(0, kSeparator.size()) == kSeparator ||
            rest.substr(0, 2 + kClosingMarkerTag.size()) == "\r\n" + std::string(kClosingMarkerTag))
            return true;
    }
    return false;
}

std::size_t closing_marker_tail_length(std::uint64_t file_size) {
    // The tail read is never longer than the file itself.
    if (file_size < 29) return 0;
    return file_size < 37 ? 29 : 37;
}

std::optional<std::uint64_t> closing_marker_cut(std::uint64_t file_size, std::string_view tail) {
    if (tail.size() > file_size) return std::nullopt;
    std::size_t at = tail.find(kClosingMarkerTag);
    if (at == std::string_view::npos) return std::nullopt;
    // The tag's offset in the tail becomes a file offset. For example, a 1000-byte file, a 37-byte
    // tail and the tag at 4 give 967. The "\r\n" written before the tag stays in the file.
    return file_size - tail.size() + at;
}

Bytes log_size_request(std::optional<std::uint32_t> time_stamp, const std::optional<LogFilter>& filter,
                       std::uint16_t search_index) {
    if (filter) {
        // Bytes 0-3 hold the time stamp, 4-5 the search index, 6-7 the lowest type and 8-9 the
        // highest type, all big-endian.
        Bytes b(10);
        put_be32(b, 0, time_stamp.value_or(0));
        put_be16(b, 4, search_index);
        put_be16(b, 6, filter->lowest_type);
        put_be16(b, 8, filter->highest_type);
        return b;
    }
    if (time_stamp) {
        Bytes b(4);
        put_be32(b, 0, *time_stamp);
        return b;
    }
    return {};
}

std::optional<LogSizeReply> parse_log_size_reply(ByteSpan reply) {
    if (reply.size() < 4) return std::nullopt;
    LogSizeReply r;
    // Only bytes 0-1 (total) and, when present, 6-7 (next index) are read.
    r.total = get_be16(reply, 0);
    if (reply.size() >= 8) r.next_index = get_be16(reply, 6);
    return r;
}

std::uint16_t first_log_index(const LogSizeReply& reply, bool sent_time_stamp_or_filter) {
    std::uint16_t first = 1;
    // For example, a total of 50, a next index of 12 and a time stamp sent give 12; with nothing
    // sent the result is 1 even though the reply carried 12.
    if (reply.total >= 1 && reply.next_index && sent_time_stamp_or_filter) first = *reply.next_index;
    return first == 0 ? 1 : first;
}

FilteredStep filtered_download_step(ByteSpan reply, unsigned known_total, unsigned current_index) {
    FilteredStep step{false, known_total, current_index};
    if (reply.size() < 8) return step;
    unsigned total = get_be16(reply, 0);
    // A total that shrank but still lies in the valid range ends the download. A total of 0 or one
    // above kLargestLogTotal is not taken as shrinking.
    if (total >= 1 && total <= kLargestLogTotal && total < known_total) {
        step.end = true;
        return step;
    }
    if (total > known_total) step.total = total;
    unsigned next = get_be16(reply, 6);
    // The index only ever moves forward; a reply pointing back or to the same index leaves
    // current_index.
    if (next > current_index) step.next_index = next;
    return step;
}

Bytes log_record_request(std::uint16_t index) {
    Bytes b(2);
    put_be16(b, 0, index);
    return b;
}

std::optional<LogRecordReply> parse_log_record_reply(ByteSpan reply) {
    if (reply.size() <= 11) return std::nullopt;
    LogRecordReply r;
    // Bytes 0-1 hold the record's length counted from the start of the reply, 2-3 its type, 4-7
    // its time stamp, and the text starts at byte 8.
    std::size_t length = get_be16(reply, 0);
    r.type = get_be16(reply, 2);
    r.time_stamp = get_be32(reply, 4);
    // For example, length 20 in a 30-byte reply takes bytes 8 to 19, and length 40 is held to 30.
    // A length below 8 takes everything after byte 8.
    std::size_t end = std::clamp<std::size_t>(length, 8, reply.size());
    if (length < 8) end = reply.size();  // a length that cannot be right: take what arrived
    auto text = reply.subspan(8, end - 8);
    auto nul = std::find(text.begin(), text.end(), std::uint8_t{0});
    r.text.assign(text.begin(), nul);
    return r;
}

std::string unreadable_record_text(unsigned index, std::string_view reason) {
    // The prefix and tail here are the same ones last_stored_record looks for when passing these
    // lines over.
    std::string s = std::string(kUnreadablePrefix) + decimal_text(index) + std::string(kUnreadableTail);
    if (!reason.empty()) {
        s += ": ";
        s += reason;
    }
    return s;
}

std::string unreadable_records_message(unsigned count) {
    return decimal_text(count) + (count == 1 ? " log record" : " log records") +
           " could not be read from the Encoder/Decoder.\nThe log file marks each one.";
}

std::string coded_record_from_reply(ByteSpan reply) {
    // Both bytes themselves are left out of the result.
    auto begin = std::find(reply.begin(), reply.end(), std::uint8_t{0x01});
    begin = begin == reply.end() ? reply.begin() : begin + 1;
    auto end = std::find(begin, reply.end(), std::uint8_t{0x06});
    return std::string(begin, end);
}

std::string no_new_logs_message(bool filtered) {
    std::string s = "There are no new logs available in the Encoder/Decoder Log";
    if (filtered) s += " that match the requested log types";
    return s;
}

}  // namespace ondrel
