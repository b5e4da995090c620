// The unit's answers to the event log commands: log size, records of both generations, erase.
#include "log_handlers.h"

#include "demo_unit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "alerts/cap_record.h"
#include "config_handlers.h"
#include "link/frames.h"
#include "link/reply_codes.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"
#include "transfer/unit_clock.h"

namespace ondrel::sim {
namespace {

constexpr const char* kStoreKey = "event_log";

// The firmware version decides whether the log keeps coded records or text records.
bool coded_unit(UnitEngine& u) { return has_coded_log_records(u.options().firmware_version); }

// The index of the record after the given time stamp: the record following the one that carries it
// (the first such, when several share it), else the first newer record; the size when no record is
// newer than it.
std::size_t index_after(const SimEventLog& log, std::uint32_t time_stamp) {
    // Record numbers count from 1: a match at vector index i is record i + 1, so i + 2 is the
    // record after it, and a newer record at index i is i + 1 itself. With stamps 100, 160 and
    // 220, stamp 160 gives 3, 130 gives 2 and 300 gives size().
    const auto& r = log.records;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i].time_stamp == time_stamp) return i + 2;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i].time_stamp > time_stamp) return i + 1;
    return log.size();
}

// Eight big-endian bytes: the record count (2 bytes), the newest time stamp (4) and the next
// record number (2).
Bytes size_reply(std::uint16_t size, std::uint32_t newest, std::size_t next) {
    Bytes b(8);
    put_be16(b, 0, size);
    put_be32(b, 2, newest);
    put_be16(b, 6, static_cast<std::uint16_t>(next));
    return b;
}

Reply log_size(UnitEngine& u, const Request& r) {
    SimEventLog& log = event_log(u);
    // A coded unit reports only its record count, with newest 0 and next 1.
    if (coded_unit(u)) return Reply::with(1, size_reply(static_cast<std::uint16_t>(log.coded.size()), 0, 1));
    const std::uint32_t newest = log.records.empty() ? 0 : log.records.back().time_stamp;
    const Bytes& p = r.payload;
    std::size_t next = 1;
    // Ten bytes carry a time stamp, a starting record number and a type range. The search starts
    // at the later of the given number and the record after the time stamp, never before 1. It
    // picks the first record whose type lies in lowest..highest, so a range of 64 to 69 skips
    // system and playback records. With no match, next is log.size().
    if (p.size() >= 10) {
        std::uint32_t time_stamp = get_be32(p, 0);
        std::size_t from = get_be16(p, 4);
        std::uint16_t lowest = get_be16(p, 6), highest = get_be16(p, 8);
        if (time_stamp != 0) from = std::max(from, index_after(log, time_stamp));
        next = log.size();
        for (std::size_t i = std::max<std::size_t>(from, 1); i < log.size(); ++i) {
            std::uint16_t type = log.at(i)->type;
            if (type >= lowest && type <= highest) {
                next = i;
                break;
            }
        }
    } else if (p.size() >= 4) {
        // Four bytes carry only the time stamp.
        next = index_after(log, get_be32(p, 0));
    }
    return Reply::with(1, size_reply(log.size(), newest, next));
}

Reply log_record(UnitEngine& u, const Request& r) {
    if (r.payload.size() < 2) return Reply::with(reply::kBadParameter);
    const SimLogRecord* rec = event_log(u).at(get_be16(r.payload, 0));
    if (!rec) return Reply::with(reply::kBadParameter);
    Bytes b(8);
    // The length counts the 8-byte head as well as the text. The text follows the head without a
    // terminator.
    put_be16(b, 0, static_cast<std::uint16_t>(8 + rec->text.size()));
    put_be16(b, 2, rec->type);
    put_be32(b, 4, rec->time_stamp);
    b.insert(b.end(), rec->text.begin(), rec->text.end());
    return Reply::with(1, std::move(b));
}

