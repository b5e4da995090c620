// One fleet run as the command line and the Fleet window run it: the units asked for their versions
// and clock concurrently, then the action (set-time, backup) at the reachable sites, `jobs` sites at a
// time, each in a thread of its own. An observer follows each site's progress and may stop the run.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "fleet/fleet_site.h"
#include "fleet/ops/fleet_query.h"

namespace ondrel {

enum class FleetStep {
    Querying,  // the TCP sites' version queries were started
    Queried,   // the site's query ended (reachable or not)
    Acting,    // the site's set-time or backup started
    Acted,     // it ended (site.action says how)
};

struct FleetObserver {
    // Called on the run's thread as each site reaches a step (the sites acted on at once each report
    // their own Acting and Acted, in the order they get there).
    std::function<void(const FleetSiteStatus& site, FleetStep step)> on_step;
    // Checked on the run's thread while it waits: true stops the run, no further site is started. The
    // set-times and backups under way end at their next exchange or wait (each site's files are left
    // whole, as its operation's ABORT leaves them) and report Acted with action_cancelled.
    std::function<bool()> cancelled;
};

// Runs the request over `sites` (loaded with load_fleet_sites); the caller holds the folder. The
// folder's selected site (its root configuration file) is the same afterwards. Returns false when the
// observer stopped the run before every site was started or done.
bool run_fleet_request(const QString& app_folder, const FleetRequest& request, std::vector<FleetSiteStatus>& sites,
                       const FleetObserver& observer = {}, const FleetQueryLimits& limits = {});

}  // namespace ondrel
