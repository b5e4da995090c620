/*
 * Turns one coded log record line into a typed record, then into the text lines the log file
 * receives. parse_log_record reads the fixed head (time, zone, type) and hands the data part,
 * wrapped in Fields, to a parser for that type. Each parser checks the data length and reads
 * fixed-width hex fields by 1-based position; any bad field rejects the whole record.
 * write_log_record then picks a writer for each variant alternative, and each writer appends
 * "\r\n"-ended lines after a separator. decode_log_record chains the two steps.
 */
#include "logs/log_record_decoder.h"

#include <type_traits>

#include "config/ip_text.h"
#include "logs/eas_translation.h"
#include "logs/log_file_format.h"

namespace ondrel {
namespace {

// ---------------------------------------------------------------------------------------------
// Reading the coded fields

int hex_digit(char c) {
    // Both letter cases are accepted; -1 marks any other character so that hex_value rejects the
    // whole group.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A whole group of hexadecimal digits (at most 8); nullopt when empty or any character is not a digit.
std::optional<std::uint32_t> hex_value(std::string_view s) {
    // Eight digits at most keeps the value within 32 bits, so the shifts never overflow. For
    // example, "1A" goes v=0 → 1 → (1<<4)|10 = 26.
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// Reverses the byte order, so the first two digits (read as the high byte) land in the low byte,
// where IP numbers keep the first octet. For example, 0xC0A80001 becomes 0x0100A8C0.
std::uint32_t swap_octets(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The data part of a record, read by character positions counted from 1 as the record layouts give
// them. A field that does not lie wholly inside the data is absent; reads never leave the data.
class Fields {
public:
    // Holds only a view, so the coded text must outlive it. Parsers take Fields by value, so
    // take_ip_prefix narrows only their own copy.
    explicit Fields(std::string_view data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    // The check is first-1+width <= size. With 12 characters, has(9,4) holds (8+4=12) but
    // has(10,4) does not. Position 0 is rejected because positions count from 1.
    bool has(std::size_t first, std::size_t width) const { return first >= 1 && first - 1 + width <= data_.size(); }

    // Returns nullopt both when the field lies outside the data and when it is not hex; callers
    // cannot tell the two apart.
    std::optional<std::uint32_t> hex(std::size_t first, std::size_t width) const {
        if (!has(first, width)) return std::nullopt;
        return hex_value(data_.substr(first - 1, width));
    }
    // An 8-digit address whose first two digits are the first octet.
    std::optional<std::uint32_t> ip_first_octet_first(std::size_t first) const {
        auto v = hex(first, 8);
        if (!v) return std::nullopt;
        return swap_octets(*v);
    }
    // An 8-digit address whose last two digits are the first octet.
    std::optional<std::uint32_t> ip_first_octet_last(std::size_t first) const { return hex(first, 8); }

    // Clips instead of rejecting. A field running past the end comes back shorter, and a start
    // past the end gives an empty string, so text fields never make a record invalid.
    std::string chars(std::size_t first, std::size_t width) const {
        if (first < 1 || first > data_.size()) return {};
        return std::string(data_.substr(first - 1, width));
    }
    std::string from(std::size_t first) const { return chars(first, std::string_view::npos); }

    // Takes off the 8-digit sender address (first octet first) the network forms carry in front.
    bool take_ip_prefix(std::uint32_t& ip) {
        auto v = ip_first_octet_first(1);
        if (!v) return false;
        ip = *v;
        data_.remove_prefix(8);
        return true;
    }

private:
    std::string_view data_;
};

// Keeps only the low bits. The values come from 2- or 4-digit fields, so they fit.
std::uint8_t u8(std::uint32_t v) { return static_cast<std::uint8_t>(v); }
std::uint16_t u16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

// The 84-character minimum is checked before any prefix is taken. The address is taken only for
// data of 92 or more characters (84 plus 8), so an 84..91 network record is read as if it had no
// address. After that: status 1-4, source 5-6, transmit flag 7-8, times 9-25 and 26-42, header
// from 43.
std::optional<LogRecordBody> parse_eas_message(Fields f, std::uint8_t type) {
    if (f.size() < 84) return std::nullopt;
    EasMessageRecord r;
    if (type == kLogNetEasMessage && f.size() > 91 && !f.take_ip_prefix(r.ip)) return std::nullopt;
    auto status = f.hex(1, 4), source = f.hex(5, 2), transmit = f.hex(7, 2);
    if (!status || !source || !transmit) return std::nullopt;
    r.status = u16(*status);
    r.source = u8(*source);
    r.transmitted = *transmit != 0;
    r.origination_time = f.chars(9, 17);
    r.expiration_time = f.chars(26, 17);
    r.header = f.from(43);
    return r;
}

// The network forms of the short records carry the sender's address when their data is longer
// than 11 characters; the shortest length is checked before it is taken off.
bool take_short_ip_prefix(Fields& f, std::uint8_t type, std::uint32_t& ip) {
    // Plain types (below 0x20) never carry an address. A network record of 11 characters or fewer
    // is read without one, and ip stays 0, which the writers treat as no address. Twelve
    // characters would be the 8-digit address plus the 4 data characters.
    if (type < 0x20 || f.size() <= 11) return true;
    return f.take_ip_prefix(ip);
}

// Source is at 1-2 and the transmitted flag at 3-4; any non-zero flag means transmitted.
std::optional<LogRecordBody> parse_eom(Fields f, std::uint8_t type) {
    if (f.size() < 4) return std::nullopt;
    EomRecord r;
    if (!take_short_ip_prefix(f, type, r.ip)) return std::nullopt;
    auto source = f.hex(1, 2), transmit = f.hex(3, 2);
    if (!source || !transmit) return std::nullopt;
    r.source = u8(*source);
    r.transmitted = *transmit != 0;
    return r;
}

// The 4-character minimum applies to every kind, the live patch included. For tune-to audio,
// "channel" carries the attention tone duration and "duration" the audio message duration.
std::optional<LogRecordBody> parse_audio(Fields f, std::uint8_t type, AudioRecord::Kind kind) {
    if (f.size() < 4) return std::nullopt;
    AudioRecord r;
    r.kind = kind;
    if (!take_short_ip_prefix(f, type, r.ip)) return std::nullopt;
    auto channel = f.hex(1, 2);
    if (!channel) return std::nullopt;
    r.channel = u8(*channel);
    if (kind != AudioRecord::Kind::LivePatch) {  // the live patch's second value is not used
        auto duration = f.hex(3, 2);
        if (!duration) return std::nullopt;
        r.duration = u8(*duration);
    }
    return r;
}

// Needs 27 characters: user 1-4, duration 5-8, start time 9-25, name from 26. Because chars clips,
// the name has only as many characters as remain; with 27 characters it gets 2.
std::optional<LogRecordBody> parse_phone_session(Fields f, std::uint8_t type) {
    if (f.size() < 27) return std::nullopt;
    PhoneSessionRecord r;
    r.started = type == kLogPhoneSessionStarted;
    auto user = f.hex(1, 4), duration = f.hex(5, 4);
    if (!user || !duration) return std::nullopt;
    r.user = u16(*user);
    r.duration = u16(*duration);
    r.start_time = f.chars(9, 17);
    r.name = f.chars(26, 31);
    return r;
}

// Data shorter than 4 characters is accepted with error_status 0, so no error line is written.
// Characters 1-2 are not read.
std::optional<LogRecordBody> parse_dsp_startup(Fields f) {
    DspStartupRecord r;
    if (f.size() >= 4) {
        auto status = f.hex(3, 2);
        if (!status) return std::nullopt;
        r.error_status = u8(*status);
    }
    return r;
}

// Four 2-digit values, in order: old major, old minor, new major, new minor.
std::optional<LogRecordBody> parse_firmware_upgrade(Fields f) {
    if (f.size() < 8) return std::nullopt;
    auto a = f.hex(1, 2), b = f.hex(3, 2), c = f.hex(5, 2), d = f.hex(7, 2);
    if (!a || !b || !c || !d) return std::nullopt;
    return FirmwareUpgradeRecord{u8(*a), u8(*b), u8(*c), u8(*d)};
}

// Statuses are at 1-2 and 3-4, addresses at 5-12 and 13-20. Both addresses have the first octet in
// their last two digits, so they are kept as read, without a swap.
std::optional<LogRecordBody> parse_digital_eas(Fields f) {
    if (f.size() < 20) return std::nullopt;
    auto s1 = f.hex(1, 2), s2 = f.hex(3, 2);
    auto ip1 = f.ip_first_octet_last(5), ip2 = f.ip_first_octet_last(13);
    if (!s1 || !s2 || !ip1 || !ip2) return std::nullopt;
    return DigitalEasRecord{u8(*s1), u8(*s2), *ip1, *ip2};
}

// Address at 1-8 (first octet first), code at 9-12.
std::optional<LogRecordBody> parse_eas_timeout(Fields f) {
    if (f.size() < 12) return std::nullopt;
    auto ip = f.ip_first_octet_first(1);
    auto code = f.hex(9, 4);
    if (!ip || !code) return std::nullopt;
    return EasTimeoutRecord{*ip, u16(*code)};
}

// 0x25: kind at 9, result at 11, description length at 13, description from 17.
// 0x26: the same eight characters further on, so a record of the shortest valid length ends before its
// kind and result: it is kept, with them as not reported.
std::optional<LogRecordBody> parse_device_delivery(Fields f, std::uint8_t type) {
    // Both forms need 12 characters for the address at 1-8. For 0x26 with 12 characters, has(17,2)
    // fails, so kind and result stay empty. For 0x25 with 12 characters, kind and result are read
    // but the length field is missing.
    if (f.size() < 12) return std::nullopt;
    const std::size_t at = type == kLogDeviceDeliveryLong ? 17 : 9;
    DeviceDeliveryRecord r;
    auto ip = f.ip_first_octet_last(1);
    if (!ip) return std::nullopt;
    r.ip = *ip;
    // The header gives both fields a default of 0, which write_device_delivery would read as a
    // known device and a success. They must be reset so a missing field shows as not reported.
    r.device_kind.reset();
    r.result.reset();
    if (f.has(at, 2)) {
        auto kind = f.hex(at, 2);
        if (!kind) return std::nullopt;
        r.device_kind = u8(*kind);
    }
    if (f.has(at + 2, 2)) {
        auto result = f.hex(at + 2, 2);
        if (!result) return std::nullopt;
        r.result = u8(*result);
    }
    if (f.has(at + 4, 4)) {  // without its length field the record has no description
        auto length = f.hex(at + 4, 4);
        if (!length) return std::nullopt;
        r.description_length = u16(*length);
        // Takes the whole rest of the data; write_device_delivery cuts it to description_length.
        r.description = f.from(at + 8);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Writing the lines

void line(std::string& out, std::string_view text) {
    // Every output line ends in "\r\n", whatever the writer.
    out += text;
    out += "\r\n";
}

std::string dec(unsigned v) { return decimal_text(v); }

bool in_range(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

std::string trim_trailing_unprintable(std::string s) {
    while (!s.empty() && !in_range(static_cast<unsigned char>(s.back()), 32, 126)) s.pop_back();
    return s;
}

// An unlisted code gives an empty view, so the status line ends right after "Message Status: ".
std::string_view received_status_text(unsigned status) {
    switch (status) {
        case 0: return "Auto Forward Message";
        case 1: return "Message Expired";
        case 2: return "Duplicate Message";
        case 11: return "Event Not Selected by User";
        case 12: return "Originator Not Selected by User";
        case 13: return "Locations Not Selected by User";
        case 14: return "Message Logged, System Busy";
        case 17: return "Message Overwritten by Higher Priority";
        case 18: return "Message Aborted by User";
        case 19: return "Message Timed-out";
        case 20: return "Message Does Not Contain Valid Audio";
        case 21: return "Invalid Event Text, Cannot Build Translation";
        case 22: return "Repeating EAS Message to Main Salvect";
        case 23: return "Sending Automatic RWT at First Possible Opportunity";
        case 24: return "Event is Not Configured to Automatically Resend";
        case 254: return "Message Logged, External Controller will Send Message";
        case 255: return "Event is in Manual Mode, User will Send Message";
        default: return {};
    }
}

// Telephone users count from 0 in their range: source 27 gives "Telephone User 7", and source 62
// gives "Custom ... User 2". Any source not listed falls back to the retransmit text.
std::string transmitted_eas_source_text(unsigned source) {
    if (source == 0) return "EAS Message Generated by the User";
    if (source == 9) return "EAS Message Auto Generated by Salvect";
    if (source == 10) return "External Controller Initiated EAS Message";
    if (in_range(source, 11, 16)) return "EAS Message Retransmitted before Timeout";
    if (in_range(source, 20, 44)) return "Message Initiated by Telephone User " + dec(source - 20);
    if (in_range(source, 60, 84)) return "Custom Message Initiated by Telephone User " + dec(source - 60);
    return "Retransmit EAS Message";
}

// "EAS Header: ..." loses what follows a dash among its last four characters, so a header the unit
// stored with a stray tail still ends on its final dash.
std::string header_line(std::string_view header) {
    // The loop looks at positions size-2 down to size-4 and cuts after the first dash it meets
    // going backward. For example, "...-XYZ-ab" has a dash three from the end, so it becomes
    // "...-XYZ-". A string already ending in a dash, or with no dash there, is left as it is.
    std::string s = "EAS Header: ";
    s += header;
    if (!s.empty() && s.back() != '-' && s.size() >= 4) {
        for (std::size_t i = s.size() - 2; i + 4 >= s.size(); --i) {
            if (s[i] == '-') {
                s.resize(i + 1);
                break;
            }
        }
    }
    return s;
}

void write_eas_message(const LogRecordHead& head, const EasMessageRecord& r, std::string& out) {
    const unsigned source = r.source;
    std::string headline = head.stamp();
    // A transmitted record never shows an address. A received one names the address only when ip
    // is non-zero.
    if (r.transmitted) {
        headline += " Transmit Log: " + transmitted_eas_source_text(source);
    } else if (r.ip != 0) {
        headline += " Receive Log: EAS Message Received from IP Address " + ip_to_text(r.ip) + ", Channel " + dec(source);
    } else {
        headline += " Receive Log: EAS Message Received from Channel: " + dec(source);
    }
    line(out, headline);

    std::string header = r.header;
    std::optional<std::string> custom;
    constexpr std::string_view kCustomMarker = "%UMsg%= ";
    // Only sources 60..84 can carry a custom user message. The marker splits the stored text into
    // the EAS header before it and the user text after it; both are trimmed, and only the header
    // part is printed and translated.
    if (in_range(source, 60, 84)) {
        std::size_t at = header.find(kCustomMarker);
        if (at != std::string::npos) {
            custom = trim_trailing_unprintable(header.substr(at + kCustomMarker.size()));
            header = trim_trailing_unprintable(header.substr(0, at));
        }
    }
    line(out, header_line(header));

    // The translation is computed even when a custom message replaces its sentence, because the
    // Event line, and the Originator line for non-telephone sources, still come from it.
    EasTranslation t = translate_eas_header(header, r.expiration_time, head.zone);
    if (custom)
        line(out, "Custom User Message: " + *custom);
    else
        line(out, "EAS Translation: " + t.sentence);

    if (in_range(source, 20, 44))
        line(out, "Originator: Telephone Access User " + dec(source - 20));
    else if (in_range(source, 60, 84))
        line(out, "Originator: Telephone Access User " + dec(source - 60));
    else
        line(out, "Originator: " + t.originator);
    line(out, "Event: " + t.event);
    line(out, "Origination Time: " + r.origination_time + " " + head.zone);
    line(out, "Expiration Time: " + r.expiration_time + " " + head.zone);

    std::string status = "Message Status: ";
    if (r.transmitted) {
        if (source == 9)
            status += r.status == 23 ? "Sending Automatic RWT at First Possible Opportunity"
                                     : "Forwarding Automatic RWT Message";
        else
            status += "Forwarding Message";
    } else {
        status += received_status_text(r.status);
    }
    line(out, status);
}

void write_eom(const LogRecordHead& head, const EomRecord& r, std::string& out) {
    const unsigned source = r.source;
    std::string s = head.stamp();
    if (r.transmitted) {
        s += " Transmit Log: ";
        if (source == 0)
            s += "EOM Generated by the User";
        else if (source == 9)
            s += "EOM Automatically Generated by the Salvect";
        else if (source == 10)
            s += "EOM Initiated by an External Controller";
        else if (in_range(source, 20, 44))
            s += "EOM Initiated by Telephone User " + dec(source - 20);
        else
            s += "EOM Transmitted";
    } else {
        s += " Receive Log: ";
        // A received EOM from source 9 or above is written as a plain "EOM Received" even when an
        // address is present. The address is shown only for sources below 9 with a non-zero ip.
        if (source >= 9)
            s += "EOM Received";
        else if (r.ip != 0)
            s += "EOM Received from IP Address " + ip_to_text(r.ip) + ", Channel " + dec(source);
        else
            s += "EOM Received from Audio Channel: " + dec(source);
    }
    line(out, s);
}

void write_audio(const LogRecordHead& head, const AudioRecord& r, std::string& out) {
    std::string s = head.stamp();
    switch (r.kind) {
        case AudioRecord::Kind::AttentionTone:
        case AudioRecord::Kind::AudioMessage: {
            const bool tone = r.kind == AudioRecord::Kind::AttentionTone;
            std::string_view what = tone ? "Attention Tone" : "Audio Message";
            // Channel 0 or any channel from 7 up is written as local playback; channels 1..6 as
            // received audio, with the address when ip is non-zero.
            if (r.channel == 0 || r.channel >= 7) {
                s += " Play ";
                s += what;
            } else if (r.ip != 0) {
                s += " Received ";
                s += what;
                s += " from IP Address " + ip_to_text(r.ip) + ", Channel " + dec(r.channel);
            } else {
                s += " Received ";
                s += what;
                s += " on Channel: " + dec(r.channel);
            }
            line(out, s);
            line(out, std::string(what) + " Duration: " + dec(r.duration) + " seconds.");
            break;
        }
        case AudioRecord::Kind::LivePatch:
            line(out, s + " Live Audio Patch from Channel: " + dec(r.channel));
            break;
        case AudioRecord::Kind::TuneTo:
            line(out, s + " Play Tune-To Audio");
            // For tune-to audio the channel field holds the attention tone duration (see
            // parse_audio).
            line(out, "Attention Tone Duration: " + dec(r.channel) + " seconds, Audio Message Duration: " +
                          dec(r.duration) + " seconds.");
            break;
    }
}

// Length 17, starting with '0' or '1', and containing both '/' and ':'. When it fails, only the
// start time line is skipped; the duration line is still written.
bool looks_like_time(std::string_view t) {
    return t.size() == 17 && (t[0] == '0' || t[0] == '1') && t.find('/') != std::string_view::npos &&
           t.find(':') != std::string_view::npos;
}

void write_phone_session(const LogRecordHead& head, const PhoneSessionRecord& r, std::string& out) {
    line(out, head.stamp() + (r.started ? " Telephone Access Session has been Initiated"
                                        : " Telephone Access Session has been Terminated"));
    std::string name = trim_trailing_unprintable(r.name);
    // A blank name becomes one space, so the user line still has text after the colon.
    if (name.empty()) name = " ";
    line(out, "Telephone Access User " + dec(r.user) + ": " + name);
    // Both session lines need a duration of 1..14399 seconds; 0 or more writes only the first two
    // lines.
    if (in_range(r.duration, 1, 14399)) {
        if (looks_like_time(r.start_time))
            line(out, "Telephone Session Start Time: " + r.start_time + " " + head.zone);
        line(out, "Telephone Session Duration: " + dec(r.duration) + " seconds");
    }
}

void write_dsp_startup(const LogRecordHead& head, const DspStartupRecord& r, std::string& out) {
    line(out, head.stamp() + " Boot-Up Salvect.");
    // Status 2 means incompatible firmware; any other non-zero status gets the generic
    // initialisation error.
    if (r.error_status != 0)
        line(out, std::string("DSP Error Status:  ") +
                      (r.error_status == 2 ? "Incompatible DSP Firmware Version." : "Error Initializing DSP."));
}

void write_firmware_upgrade(const LogRecordHead& head, const FirmwareUpgradeRecord& r, std::string& out) {
    // Each part goes through decimal_text at width 2. A value of 100 or more is replaced by a
    // fallback: 0 for the old version, 8 and 9 for the new major and minor. For example, new_minor
    // 150 is written as 9.
    auto two = [](unsigned v, unsigned fallback) { return decimal_text(v >= 100 ? fallback : v, 2); };
    line(out, head.stamp() + " Salvect Firmware Upgraded from Version " + two(r.old_major, 0) + "." +
                  two(r.old_minor, 0) + " to " + two(r.new_major, 8) + "." + two(r.new_minor, 9));
}

std::string_view forwarding_status_text(unsigned status) {
    switch (status) {
        case 7: return "EAS Header Error, Message Aborted";
        case 8: return "IP Address Error, Message Aborted";
        case 9:
        case 10: return "Error Connecting to FTP, Message Aborted";
        case 11:
        case 12: return "Error Connecting to Port 4098, Aborted";
        // Every status not listed reads as success. From write_digital_eas that covers 5, 6 and
        // 13..18 for the first address, and 19 and 20 for the second.
        default: return "Successfully Forwarded the Digital EAS Message(s)";
    }
}

void write_digital_eas(const LogRecordHead& head, const DigitalEasRecord& r, std::string& out) {
    const unsigned first = r.first_status, second = r.second_status;
    // These statuses write nothing at all, not even the separator. That is why this writer adds
    // the separator itself instead of write_log_record doing it.
    if (first == 0 || first == 1 || first == 4 || first > 20) return;  // nothing to report
    out += log_separator();
    if (first == 2) {
        line(out, head.stamp() + " No Response from the Digital EAS Controller");
    } else if (first == 3) {
        line(out, head.stamp() + " End of Message Sent to the Digital EAS Controller");
    } else if (first == 19 || first == 20) {
        line(out, head.stamp() + " Digital EAS Message(s) Sent by the Digital EAS Controller");
        line(out, std::string("Message Status: ") +
                      (first == 19 ? "Torvel Successfully Forwarded the Digital EAS Message(s)"
                                   : "An Error Occurred while Forwarding the Digital EAS Message(s)"));
    } else {  // 5..18
        line(out, head.stamp() + " Digital EAS Message Sent by an the Digital EAS Controller");
        line(out, "IP Address " + ip_to_text(r.first_ip) + " Status: " + std::string(forwarding_status_text(first)));
        // The second address is listed only when it is non-zero and its status is 5..20.
        if (r.second_ip != 0 && in_range(second, 5, 20))
            line(out, "IP Address " + ip_to_text(r.second_ip) + " Status: " +
                          std::string(forwarding_status_text(second)));
    }
}

void write_eas_timeout(const LogRecordHead& head, const EasTimeoutRecord& r, std::string& out) {
    unsigned code = r.code;
    // Codes of 10 and up mean the message expired, and the channel is code-10. For example, code
    // 13 gives the expiry text and "Channel: 3"; code 4 gives the no-EOM text and "Channel: 4".
    if (code < 10) {
        line(out, head.stamp() + " EAS Message Timeout Error - No EOM was Detected");
    } else {
        line(out, head.stamp() + " EAS Message Expired While Waiting for Confirmation");
        code -= 10;
    }
    std::string s = "Channel: " + dec(code);
    if (r.ip != 0) s += ", IP Address: " + ip_to_text(r.ip);
    line(out, s);
}

void write_device_delivery(const LogRecordHead& head, const DeviceDeliveryRecord& r, std::string& out) {
    std::string s = head.stamp();
    // With no result reported, neutral wording is used and a "not reported" tail is added below,
    // so the line never reads as a success.
    if (!r.result) {
        s += " Alert message delivery to ";
    } else {
        switch (*r.result) {
            case 0: s += " Successfully sent alert message to "; break;
            case 2: s += " Error connecting to "; break;
            case 3: s += " Error response was received from "; break;
            default: s += " Error sending alert message to "; break;
        }
    }
    // A missing kind counts as 0, so no device name is written.
    switch (r.device_kind.value_or(0)) {
        case 1: s += "Prismet at "; break;
        case 2: s += "Evertz device at "; break;
        case 3: s += "KV-IP at "; break;
        default: break;
    }
    s += ip_to_text(r.ip);
    if (!r.result) s += r.device_kind ? ", result not reported" : ", device and result not reported";
    line(out, s);
    // Results 0, 2 and 3 have their own text. Result 1 and anything above 3 get the generic error
    // text, and only values above 3 add the Status line.
    if (r.result && *r.result > 3) line(out, "  Status: " + dec(*r.result));
    // The length counts a final character that is not written. For example, length 5 over
    // "Door1..." writes "Door". Lengths of 0 or over 256 write no description line, and a
    // description shorter than the length is clipped by substr.
    if (in_range(r.description_length, 1, 256))
        line(out, "  Description: " + r.description.substr(0, r.description_length - 1u));
}

}  // namespace

std::optional<LogRecord> parse_log_record(std::string_view coded) {
    // The 28-character minimum makes every head position below valid, including coded[20]
    // (character 21) and the type at 22-23. The zone is 3 characters when character 21 is a space,
    // otherwise 4 (characters 18-21).
    if (coded.size() < kShortestCodedRecord) return std::nullopt;
    LogRecord rec;
    rec.head.time = std::string(coded.substr(0, 17));
    rec.head.zone = std::string(coded.substr(17, coded[20] == ' ' ? 3 : 4));
    auto type = hex_value(coded.substr(21, 2));
    if (!type) return std::nullopt;
    rec.head.type = u8(*type);
    // Characters 24-27 never make the record invalid; a value that is not hex becomes 0.
    rec.head.unused = u16(hex_value(coded.substr(23, 4)).value_or(0));
    // The data starts at character 28, and Fields positions count from there.
    Fields f(coded.substr(27));

    std::optional<LogRecordBody> body;
    const std::uint8_t t = rec.head.type;
    switch (t) {
        case kLogEasMessage:
        case kLogNetEasMessage: body = parse_eas_message(f, t); break;
        case kLogEom:
        case kLogNetEom: body = parse_eom(f, t); break;
        case kLogAttentionTone:
        case kLogNetAttentionTone: body = parse_audio(f, t, AudioRecord::Kind::AttentionTone); break;
        case kLogAudioMessage:
        case kLogNetAudioMessage: body = parse_audio(f, t, AudioRecord::Kind::AudioMessage); break;
        case kLogLiveAudioPatch: body = parse_audio(f, t, AudioRecord::Kind::LivePatch); break;
        case kLogTuneToAudio: body = parse_audio(f, t, AudioRecord::Kind::TuneTo); break;
        case kLogPhoneSessionStarted:
        case kLogPhoneSessionEnded: body = parse_phone_session(f, t); break;
        // This type reads no data; any data that is present is ignored.
        case kLogInvalidAudioAbort: body = InvalidAudioAbortRecord{}; break;
        case kLogDspStartup: body = parse_dsp_startup(f); break;
        case kLogFirmwareUpgraded: body = parse_firmware_upgrade(f); break;
        case kLogDigitalEas: body = parse_digital_eas(f); break;
        case kLogEasTimeout: body = parse_eas_timeout(f); break;
        case kLogDeviceDelivery:
        case kLogDeviceDeliveryLong: body = parse_device_delivery(f, t); break;
        // An unknown type rejects the whole record, so nothing is written for it.
        default: return std::nullopt;
    }
    // A parser that rejected its data rejects the whole record, even though the head was valid.
    if (!body) return std::nullopt;
    rec.body = std::move(*body);
    return rec;
}

void write_log_record(const LogRecord& record, std::string& out) {
    const LogRecordHead& head = record.head;
    // Digital EAS records are handled before the shared separator, because their writer may write
    // nothing at all.
    if (const auto* d = std::get_if<DigitalEasRecord>(&record.body)) {
        write_digital_eas(head, *d, out);  // decides itself whether anything is written
        return;
    }
    out += log_separator();
    // Each branch is chosen at compile time. DigitalEasRecord has returned above and has no branch
    // here. An alternative with no branch would write only the separator.
    std::visit(
        [&](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, EasMessageRecord>) write_eas_message(head, r, out);
            else if constexpr (std::is_same_v<T, EomRecord>) write_eom(head, r, out);
            else if constexpr (std::is_same_v<T, AudioRecord>) write_audio(head, r, out);
            else if constexpr (std::is_same_v<T, PhoneSessionRecord>) write_phone_session(head, r, out);
            else if constexpr (std::is_same_v<T, InvalidAudioAbortRecord>)
                line(out, head.stamp() + " Alert Aborted, Invalid EAS Audio Message");
            else if constexpr (std::is_same_v<T, DspStartupRecord>) write_dsp_startup(head, r, out);
            else if constexpr (std::is_same_v<T, FirmwareUpgradeRecord>) write_firmware_upgrade(head, r, out);
            else if constexpr (std::is_same_v<T, EasTimeoutRecord>) write_eas_timeout(head, r, out);
            else if constexpr (std::is_same_v<T, DeviceDeliveryRecord>) write_device_delivery(head, r, out);
        },
        record.body);
}

std::optional<std::string> decode_log_record(std::string_view coded) {
    auto record = parse_log_record(coded);
    if (!record) return std::nullopt;
    std::string out;
    write_log_record(*record, out);
    // The text can be empty for an idle digital EAS record; that is still a valid result, unlike
    // nullopt.
    return out;
}

}  // namespace ondrel