Reply coded_record(UnitEngine& u, const Request& r) {
    const auto& coded = event_log(u).coded;
    if (r.payload.size() < 2) return Reply::with(reply::kBadParameter);
    std::size_t index = get_be16(r.payload, 0);
    // Coded records are numbered from 1; 0 and any number past the end are refused.
    if (index == 0 || index > coded.size()) return Reply::with(reply::kBadParameter);
    Bytes b{kSoh};
    b.insert(b.end(), coded[index - 1].begin(), coded[index - 1].end());
    b.push_back(kAck);
    return Reply::with(1, std::move(b));
}

Reply erase(UnitEngine& u, const Request& r) {
    // Erasing needs an open session. Both record forms are cleared and the erase is counted.
    if (!u.sessions().count(static_cast<std::int32_t>(r.value))) return Reply::with(reply::kNotPermitted);
    SimEventLog& log = event_log(u);
    log.records.clear();
    log.coded.clear();
    ++log.erased;
    return Reply::with(1);
}

std::string two(unsigned v) {
    char buf[8];
    // Keeps the last two decimal digits: 2024 gives "24" and 5 gives "05".
    std::snprintf(buf, sizeof buf, "%02u", v % 100);
    return buf;
}

// "MM/DD/YY hh:mm:ss" of a time stamp (seconds since 2000-01-01).
std::string stamp_text(std::uint32_t t) {
    // For t = 2682061 (31 days and 3661 s): days is 31 and secs 3661. The year stays 2000, January
    // takes its 31 days and leaves 0 in February, giving "02/01/00 01:01:01".
    unsigned days = t / 86400, secs = t % 86400;
    unsigned year = 2000;
    auto leap = [](unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    while (days >= (leap(year) ? 366u : 365u)) days -= leap(year++) ? 366 : 365;
    static constexpr unsigned kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned month = 0;
    for (; month < 12; ++month) {
        unsigned len = kMonth[month] + (month == 1 && leap(year) ? 1 : 0);
        if (days < len) break;
        days -= len;
    }
    return two(month + 1) + "/" + two(days + 1) + "/" + two(year) + " " + two(secs / 3600) + ":" +
           two(secs / 60 % 60) + ":" + two(secs % 60);
}

std::string hex(unsigned v, int digits) {
    char buf[16];
    // Uppercase hex padded with zeros to the given width; a wider value keeps all its digits.
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

// "MM/DD/YY hh:mm:ss" of a local time.
std::string local_text(const CivilTime& t) {
    return two(static_cast<unsigned>(t.month)) + "/" + two(static_cast<unsigned>(t.day)) + "/" +
           two(static_cast<unsigned>(t.year)) + " " + two(static_cast<unsigned>(t.hour)) + ":" +
           two(static_cast<unsigned>(t.minute)) + ":" + two(static_cast<unsigned>(t.second));
}

struct UnitNow {
    std::uint32_t unit_time = 0;
    UnitLocalTime local;
};

UnitNow unit_now(UnitEngine& u) {
    const UnitConfigState& c = unit_config(u);
    UnitNow n;
    // The unit time and its local time are taken from one reading, so a record's head and its
    // fields agree.
    n.unit_time = c.unit_time_now();
    n.local = unit_local_time(n.unit_time, c.time_zone);
    return n;
}

// The head of a coded record made now: time, zone (a 3-character zone is followed by a blank), type,
// the value the decoding does not use.
std::string coded_head(const UnitNow& now, std::uint8_t type) {
    // The zone is padded or cut to 4 characters: "EST" becomes "EST ", and "AKST" stays as it is.
    std::string zone = now.local.abbreviation.substr(0, 4);
    while (zone.size() < 4) zone += ' ';
    // 17 characters of local time, a 4-character zone, the type as two hex digits, then "0000".
    return local_text(now.local.time) + zone + hex(type, 2) + "0000";
}

void append_record(UnitEngine& u, const std::string& coded) {
    SimEventLog& log = event_log(u);
    // Old firmware keeps the coded text as it is. New firmware decodes it here, and a record that
    // does not decode is dropped without any error.
    if (coded_unit(u)) {
        log.coded.push_back(coded);
    } else if (std::optional<SimLogRecord> record = text_record_of(coded)) {
        log.records.push_back(std::move(*record));
    }
}

// The alert's duration from its "+HHMM" field, in minutes (0 when there is none).
int duration_minutes(const std::string& header) {
    const std::size_t plus = header.find('+');
    // With no '+', or fewer than four characters after it, the result is 0; "+0130" gives 90.
    if (plus == std::string::npos || plus + 5 > header.size()) return 0;
    int digits[4];
    for (int i = 0; i < 4; ++i) {
        const char c = header[plus + 1 + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return 0;
        digits[i] = c - '0';
    }
    return (digits[0] * 10 + digits[1]) * 60 + digits[2] * 10 + digits[3];
}

void install(UnitEngine& u) {
    u.set_handler(kLogSizeCommand, log_size);
    u.set_handler(kLogRecordCommand, log_record);
    u.set_handler(kLogQueryCommand, coded_record);
    u.set_handler(kLogEraseCommand, erase);
    // The environment variable replaces the log at install with the given number of seeded
    // records. Text logs are capped at kLargestLogTotal - 1, and a value that is not a number
    // seeds none.
    if (const char* n = std::getenv("ONDREL_UNIT_SIM_LOG_RECORDS")) {
        std::size_t count = std::strtoul(n, nullptr, 10);
        SimEventLog& log = event_log(u);
        log.records.clear();
        log.coded.clear();
        if (coded_unit(u)) seed_coded_event_log(log, count);
        else seed_event_log(log, std::min<std::size_t>(count, kLargestLogTotal - 1));
    }
}

const SimHandlerModule log_module(install);

}  // namespace

SimEventLog& event_log(UnitEngine& unit) {
    std::any& slot = unit.store()[kStoreKey];
    // The log is created on first use, and demo content is loaded in the form this firmware keeps.
    if (!slot.has_value()) {
        SimEventLog log;
        std::string bad_record;
        if (unit.options().demo_content)
            set_event_log(log, coded_records_from_text(demo_event_log_text()), coded_unit(unit), bad_record);
        slot = std::move(log);
    }
    return *std::any_cast<SimEventLog>(&slot);
}

std::string originated_header(UnitEngine& unit, const std::string& alert) {
    const SystemSettingsBlock& settings = unit_config(unit).config.system_settings;
    // The station is padded or cut to 8 characters ("KXYZ" becomes "KXYZ    "). The originator is
    // its first three characters, or "EAS" when it is empty.
    std::string station = settings.station_id.substr(0, 8);
    while (station.size() < 8) station += ' ';
    std::string originator = settings.originator.empty() ? std::string("EAS") : settings.originator.substr(0, 3);
    const std::string issued = eas_issue_time(unix_from_unit_time(unit_config(unit).unit_time_now()));
    // A header of "RWT-012345+0015-" becomes "ZCZC-EAS-RWT-012345+0015-", then the issue time,
    // then "-KXYZ    -".
    return "ZCZC-" + originator + "-" + alert + issued + "-" + station + "-";
}

void log_alert_transmitted(UnitEngine& unit, const std::string& header, std::uint8_t source) {
    const UnitNow now = unit_now(unit);
    // The record's end time is now plus the header's duration: "+0015" puts it 900 s later.
    const std::uint32_t expires = now.unit_time + static_cast<std::uint32_t>(duration_minutes(header)) * 60;
    const UnitLocalTime until = unit_local_time(expires, unit_config(unit).time_zone);
    std::string text = header;
    // The record's data must reach its shortest length: a short header is padded as the unit pads it.
    while (text.size() < 42) text += ' ';
    // After the head come four zero hex digits, the source, 01, the start and end in local time,
    // and the padded header.
    append_record(unit, coded_head(now, kLogEasMessage) + hex(0, 4) + hex(source, 2) + hex(1, 2) +
                            local_text(now.local.time) + local_text(until.time) + text);
}

void log_eom_transmitted(UnitEngine& unit, std::uint8_t source) {
    append_record(unit, coded_head(unit_now(unit), kLogEom) + hex(source, 2) + hex(1, 2));
}

void log_alert_aborted(UnitEngine& unit, const std::string& header) {
    const UnitNow now = unit_now(unit);
    if (coded_unit(unit)) {
        // The coded records know no operator's abort (0x1A names invalid audio as the cause): the unit
        // logs the End-Of-Message that ended the alert.
        append_record(unit, coded_head(now, kLogEom) + hex(kLogSourceUser, 2) + hex(1, 2));
        return;
    }
    // On new firmware this is a text record of the invalid-audio type. Its time stamp comes from
    // decoding a coded head made now, so it matches the other records; if that decoding fails,
    // nothing is logged.
    SimLogRecord record{text_record_type(kLogInvalidAudioAbort, false), 0, {}};
    std::optional<SimLogRecord> stamped = text_record_of(coded_head(now, kLogInvalidAudioAbort) + "00");
    if (!stamped) return;
    record.time_stamp = stamped->time_stamp;
    record.text = local_text(now.local.time) + " " + now.local.abbreviation + " Alert Aborted by the User";
    if (!header.empty()) record.text += "\r\nAborted Alert: " + header;
    event_log(unit).records.push_back(std::move(record));
}

void log_firmware_upgraded(UnitEngine& unit, std::uint32_t old_version, std::uint32_t new_version) {
    // Each half of a version is clamped to one byte: 0x00030012 gives "03" and "12", and a low
    // half of 0x0100 gives "FF".
    auto byte = [](std::uint32_t v) { return hex(std::min<std::uint32_t>(v, 0xFF), 2); };
    append_record(unit, coded_head(unit_now(unit), kLogFirmwareUpgraded) + byte(old_version >> 16) +
                            byte(old_version & 0xFFFF) + byte(new_version >> 16) + byte(new_version & 0xFFFF));
}

void seed_event_log(SimEventLog& log, std::size_t count, std::uint32_t first_time_stamp) {
    // Types rotate over 17 entries by the current record count, so seeding again continues the
    // rotation where it stopped.
    static constexpr std::uint16_t kTypes[] = {51, 60, 64, 52, 61, 65, 53, 62, 66, 54, 63, 67, 55, 68, 56, 69, 57};
    static constexpr std::size_t kKinds = sizeof kTypes / sizeof kTypes[0];
    for (std::size_t i = 0; i < count; ++i) {
        SimLogRecord r;
        r.type = kTypes[(log.records.size()) % kKinds];
        // Records are one minute apart from first_time_stamp.
        r.time_stamp = first_time_stamp + static_cast<std::uint32_t>(i) * 60;
        std::string when = stamp_text(r.time_stamp) + " UTC";
        // Types up to 57 are system records, 60 to 62 playback records, and the rest receive
        // records.
        if (r.type <= 57) {
            r.text = when + " System Status: Event " + std::to_string(r.type) + "\r\nSystem Check Completed";
        } else if (r.type <= 62) {
            r.text = when + " Alert Playback Status: Event " + std::to_string(r.type) +
                     "\r\nAudio Message Played on Channel 1";
        } else {
            r.text = when + " Receive Log: EAS Message Received from Channel: 2\r\n"
                            "EAS Header: ZCZC-EAS-RWT-001001+0015-0011200-KXYZ/TV -\r\n"
                            "Event: a Required Weekly Test (record " + std::to_string(log.records.size() + 1) + ")";
        }
        log.records.push_back(std::move(r));
    }
}

void seed_coded_event_log(SimEventLog& log, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Times start 600000000 seconds after 2000 (as stamp_text counts them) and are one minute
        // apart, continuing from the existing record count. The three kinds rotate by that count
        // too.
        std::string head = stamp_text(600000000u + static_cast<std::uint32_t>(log.coded.size()) * 60) + "EST ";
        switch (log.coded.size() % 3) {
            case 0: log.coded.push_back(head + "01ABCD0200"); break;  // EOM received on channel 2
            case 1: log.coded.push_back(head + "02ABCD0108"); break;  // attention tone on channel 1, 8 s
            default: log.coded.push_back(head + "1CABCD0000"); break; // DSP start-up
        }
    }
}

}  // namespace ondrel::sim
