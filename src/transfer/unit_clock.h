// The unit's clock: unit time (seconds since 2000-01-01 00:00:00 UTC, unsigned 32-bit), the clock
// payload of the set-time command, and the unit's local time in its own zone with the daylight rule.
#pragma once

#include <cstdint>
#include <string>

#include "config/bytes.h"

namespace ondrel {

// Seconds from 1970-01-01 to 2000-01-01.
inline constexpr std::int64_t kUnitEpochUnixSeconds = 946684800;

// The unit time of a PC time in seconds since 1970-01-01 UTC; 0 before 2000, saturated at the top.
std::uint32_t unit_time_from_unix(std::int64_t unix_seconds);
inline std::int64_t unix_from_unit_time(std::uint32_t unit_time) { return kUnitEpochUnixSeconds + unit_time; }

// 8 bytes: the unit time (big-endian), the time zone index (big-endian 16-bit), two zero bytes.
Bytes clock_payload(std::uint32_t unit_time, std::uint16_t time_zone);

struct CivilTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int weekday = 0;  // 0 = Sunday
};
CivilTime civil_from_unix(std::int64_t unix_seconds);

struct UnitLocalTime {
    CivilTime time;
    bool daylight = false;  // the hour was added
    std::string abbreviation;
};
// The unit time in the zone of that index (Part of the system settings): standard time is UTC plus the
// zone's offset; zones with a daylight abbreviation add an hour from the second Sunday of March, 02:00,
// to the first Sunday of November, 02:00 (standard time). The abbreviation is chosen from the local date
// and time shown: daylight in March from the 8th on (except a Sunday from the 8th to the 14th before
// 02:00), in April to October, and on a Sunday from November's 1st to 7th before 01:00; otherwise
// standard. Near the changes it can differ from the hour added (`daylight`).
UnitLocalTime unit_local_time(std::uint32_t unit_time, unsigned time_zone_index);

// "YYYY-MM-DD hh:mm:ss" of a civil time (the front ends use the PC's regional format instead).
std::string iso_text(const CivilTime& t);

}  // namespace ondrel
