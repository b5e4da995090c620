/*
 * Holds the fixed table of 62 EAS event codes and the lookups over it. Each row gives the code,
 * its name, the article put before the name, class bits, default alert type and default priority;
 * the row index is the entry index in the EAS events block, which copies the class bits from here
 * and falls back to the alert type and priority when its own are out of range. Every lookup by
 * code is a linear search for an exact match.
 */
#include "config/event_table.h"

namespace ondrel {
namespace {

// Rows 0 and 1 carry alert type 3 and priority 15; every alert type is 0..3 and every priority is
// between 12 and 15, inside the 0..15 the events block accepts. Rows 53..61 hold LA1..LA9, and
// rows 60 and 61 are the ones an operator's own code may replace.
constexpr std::array<EventCode, kEventCodeCount> kEvents = {{
    {"EAN", "Emergency Action Notification", "an", 0x3F, 3, 15},  // 0
    {"EAT", "Emergency Action Termination", "an", 0x3F, 3, 15},  // 1
    {"RMT", "Required Monthly Test", "a", 0x0F, 2, 12},  // 2
    {"RWT", "Required Weekly Test", "a", 0x0F, 2, 12},  // 3
    {"ADR", "Administrative Message", "an", 0x19, 2, 13},  // 4
    {"AVA", "Avalanche Watch", "an", 0x0D, 0, 13},  // 5
    {"AVW", "Avalanche Warning", "an", 0x2D, 1, 14},  // 6
    {"BZW", "Blizzard Warning", "a", 0x2D, 1, 14},  // 7
    {"CAE", "Child Abduction Emergency", "a", 0x37, 3, 14},  // 8
    {"CDW", "Civil Danger Warning", "a", 0x2D, 1, 14},  // 9
    {"CEM", "Civil Emergency Message", "a", 0x37, 3, 14},  // 10
    {"CFA", "Coastal Flood Watch", "a", 0x0D, 0, 13},  // 11
    {"CFW", "Coastal Flood Warning", "a", 0x2D, 1, 14},  // 12
    {"DMO", "Practice/Demo Warning", "a", 0x0F, 2, 12},  // 13
    {"DSW", "Dust Storm Warning", "a", 0x2D, 1, 14},  // 14
    {"EQW", "Earthquake Warning", "an", 0x2D, 1, 14},  // 15
    {"EVI", "Evacuation Immediate", "an", 0x37, 3, 14},  // 16
    {"FFS", "Flash Flood Statement", "a", 0x19, 2, 13},  // 17
    {"FFA", "Flash Flood Watch", "a", 0x0D, 0, 13},  // 18
    {"FFW", "Flash Flood Warning", "a", 0x2D, 1, 14},  // 19
    {"FLS", "Flood Statement", "a", 0x19, 2, 13},  // 20
    {"FLA", "Flood Watch", "a", 0x0D, 0, 13},  // 21
    {"FLW", "Flood Warning", "a", 0x2D, 1, 14},  // 22
    {"FRW", "Fire Warning", "a", 0x2D, 1, 14},  // 23
    {"HMW", "Hazardous Materials Warning", "a", 0x2D, 1, 14},  // 24
    {"HLS", "Hurricane Statement", "a", 0x19, 2, 13},  // 25
    {"HUA", "Hurricane Watch", "a", 0x0D, 0, 13},  // 26
    {"HUW", "Hurricane Warning", "a", 0x2D, 1, 14},  // 27
    {"HWA", "High Wind Watch", "a", 0x0D, 0, 13},  // 28
    {"HWW", "High Wind Warning", "a", 0x2D, 1, 14},  // 29
    {"LAE", "Local Area Emergency", "a", 0x37, 3, 14},  // 30
    {"LEW", "Law Enforcement Warning", "a", 0x2D, 1, 14},  // 31
    {"NIC", "National Information Center", "a", 0x19, 2, 13},  // 32
    {"NMN", "Network Message Notification", "a", 0x19, 2, 13},  // 33
    {"NPT", "National Periodic Test", "a", 0x0F, 2, 12},  // 34
    {"NUW", "Nuclear Power Plant Warning", "a", 0x2D, 1, 14},  // 35
    {"RHW", "Radiological Hazard Warning", "a", 0x2D, 1, 14},  // 36
    {"SMW", "Special Marine Warning", "a", 0x2D, 1, 14},  // 37
    {"SPS", "Special Weather Statement", "a", 0x19, 2, 13},  // 38
    {"SPW", "Shelter in Place Warning", "a", 0x2D, 1, 14},  // 39
    {"SVA", "Severe Thunderstorm Watch", "a", 0x0D, 0, 13},  // 40
    {"SVR", "Severe Thunderstorm Warning", "a", 0x2D, 1, 14},  // 41
    {"SVS", "Severe Weather Statement", "a", 0x19, 2, 13},  // 42
    {"TOE", "911 Telephone Outage Emergency", "a", 0x2D, 3, 14},  // 43
    {"TOA", "Tornado Watch", "a", 0x0D, 0, 13},  // 44
    {"TOR", "Tornado Warning", "a", 0x2D, 1, 14},  // 45
    {"TRA", "Tropical Storm Watch", "a", 0x0D, 0, 13},  // 46
    {"TRW", "Tropical Storm Warning", "a", 0x2D, 1, 14},  // 47
    {"TSA", "Tsunami Watch", "a", 0x0D, 0, 13},  // 48
    {"TSW", "Tsunami Warning", "a", 0x2D, 1, 14},  // 49
    {"VOW", "Volcano Warning", "a", 0x2D, 1, 14},  // 50
    {"WSA", "Winter Storm Watch", "a", 0x0D, 0, 13},  // 51
    {"WSW", "Winter Storm Warning", "a", 0x2D, 1, 14},  // 52
    {"LA1", "Local Access Event 1", "a", 0x2D, 1, 14},  // 53
    {"LA2", "Local Access Event 2", "a", 0x2D, 1, 14},  // 54
    {"LA3", "Local Access Event 3", "a", 0x2D, 1, 14},  // 55
    {"LA4", "Local Access Event 4", "a", 0x2D, 1, 14},  // 56
    {"LA5", "Local Access Event 5", "a", 0x2D, 1, 14},  // 57
    {"LA6", "Local Access Event 6", "a", 0x2D, 1, 14},  // 58
    {"LA7", "Local Access Event 7", "a", 0x2D, 1, 14},  // 59
    {"LA8", "Local Access Event 8", "a", 0x2D, 1, 14},  // 60
    {"LA9", "Local Access Event 9", "a", 0x2D, 1, 14},  // 61
}};

// Indexed by AlertType value, from kAlertWatch (0) to kAlertEmergency (3).
constexpr std::array<std::string_view, 4> kAlertTypeNames = {"Watch", "Warning", "Statement", "Emergency"};

}  // namespace

const std::array<EventCode, kEventCodeCount>& event_codes() { return kEvents; }

// Compares the rows in order and returns the first exact match, so "ean" or "EANX" gives -1.
int event_code_index(std::string_view code) {
    for (std::size_t i = 0; i < kEvents.size(); ++i)
        if (kEvents[i].code == code) return static_cast<int>(i);
    return -1;
}

const EventCode* find_event_code(std::string_view code) {
    int i = event_code_index(code);
    // The pointer is into the static table, so it stays valid for the life of the program.
    return i < 0 ? nullptr : &kEvents[static_cast<std::size_t>(i)];
}

std::string event_name_with_article(const EventCode& event) {
    // The article, a space, then the name: row 2 gives "a Required Monthly Test".
    std::string s(event.article);
    s += ' ';
    s += event.name;
    return s;
}

std::string_view alert_type_name(unsigned type) {
    // Any value from 4 upward gives an empty view; a negative int passed in converts to a large
    // unsigned value and also gives empty.
    return type < kAlertTypeNames.size() ? kAlertTypeNames[type] : std::string_view();
}

}  // namespace ondrel
