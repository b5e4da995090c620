// The time zones a unit can be set to. The stored time zone value of the system settings is the
// index into this table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ondrel {

struct TimeZone {
    int utc_offset_hours;
    std::string_view standard;  // standard-time abbreviation
    std::string_view daylight;  // daylight-time abbreviation; empty where the zone has none
    std::string_view name;
};

inline constexpr std::size_t kTimeZoneCount = 17;

const std::array<TimeZone, kTimeZoneCount>& time_zone_table();
// The zone of a stored value; values outside the table read as 1 (what validation makes of them).
const TimeZone& time_zone(unsigned index);

}  // namespace ondrel
