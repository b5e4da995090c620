/*
 * Answers look-ups over the generated location and state tables: states by number or abbreviation,
 * one area's slice of rows, locations by code or by name, and fixed texts for subdivisions and
 * offshore marine areas. Each search is a linear scan. The state table supplies an area's first
 * row so a location search can start there, and a usable hint moves the start further. Results
 * point into the static tables, or are nullptr or empty when nothing matches.
 */
#include "config/location_table.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ondrel {
namespace {

// Goes through unsigned char because std::toupper is undefined for negative values other than EOF,
// and a plain char above 127 can be negative.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

// A hint is taken only inside the table and past its first two rows, as the unit's own look-up does.
bool usable_hint(std::size_t hint) { return hint >= 2 && hint < location_rows().size(); }

// Nine names, one for each bit of kAllSubdivisions (511 sets bits 0..8).
constexpr std::array<std::string_view, 9> kSubdivisionNames = {
    "Northwest", "North", "Northeast", "West", "Central", "East", "Southwest", "South", "Southeast"};

struct MarineDescription {
    std::uint32_t code;
    std::string_view text;
};
// Each code is an area's whole-area code, area x 1000 with county 0, so code / 1000 gives the area
// number that is_offshore_marine_area compares against.
constexpr std::array<MarineDescription, 8> kOffshoreMarine = {{
    {57000, "Eastern North Pacific Ocean and along US West Coast from Canadian border to Mexican border"},
    {58000,
     "North Pacific Ocean near Alaska and along Alaska coastline including the Bering Sea and the Gulf of Alaska"},
    {59000, "Central Pacific Ocean including Hawaiian waters"},
    {61000, "South Central Pacific Ocean including American Samoa waters"},
    {65000, "Western Pacific Ocean including Mariana Island waters"},
    {73000,
     "Western North Atlantic Ocean and along US East Coast, from Canadian border South to Currituck Beach Light NC"},
    {75000,
     "Western North Atlantic Ocean and along US East Coast, South of Currituck Beach Light NC following the "
     "coastline into Gulf of Mexico to Bonita Beach FL, including the Caribbean"},
    {77000, "Gulf of Mexico and along the US Gulf Coast from the Mexican border to Bonita Beach FL"},
}};

}  // namespace

const StateRow* state_by_number(std::uint32_t number) {
    for (const StateRow& s : state_rows())
        if (s.number == number) return &s;
    return nullptr;
}

const StateRow* state_by_abbreviation(std::string_view abbreviation) {
    if (abbreviation.size() != 2) return nullptr;
    for (const StateRow& s : state_rows())
        if (!s.abbreviation.empty() && equal_ignoring_case(s.abbreviation, abbreviation)) return &s;
    return nullptr;
}

std::size_t state_first_row(std::uint32_t number) {
    // A number outside 1..99 returns 0 without a scan, and so does an unknown number, which
    // callers cannot tell apart from row 0.
    if (number < 1 || number > 99) return 0;
    const StateRow* s = state_by_number(number);
    return s ? s->first_row : 0;
}

std::size_t state_first_row(std::string_view abbreviation) {
    const StateRow* s = state_by_abbreviation(abbreviation);
    return s ? s->first_row : 0;
}

std::span<const LocationRow> state_locations(std::uint32_t number) {
    const StateRow* s = state_by_number(number);
    if (!s) return {};
    auto rows = location_rows();
    // Relies on the rows being ordered by code, which keeps one area's rows together; the walk
    // stops at another area's row or at the table's end.
    std::size_t end = s->first_row;
    while (end < rows.size() && rows[end].state == number) ++end;
    return rows.subspan(s->first_row, end - s->first_row);
}

bool is_marine_area(std::uint32_t state_number) {
    const StateRow* s = state_by_number(state_number);
    return s && s->abbreviation.empty();
}

const LocationRow* location_by_code(std::uint32_t code, std::size_t hint) {
    if (!is_location_code(code)) return nullptr;
    auto rows = location_rows();
    // With no usable hint the scan starts at the code's area; for example, 13121 starts at area
    // 13's first row. An unknown area gives 0, so the whole table is scanned. The scan only moves
    // forward, so a hint past the matching row finds nothing.
    std::size_t start = usable_hint(hint) ? hint : state_first_row(code / 1000);
    for (std::size_t i = start; i < rows.size(); ++i)
        if (rows[i].code == code) return &rows[i];
    return nullptr;
}

const LocationRow* location_by_name(std::string_view text, std::size_t hint) {
    std::string_view name = text;
    std::string_view state;
    // Splits off a trailing state. In "Baldwin, GA" (11 characters) index 7 holds the comma, which
    // gives state "GA" and name "Baldwin"; the space after the comma is dropped with it.
    if (text.size() >= 4 && text[text.size() - 4] == ',') {
        state = text.substr(text.size() - 2);
        name = text.substr(0, text.size() - 4);
    }
    auto rows = location_rows();
    // With neither a hint nor a state the scan starts at row 0, and an unknown abbreviation also
    // gives row 0.
    std::size_t start = usable_hint(hint) ? hint : (state.empty() ? 0 : state_first_row(state));
    for (std::size_t i = start; i < rows.size(); ++i) {
        if (!equal_ignoring_case(rows[i].name, name)) continue;
        // Whole-area rows carry no abbreviation, so a name given with a state matches only county
        // rows.
        if (!state.empty() && !equal_ignoring_case(rows[i].abbreviation, state)) continue;
        return &rows[i];
    }
    return nullptr;
}

std::size_t location_index(const LocationRow& row) {
    // The index is a pointer difference from the table start, so it is meaningful only for rows
    // that belong to location_rows().
    return static_cast<std::size_t>(&row - location_rows().data());
}

std::string location_label(const LocationRow& row) {
    std::string s(row.name);
    if (!row.abbreviation.empty()) {
        s += ", ";
        s += row.abbreviation;
    }
    return s;
}

std::string_view subdivision_name(unsigned digit) {
    return digit >= 1 && digit <= kSubdivisionNames.size() ? kSubdivisionNames[digit - 1] : std::string_view();
}

bool is_offshore_marine_area(std::uint32_t state_number) {
    return std::any_of(kOffshoreMarine.begin(), kOffshoreMarine.end(),
                       [&](const MarineDescription& m) { return m.code / 1000 == state_number; });
}

std::string_view offshore_marine_description(std::uint32_t code) {
    for (const MarineDescription& m : kOffshoreMarine)
        if (m.code == code) return m.text;
    return {};
}

}  // namespace ondrel
