// The built-in table of locations (every state, territory, marine area and county with its FIPS
// location number) and the table of states and areas. Both are generated at build time from
// data/locations.csv and data/states.csv; nothing here depends on how many rows they hold.
//
// A location code is state x 1000 + county (county 0 = the whole state or area); valid codes are
// 1,000..99,999.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ondrel {

struct LocationRow {
    std::uint16_t state = 0;        // state or area number, code / 1000
    std::uint32_t code = 0;         // state x 1000 + county
    std::string_view abbreviation;  // postal abbreviation; empty on the whole-area row
    std::string_view name;          // at most 40 characters
};

struct StateRow {
    std::uint16_t first_row = 0;    // index of the area's whole-area row in location_rows()
    std::uint16_t number = 0;
    std::string_view abbreviation;  // empty for marine areas
    std::string_view name;          // at most 40 characters
};

inline constexpr std::uint32_t kFirstLocationCode = 1000;
inline constexpr std::uint32_t kLastLocationCode = 99999;
constexpr bool is_location_code(std::uint32_t code) {
    return code >= kFirstLocationCode && code <= kLastLocationCode;
}

// All rows, ordered by code; every state or area begins with its whole-area row (county 0).
std::span<const LocationRow> location_rows();
// The states and Washington, D.C. alphabetically, then the territories, then the marine areas:
// the order in which the operator picks a state.
std::span<const StateRow> state_rows();

// ---- States and areas ----
const StateRow* state_by_number(std::uint32_t number);
// Exactly two characters, compared without regard to letter case; marine areas have none.
const StateRow* state_by_abbreviation(std::string_view abbreviation);
// Index of the area's first row in location_rows(); 0 when the number is not 1..99 or unknown.
std::size_t state_first_row(std::uint32_t number);
std::size_t state_first_row(std::string_view abbreviation);
// The rows of one state or area, whole-area row first; empty when the number is unknown.
std::span<const LocationRow> state_locations(std::uint32_t number);
// The marine areas: the areas without a postal abbreviation (coastal waters and the Great Lakes).
bool is_marine_area(std::uint32_t state_number);

// ---- Locations ----
// The first row with that code, searching forward from the hint when it lies in 2..last row,
// else from the first row of the code's state. nullptr when there is none.
const LocationRow* location_by_code(std::uint32_t code, std::size_t hint = 0);
// By name, compared without regard to letter case. "Baldwin, GA" (comma four characters from the
// end) names the row of that state; a name alone gives the first row with that name. The search
// starts at the hint when it lies in 2..last row, else at the state's first row (the first row of
// the table without a state). nullptr when nothing matches.
const LocationRow* location_by_name(std::string_view text, std::size_t hint = 0);
// Index of a row returned by the look-ups above.
std::size_t location_index(const LocationRow& row);
// "Baldwin, AL" for a county, "All of Alabama" or "Lake Erie" for a whole-area row.
std::string location_label(const LocationRow& row);

// ---- Subdivisions ----
// Bit i of a subdivision mask is SAME subdivision digit i + 1.
inline constexpr std::uint16_t kAllSubdivisions = 511;
// "Northwest" .. "Southeast" for the digits 1..9; empty for any other digit.
std::string_view subdivision_name(unsigned digit);

// ---- Offshore marine areas in alert translations ----
// The areas 57, 58, 59, 61, 65, 73, 75 and 77, which alert translations name by their long description.
bool is_offshore_marine_area(std::uint32_t state_number);
// The long description of such an area's code (57000 ...); empty for any other code.
std::string_view offshore_marine_description(std::uint32_t code);

}  // namespace ondrel
