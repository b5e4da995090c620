/*
 * Builds the encoder's event and county lists and composes and checks the EAS header from the
 * chosen items. encoder_event_items and encoder_event_item_index share one window of the event
 * table, so a list position and an event code map to each other. County labels end in the
 * five-digit code in parentheses, which county_code_of_item reads back for county_part.
 * compose_eas_header joins event, counties and duration; check_event_header and full_eas_header
 * then take that text, the latter adding the originator, issue time and station for
 * eas_header_reading.
 */
#include "alerts/encoder_header.h"

#include <algorithm>
#include <cstdio>

#include "config/event_table.h"
#include "config/location_table.h"
#include "logs/eas_translation.h"

namespace ondrel {

std::vector<std::string> encoder_event_items() {
    std::vector<std::string> items;
    items.reserve(kEncoderEventCount);
    for (std::size_t i = kFirstEncoderEvent; i < kFirstEncoderEvent + kEncoderEventCount; ++i) {
        const EventCode& e = event_codes()[i];
        items.push_back(std::string(e.code) + " - " + std::string(e.name));
    }
    return items;
}

int encoder_event_item_index(std::string_view code) {
    // Codes outside the encoder's window of the table give -1 as well as unknown codes.
    int row = event_code_index(code);
    if (row < static_cast<int>(kFirstEncoderEvent) || row >= static_cast<int>(kFirstEncoderEvent + kEncoderEventCount))
        return -1;
    return row - static_cast<int>(kFirstEncoderEvent);
}

namespace {
std::string five_digits(std::uint32_t code) {
    char buf[8];
    // Codes above 99999 keep their last five digits.
    std::snprintf(buf, sizeof buf, "%05u", static_cast<unsigned>(code % 100000));
    return buf;
}
}  // namespace

std::vector<EncoderCounty> encoder_county_items(const CountiesBlock& counties) {
    std::vector<EncoderCounty> items;
    for (const CountyEntry& e : counties.entries) {
        // Empty entries are skipped, so the list can be shorter than the block.
        if (e.empty()) continue;
        const LocationRow* row = location_by_code(e.code);
        // A code missing from the location table is labelled by its bare number.
        std::string item = row ? location_label(*row) : std::to_string(e.code);
        std::string parts = subdivisions_text_of(e.subdivisions);
        if (!parts.empty()) item += ", " + parts;
        item += " (" + five_digits(e.code) + ")";
        items.push_back({e.code, std::move(item)});
    }
    // Sorted by label text, so list order follows names, not codes.
    std::sort(items.begin(), items.end(),
              [](const EncoderCounty& a, const EncoderCounty& b) { return a.item < b.item; });
    return items;
}

std::string county_code_of_item(std::string_view item) {
    std::size_t close = item.rfind(')');
    // Fewer than five characters before the last ')' gives an empty code.
    if (close == std::string_view::npos || close < 5) return {};
    return std::string(item.substr(close - 5, 5));
}

std::string county_part(const std::vector<std::string>& checked_items) {
    std::string part;
    // Items ending "(12345)" and "(54321)" give "-012345-054321".
    for (const std::string& item : checked_items) part += "-0" + county_code_of_item(item);
    return part;
}

std::string compose_eas_header(std::string_view event_item, std::string_view counties, int hours, int minutes) {
    char duration[16];
    std::snprintf(duration, sizeof duration, "+%02d%02d-", std::clamp(hours, 0, 99), std::clamp(minutes, 0, 99));
    // The first three characters of the item are the event code: "ABC - x" with "-012345", 1 h 30
    // min gives "ABC-012345+0130-".
    return std::string(event_item.substr(0, 3)) + std::string(counties) + duration;
}

EncodeRefusal check_event_header(std::string_view header, int hours, int minutes) {
    // Event code and duration alone are 9 characters; one county makes 16.
    if (header.size() <= 15) return EncodeRefusal::NoCounty;
    return valid_event_duration(hours, minutes) ? EncodeRefusal::None : EncodeRefusal::InvalidDuration;
}

bool valid_event_duration(int hours, int minutes) {
    // Rejects 0 h 00 and 15 or 45 minutes once hours are above 0: 1 h 15 fails, 0 h 45 passes.
    return !((hours == 0 && minutes == 0) || (hours > 0 && (minutes == 15 || minutes == 45)));
}

std::string_view refusal_text(EncodeRefusal refusal) {
    switch (refusal) {
        case EncodeRefusal::NoCounty: return kNoCountyText;
        case EncodeRefusal::InvalidDuration: return kInvalidDurationText;
        case EncodeRefusal::None: break;
    }
    return {};
}

std::string full_eas_header(std::string_view header, const HeaderReadingContext& c) {
    char issued[16];
    std::snprintf(issued, sizeof issued, "%03d%02d%02d-", std::clamp(c.day_of_year, 1, 366), std::clamp(c.hour, 0, 23),
                  std::clamp(c.minute, 0, 59));
    // The station field is always 8 characters.
    std::string station = c.station_id.substr(0, 8);
    station.resize(8, ' ');
    // The originator keeps at most 3 characters; the issue time fields are clamped to their ranges
    // before printing.
    return "ZCZC-" + c.originator.substr(0, 3) + "-" + std::string(header) + issued + station + "-";
}

std::string eas_header_reading(std::string_view header, const HeaderReadingContext& context) {
    // Only the sentence of the translation is returned.
    return translate_eas_header(full_eas_header(header, context), context.expires, context.zone).sentence;
}

}  // namespace ondrel
