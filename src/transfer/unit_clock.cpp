#include "transfer/unit_clock.h"

#include <cstdio>

#include "config/time_zones.h"

namespace ondrel {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Day of month of the n-th Sunday of a month.
int nth_sunday(int year, int month, int n) {
    const std::int64_t first = days_from_civil(year, month, 1);
    const int weekday = static_cast<int>(((first % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return 1 + (7 - weekday) % 7 + 7 * (n - 1);
}

// The label rule of the unit's time display, read from the local date and time alone: March from the
// 8th on (but not before 02:00 on a Sunday from the 8th to the 14th), April to October, and a Sunday from
// November's 1st to 7th before 01:00. It differs from the hour rule around the changes on purpose: it is
// what the unit's own display shows.
bool daylight_label(const CivilTime& t) {
    const bool sunday = t.weekday == 0;
    if (t.month == 3) return t.day >= 8 && !(sunday && t.day <= 14 && t.hour < 2);
    if (t.month >= 4 && t.month <= 10) return true;
    if (t.month == 11) return sunday && t.day <= 7 && t.hour < 1;
    return false;
}

}  // namespace

std::uint32_t unit_time_from_unix(std::int64_t unix_seconds) {
    const std::int64_t t = unix_seconds - kUnitEpochUnixSeconds;
    if (t <= 0) return 0;
    if (t > 0xFFFFFFFFll) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(t);
}

Bytes clock_payload(std::uint32_t unit_time, std::uint16_t time_zone) {
    Bytes b(8, 0);
    put_be32(b, 0, unit_time);
    put_be16(b, 4, time_zone);
    return b;
}

CivilTime civil_from_unix(std::int64_t s) {
    const std::int64_t days = floor_div(s, 86400);
    const std::int64_t secs = s - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    t.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
    return t;
}

UnitLocalTime unit_local_time(std::uint32_t unit_time, unsigned time_zone_index) {
    const TimeZone& zone = time_zone(time_zone_index);
    const std::int64_t standard = unix_from_unit_time(unit_time) + std::int64_t{zone.utc_offset_hours} * 3600;
    UnitLocalTime r;
    if (!zone.daylight.empty()) {
        const CivilTime s = civil_from_unix(standard);
        const std::int64_t begin = days_from_civil(s.year, 3, nth_sunday(s.year, 3, 2)) * 86400 + 2 * 3600;
        const std::int64_t end = days_from_civil(s.year, 11, nth_sunday(s.year, 11, 1)) * 86400 + 2 * 3600;
        r.daylight = standard >= begin && standard < end;
    }
    r.time = civil_from_unix(standard + (r.daylight ? 3600 : 0));
    r.abbreviation = std::string(!zone.daylight.empty() && daylight_label(r.time) ? zone.daylight : zone.standard);
    return r;
}

std::string iso_text(const CivilTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace ondrel
