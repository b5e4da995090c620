// Asking many units for their versions and clock at once: each TCP site gets a connection of its own
// and the version query the connect uses (the older query and the network card's version for firmware
// that needs them), with at most a bounded number of connections in flight. Everything runs on the
// calling thread's event loop; a unit that stays silent costs one time-out, not the fleet's.
#pragma once

#include <functional>
#include <vector>

#include "fleet/fleet_site.h"

namespace ondrel {

struct FleetQueryLimits {
    int connect_ms = 5000;  // time allowed to open the connection
    int reply_ms = 4000;    // time allowed for each reply
};

// Fills reachability, versions and clock of every TCP site in `sites`; the others are left as they are.
// on_done is called as each site's query ends. Returns false when cancelled() turned true: the queries
// in flight are dropped and the rest not started (those sites keep contacted = false).
bool query_fleet(std::vector<FleetSiteStatus>& sites, int jobs, const FleetQueryLimits& limits,
                 const std::function<bool()>& cancelled, const std::function<void(const FleetSiteStatus&)>& on_done);

}  // namespace ondrel
