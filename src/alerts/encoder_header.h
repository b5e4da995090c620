// The EAS header the encoder utility composes from the operator's choices (event, counties,
// duration), the checks made before it is sent, and its plain-language reading.
//   RWT, county 18097, 0 h 15 min  ->  "RWT-018097+0015-"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/counties.h"

namespace ondrel {

// The events offered: the event code table from its third row up to the local access events.
inline constexpr std::size_t kFirstEncoderEvent = 2;
inline constexpr std::size_t kEncoderEventCount = 51;
// "RWT - Required Weekly Test", one per offered event.
std::vector<std::string> encoder_event_items();
// The list position of the event code; -1 when it is not offered.
int encoder_event_item_index(std::string_view code);

// A unit takes at most this many locations in one alert.
inline constexpr std::size_t kMaxEncoderCounties = 31;

struct EncoderCounty {
    std::uint32_t code = 0;
    std::string item;  // "Marion, IN (18097)", "Marion, IN, Northwest (18097)"
};
// The site's configured counties, sorted by their shown text.
std::vector<EncoderCounty> encoder_county_items(const CountiesBlock& counties);
// The 5-digit code an item ends with: the five characters before its closing parenthesis.
std::string county_code_of_item(std::string_view item);

// "-018097" for each checked item, in list order.
std::string county_part(const std::vector<std::string>& checked_items);
// Event code (first 3 characters of the event item), county part, "+HHMM-".
std::string compose_eas_header(std::string_view event_item, std::string_view county_part, int hours, int minutes);

// Why a header may not be sent as an event (an EOM needs neither county nor duration).
enum class EncodeRefusal { None, NoCounty, InvalidDuration };
EncodeRefusal check_event_header(std::string_view header, int hours, int minutes);
// At least 15 minutes; from an hour on, whole or half hours only.
bool valid_event_duration(int hours, int minutes);
inline constexpr std::string_view kMaxCountiesTitle = "Maximum Counties";
inline constexpr std::string_view kMaxCountiesText = "A Maximum of 31 Counties are Allowed.";
inline constexpr std::string_view kNoCountyText =
    "Invalid EAS Message - No County Selected\n\nAt least one County must be added to the EAS Message.\n\nSelect "
    "at least one County and then try again.";
inline constexpr std::string_view kInvalidDurationText =
    "Invalid EAS Duration.\n\nThe Minimum Duration is 15 minutes.\nIf the duration is an hour or greater\nthe "
    "minutes must be set to either 0 or 30.\n\nEnter a valid EAS duration and then try again.";
std::string_view refusal_text(EncodeRefusal refusal);

// The end-of-message the unit takes in place of a header.
inline constexpr std::string_view kEomHeader = "NNNN";

// Everything the reading needs besides the header: who sends it, from when, until when.
struct HeaderReadingContext {
    std::string originator = "EAS";  // three letters
    std::string station_id;          // up to 8 characters
    int day_of_year = 1;             // issue time, UTC
    int hour = 0;
    int minute = 0;
    std::string expires;  // "12/13/26 00:15:00", as the log writes it
    std::string zone;     // "EST"
};
// The whole header a unit airs ("ZCZC-EAS-RWT-018097+0015-3461200-KXYZ    -").
std::string full_eas_header(std::string_view header, const HeaderReadingContext& context);
// The plain-language sentence the log decoder gives that header; empty when it has none.
std::string eas_header_reading(std::string_view header, const HeaderReadingContext& context);

}  // namespace ondrel
