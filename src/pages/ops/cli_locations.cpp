// "locations [CODE|NAME]": rows of the built-in location table.
//   no argument          every row
//   a number 1..99       the rows of that state or area
//   any other number     the row with that location code
//   two letters          the rows of the state with that postal abbreviation
//   "Baldwin, GA"        that state's row of that name
//   a name               every row of that name, in any state
// Words given separately are joined with blanks, so the name need not be quoted.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "config/location_table.h"

namespace ondrel {
namespace {

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::vector<const LocationRow*> matching_rows(const std::string& query) {
    std::vector<const LocationRow*> found;
    auto add_all = [&](std::span<const LocationRow> rows) {
        for (const LocationRow& r : rows) found.push_back(&r);
    };
    if (query.empty()) {
        add_all(location_rows());
    } else if (all_digits(query)) {
        unsigned long number = query.size() <= 6 ? std::stoul(query) : 0;
        if (number >= 1 && number <= 99) {
            add_all(state_locations(static_cast<std::uint32_t>(number)));
        } else if (const LocationRow* r = location_by_code(static_cast<std::uint32_t>(number))) {
            found.push_back(r);
        }
    } else if (const StateRow* s = state_by_abbreviation(query)) {
        add_all(state_locations(s->number));
    } else if (query.size() >= 4 && query[query.size() - 4] == ',') {
        if (const LocationRow* r = location_by_name(query)) found.push_back(r);
    } else {
        for (const LocationRow& r : location_rows())
            if (same_text(r.name, query)) found.push_back(&r);
    }
    return found;
}

const char* const kSummary =
    "Print the rows of the location table: all, a code, a state number or abbreviation, or a name "
    "(\"Baldwin, GA\").";

int run(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("locations", kSummary);
    args.positional("CODE|NAME", "A location code, a state number or abbreviation, or a name; words are joined.",
                    "[CODE|NAME...]")
        .positional_count(0, 64);
    if (auto status = args.parse(a, out, err)) return *status;
    std::string query;
    for (const QString& word : args.positionals()) {
        if (word.isEmpty()) return args.bad_usage(err, "an empty argument");
        if (!query.empty()) query += ' ';
        query += word.toStdString();
    }
    auto rows = matching_rows(query);
    if (rows.empty()) return args.failed(err, "no location matches '" + query + "'");
    for (const LocationRow* r : rows) {
        char code[8];
        std::snprintf(code, sizeof code, "%05u", static_cast<unsigned>(r->code));
        std::string abbreviation(r->abbreviation);
        abbreviation.resize(2, ' ');
        out << code << "  " << abbreviation << "  " << r->name << "\n";
    }
    return kExitDone;
}

const CliRegistration locations_command({"locations", "[CODE|NAME]", kSummary, run});

}  // namespace
}  // namespace ondrel
