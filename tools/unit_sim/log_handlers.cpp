// The unit's answers to the event log commands: log size, records of both generations, erase.
#include "log_handlers.h"

#include "demo_unit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "link/frames.h"
#include "link/reply_codes.h"
#include "logs/log_file_format.h"

namespace ondrel::sim {
namespace {

constexpr const char* kStoreKey = "event_log";

bool coded_unit(UnitEngine& u) { return has_coded_log_records(u.options().firmware_version); }

// The index of the record after the given time stamp: the record following the one that carries it
// (the first such, when several share it), else the first newer record; the size when no record is
// newer than it.
std::size_t index_after(const SimEventLog& log, std::uint32_t time_stamp) {
    const auto& r = log.records;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i].time_stamp == time_stamp) return i + 2;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i].time_stamp > time_stamp) return i + 1;
    return log.size();
}

Bytes size_reply(std::uint16_t size, std::uint32_t newest, std::size_t next) {
    Bytes b(8);
    put_be16(b, 0, size);
    put_be32(b, 2, newest);
    put_be16(b, 6, static_cast<std::uint16_t>(next));
    return b;
}

Reply log_size(UnitEngine& u, const Request& r) {
    SimEventLog& log = event_log(u);
    if (coded_unit(u)) return Reply::with(1, size_reply(static_cast<std::uint16_t>(log.coded.size()), 0, 1));
    const std::uint32_t newest = log.records.empty() ? 0 : log.records.back().time_stamp;
    const Bytes& p = r.payload;
    std::size_t next = 1;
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
        next = index_after(log, get_be32(p, 0));
    }
    return Reply::with(1, size_reply(log.size(), newest, next));
}

Reply log_record(UnitEngine& u, const Request& r) {
    if (r.payload.size() < 2) return Reply::with(reply::kBadParameter);
    const SimLogRecord* rec = event_log(u).at(get_be16(r.payload, 0));
    if (!rec) return Reply::with(reply::kBadParameter);
    Bytes b(8);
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
    if (index == 0 || index > coded.size()) return Reply::with(reply::kBadParameter);
    Bytes b{kSoh};
    b.insert(b.end(), coded[index - 1].begin(), coded[index - 1].end());
    b.push_back(kAck);
    return Reply::with(1, std::move(b));
}

Reply erase(UnitEngine& u, const Request& r) {
    if (!u.sessions().count(static_cast<std::int32_t>(r.value))) return Reply::with(reply::kNotPermitted);
    SimEventLog& log = event_log(u);
    log.records.clear();
    log.coded.clear();
    ++log.erased;
    return Reply::with(1);
}

std::string two(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02u", v % 100);
    return buf;
}

// "MM/DD/YY hh:mm:ss" of a time stamp (seconds since 2000-01-01).
std::string stamp_text(std::uint32_t t) {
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

void install(UnitEngine& u) {
    u.set_handler(kLogSizeCommand, log_size);
    u.set_handler(kLogRecordCommand, log_record);
    u.set_handler(kLogQueryCommand, coded_record);
    u.set_handler(kLogEraseCommand, erase);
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
    if (!slot.has_value()) {
        SimEventLog log;
        std::string bad_record;
        if (unit.options().demo_content)
            set_event_log(log, coded_records_from_text(demo_event_log_text()), coded_unit(unit), bad_record);
        slot = std::move(log);
    }
    return *std::any_cast<SimEventLog>(&slot);
}

void seed_event_log(SimEventLog& log, std::size_t count, std::uint32_t first_time_stamp) {
    static constexpr std::uint16_t kTypes[] = {51, 60, 64, 52, 61, 65, 53, 62, 66, 54, 63, 67, 55, 68, 56, 69, 57};
    static constexpr std::size_t kKinds = sizeof kTypes / sizeof kTypes[0];
    for (std::size_t i = 0; i < count; ++i) {
        SimLogRecord r;
        r.type = kTypes[(log.records.size()) % kKinds];
        r.time_stamp = first_time_stamp + static_cast<std::uint32_t>(i) * 60;
        std::string when = stamp_text(r.time_stamp) + " UTC";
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
        std::string head = stamp_text(600000000u + static_cast<std::uint32_t>(log.coded.size()) * 60) + "EST ";
        switch (log.coded.size() % 3) {
            case 0: log.coded.push_back(head + "01ABCD0200"); break;  // EOM received on channel 2
            case 1: log.coded.push_back(head + "02ABCD0108"); break;  // attention tone on channel 1, 8 s
            default: log.coded.push_back(head + "1CABCD0000"); break; // DSP start-up
        }
    }
}

}  // namespace ondrel::sim
