// The fleet: every site of the application folder at once. The typed request of a fleet run, the link
// a site's unit is reached over (from the site's stored communications settings), and what one run
// found or did at each site.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/reply_codes.h"

namespace ondrel {

class MainInfoBlock;

// How a site's unit is reached, as the site file's main information remembers it.
struct SiteLinkSettings {
    LinkKind transport = LinkKind::Serial;
    std::uint32_t address = 0;  // IP address number, network order (first octet in the low byte)
    std::uint16_t port = 0;
    std::string password;       // empty unless the site remembers it
    std::string device;         // the communications device text ("Ethernet TCP Port", "Direct to COM1", …)
};
SiteLinkSettings link_settings_of(const MainInfoBlock& main_info);
// "tcp", "serial" or "modem".
std::string transport_name(LinkKind kind);

enum class FleetAction { Status, SetTime, Backup };

struct FleetRequest {
    std::vector<std::string> sites;  // every site of the folder when empty
    int jobs = 8;                    // units contacted at once
    int max_offset_s = 5;            // set-time: clocks further off than this are set
    FleetAction action = FleetAction::Status;
};

struct FleetUnitVersions {
    std::uint32_t firmware = 0, boot = 0, dsp = 0, fips = 0, card = 0;  // packed versions
    bool has_card = false;
};

// A site as one fleet run saw it.
struct FleetSiteStatus {
    std::string site;
    SiteLinkSettings link;
    bool contacted = false;  // a TCP site the run tried to reach
    bool reachable = false;  // its unit answered the version query
    std::string reason;      // why not, when contacted and not reachable
    FleetUnitVersions versions;
    bool clock_known = false;
    std::int64_t clock_offset_s = 0;  // the unit's clock minus the PC's
    std::string time_zone;            // the unit's zone abbreviation at its current time
    std::optional<std::int64_t> config_retrieved;  // seconds since 1970 of the last retrieve
    std::optional<std::int64_t> log_downloaded;    // seconds since 1970 of the log file's last write
    // Problems of the test-compliance report of the site's log over the last 5 weeks; none without a
    // readable, dated log.
    std::optional<int> test_problems;
    // The site has changes not yet programmed into its unit (the window's changed notice, kept per site).
    bool changes_pending = false;
    // The action's outcome at this site (set-time, backup); empty for status and untouched sites.
    std::string action;
    bool action_failed = false;
    bool action_cancelled = false;  // stopped part-way or never started by a cancelled run
};

// The site failed the run: a TCP unit that could not be reached, or an action that failed.
bool site_failed(const FleetSiteStatus& s);
// Dotted version text ("8.0.9"); "-" for 0.
std::string fleet_version_text(std::uint32_t packed);

}  // namespace ondrel
