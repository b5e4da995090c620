/*
 * Holds the seventeen zones a unit can use, each with its UTC offset in hours, standard and
 * daylight abbreviations and display name, in one function-local constant table; time_zone maps a
 * stored system-settings value to its row.
 */
#include "config/time_zones.h"

namespace ondrel {

const std::array<TimeZone, kTimeZoneCount>& time_zone_table() {
    // Values 0 and 1 are both Eastern time: the editor writes 0 for its first list entry.
    static constexpr std::array<TimeZone, kTimeZoneCount> kTable = {{
        {-5, "EST", "EDT", "Eastern Std/Day"},
        {-5, "EST", "EDT", "Indiana Eastern"},
        {-6, "CST", "CDT", "Central Std/Day"},
        {-7, "MST", "MDT", "Mountain Std/Day"},
        {-7, "MST", "", "Arizona Mountain"},
        {-8, "PST", "PDT", "Pacific Std/Day"},
        {-9, "AKST", "AKDT", "Alaska Std/Day"},
        {-10, "HST", "", "Hawaiian Std Time"},
        {-11, "SST", "", "Samoa Std Time"},
        {-4, "AST", "", "Atlantic Std Time"},
        {9, "PWT", "", "Palau Time"},
        {10, "CHST", "", "Chamorro Std Time"},
        {10, "YAPT", "", "Yap Time"},
        {11, "PONT", "", "Ponape Time"},
        {12, "KOST", "", "Kosrae Time"},
        {12, "MHT", "", "Marshall Islands Time"},
        {12, "WAKT", "", "Wake Time"},
    }};
    return kTable;
}

const TimeZone& time_zone(unsigned index) {
    const auto& table = time_zone_table();
    // Any index past the end, such as 17 or 200, falls back to row 1, so the caller always gets a
    // reference into the table.
    return index < table.size() ? table[index] : table[1];
}

}  // namespace ondrel
