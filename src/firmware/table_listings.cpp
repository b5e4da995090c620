#include "firmware/table_listings.h"

#include <algorithm>
#include <string_view>

#include "config/location_table.h"

namespace ondrel::firmware {
namespace {

constexpr const char* kEol = "\r\n";

// The ".sdata" text of an abbreviation and a name: a row without an abbreviation has two 0 bytes in
// its place; a name of 40 or more characters fills its field, a shorter one is closed with a 0 byte.
std::string sdata(std::string_view abbreviation, std::string_view name) {
    std::string s = "\t\t\t\t.sdata\t\t";
    if (abbreviation.empty()) s += "<0>,<0>,\"";
    else (s += "\"") += abbreviation;
    s += name;
    s += name.size() >= 40 ? "\"" : "\",<0>";
    return s + kEol;
}

bool space_prefixed(unsigned code) {
    return (code >= 57 && code <= 59) || code == 61 || code == 65 || code == 73 || code == 75 || code == 77 ||
           (code >= 91 && code <= 94) || (code >= 96 && code <= 98);
}
bool underscore_prefixed(unsigned code) {
    return code == 60 || code == 64 || code == 66 || (code >= 68 && code <= 70) || code == 72 || code == 74 ||
           code == 78;
}

}  // namespace

std::string fips_listing() {
    std::string out;
    const auto rows = location_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (r.code < 1 || r.code > 99999) continue;
        out += "\t\t\t\t.data.w\t\t" + std::to_string(r.state) + kEol;
        out += "\t\t\t\t.data.l\t\t" + std::to_string(r.code) + kEol;
        // Whole-area rows carry no abbreviation of their own; their state's stands in (marine areas have none).
        std::string_view abbreviation = r.abbreviation;
        if (abbreviation.empty())
            if (const StateRow* state = state_by_number(r.state)) abbreviation = state->abbreviation;
        out += sdata(abbreviation, r.name);
        out += "\t\t\t\t\t.org\t_dbFIPS + (fpsSIZ * " + std::to_string(i + 1) + ")" + kEol;
    }
    return out;
}

std::string states_listing() {
    std::string out;
    const auto rows = location_rows();
    for (unsigned code = 0; code < 100; ++code) {
        auto first = std::find_if(rows.begin(), rows.end(), [&](const LocationRow& r) { return r.state == code; });
        std::size_t count = 0;
        for (auto it = first; it != rows.end() && it->state == code; ++it) ++count;
        out += "\t\t\t\t.data.w\t\t" + std::to_string(code) + ", " + std::to_string(count) + kEol;
        if (count == 0) {
            out += std::string("\t\t\t\t.data.l\t\t0, 0") + kEol;
        } else {
            out += "\t\t\t\t.data.l\t\t_dbFIPS + (fpsSIZ * " + std::to_string(first - rows.begin()) + ")" + kEol;
            const StateRow* state = state_by_number(code);
            std::string name = state ? std::string(state->name) : std::string(first->name);
            if (space_prefixed(code)) name = " " + name;
            else if (underscore_prefixed(code)) name = "_" + name;
            if (name.size() > 40) name.resize(40);
            out += sdata(state ? state->abbreviation : std::string_view(), name);
        }
        out += "\t\t\t\t\t.org\t_States + (sttSIZ * " + std::to_string(code + 1) + ")" + kEol;
    }
    return out;
}

}  // namespace ondrel::firmware
