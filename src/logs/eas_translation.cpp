/*
 * Builds the log's plain-language sentence for an EAS (SAME) header. It reads the header's fields
 * at fixed offsets from "ZCZC-", looks up the originator here and the event and locations in the
 * configuration tables, and names each known location. The expiry clause or a fixed local-access
 * sentence comes next, followed by the sending station's identification. eas_originator_name
 * serves both the sentence and callers that need only the originator.
 */
#include "logs/eas_translation.h"

#include <array>

#include "config/event_table.h"
#include "config/location_table.h"

namespace ondrel {
namespace {

struct Originator {
    std::string_view code;
    std::string_view article;
    std::string_view name;
};
// Lookup is by exact three-character code. An empty article, as for CIV, gives the name alone.
constexpr std::array<Originator, 4> kOriginators = {{
    {"CIV", "", "Civil Authorities"},
    {"EAS", "A", "Broadcast Station or Cable System"},
    {"PEP", "A", "Primary Entry Point System"},
    {"WXR", "The", "National Weather Service"},
}};

constexpr std::string_view kLocalAccessSentence = "A Local Authority Initiated a Direct Community Access";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits; -1 when any character is not a digit.
long digits_value(std::string_view s) {
    // An empty run gives 0, not -1. The caller passes at most five digits, so the value stays
    // small.
    long v = 0;
    for (char c : s) {
        if (!is_digit(c)) return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool is_blank_or_control(char c) { return static_cast<unsigned char>(c) <= ' '; }

// One location group "PSSCCC" as its words in the sentence (without the ", " behind it); nothing
// when the location is not in the table.
bool append_location(std::string& out, std::string_view group) {
    // Characters 1 to 5 (SSCCC) form the table code; character 0 (P) only chooses the subdivision
    // prefix.
    long code = digits_value(group.substr(1, 5));
    if (code < 0) return false;
    const LocationRow* row = location_by_code(static_cast<std::uint32_t>(code));
    if (!row) return false;
    std::string_view name = row->name;
    // Locations in offshore marine areas are named by their marine description instead of the
    // table name.
    if (is_offshore_marine_area(row->state)) name = offshore_marine_description(row->code);
    if (is_digit(group[0])) {
        std::string_view prefix = subdivision_name(static_cast<unsigned>(group[0] - '0'));
        if (!prefix.empty()) {
            out += prefix;
            out += ' ';
        }
    }
    out += name;
    // The abbreviation is added only for codes not ending in 000.
    if (row->code % 1000 != 0 && !row->abbreviation.empty()) {
        out += ' ';
        out += row->abbreviation;
    }
    out += ", ";
    return true;
}

// The sending station: characters 15-22 counted from the "+" (the 8-character identification).
std::string station_identification(std::string_view from_plus) {
    // From the "+", "TTTT-JJJHHMM-" takes 14 characters, so the identification starts at offset
    // 14.
    std::string_view id = from_plus.substr(14, 8);
    if (!id.empty() && id.back() == '-') id.remove_suffix(1);
    while (!id.empty() && is_blank_or_control(id.front())) id.remove_prefix(1);
    while (!id.empty() && is_blank_or_control(id.back())) id.remove_suffix(1);
    return std::string(id);
}

}  // namespace

std::string eas_originator_name(std::string_view code) {
    for (const Originator& o : kOriginators) {
        if (o.code != code) continue;
        if (o.article.empty()) return std::string(o.name);
        return std::string(o.article) + " " + std::string(o.name);
    }
    return {};
}

EasTranslation translate_eas_header(std::string_view header, std::string_view expiration_time,
                                    std::string_view time_zone) {
    EasTranslation t;
    std::size_t start = header.find("ZCZC-");
    // Headers with fewer than 40 characters from "ZCZC-" are rejected, which leaves room for the
    // fields read at fixed offsets.
    if (start == std::string_view::npos || header.size() - start < 40) return t;
    std::string_view h = header.substr(start);

    std::string originator = eas_originator_name(h.substr(5, 3));
    if (originator.empty()) originator = "An Unknown Originator";

    int event_index = event_code_index(h.substr(9, 3));
    if (event_index < 0) return t;
    const EventCode& event = event_codes()[static_cast<std::size_t>(event_index)];
    t.originator = originator;
    t.event = event_name_with_article(event);

    std::string s = originator + " Issued " + t.event + " for the following Counties: ";
    std::size_t p = 12;
    // Each "-PSSCCC" group is 7 characters. Scanning stops at the "+" or when fewer than 7 remain.
    // append_location's result is ignored, so unknown locations are simply left out.
    while (h.size() - p >= 7 && h[p] == '-') {
        append_location(s, h.substr(p + 1, 6));
        p += 7;
    }

    if (static_cast<std::size_t>(event_index) < kFirstLocalAccessEvent) {
        // Turns the comma of the last ", " into a period. With no location named, the ":" of
        // "Counties: " becomes the period.
        s[s.size() - 2] = '.';
        s += " Effective Until ";
        s += expiration_time;
        s += ' ';
        s += time_zone;
        s += '.';
    } else {
        // Local-access events drop the originator, event and locations from the sentence, though
        // t.originator and t.event stay filled.
        s = kLocalAccessSentence;
    }

    // The station is appended only when at least 20 characters follow the "+", enough to reach
    // into the identification field.
    if (p < h.size() && h[p] == '+' && h.size() - p >= 20) {
        s += ' ';
        s += station_identification(h.substr(p));
    }
    t.sentence = std::move(s);
    return t;
}

}  // namespace ondrel
