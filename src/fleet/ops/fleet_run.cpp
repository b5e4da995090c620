#include "fleet/ops/fleet_run.h"

#include <cstdlib>

#include "fleet/ops/fleet_actions.h"
#include "fleet/ops/fleet_sites.h"

namespace ondrel {

bool run_fleet_request(const QString& app_folder, const FleetRequest& request, std::vector<FleetSiteStatus>& sites,
                       const FleetObserver& observer, const FleetQueryLimits& limits) {
    auto step = [&](const FleetSiteStatus& s, FleetStep st) {
        if (observer.on_step) observer.on_step(s, st);
    };
    auto is_cancelled = [&] { return observer.cancelled && observer.cancelled(); };

    for (const FleetSiteStatus& s : sites)
        if (s.link.transport == LinkKind::Tcp) step(s, FleetStep::Querying);
    const bool queried = query_fleet(sites, request.jobs, limits, observer.cancelled,
                                     [&](const FleetSiteStatus& s) { step(s, FleetStep::Queried); });
    if (!queried) return false;

    for (FleetSiteStatus& s : sites) {
        if (!s.reachable || request.action == FleetAction::Status) continue;
        if (is_cancelled()) return false;
        if (request.action == FleetAction::SetTime) {
            if (!s.clock_known) {
                s.action = "clock not readable; not set";
                continue;
            }
            if (std::llabs(s.clock_offset_s) <= request.max_offset_s) continue;
            step(s, FleetStep::Acting);
            const SiteRunOutcome r = fleet_set_clock(app_folder, s.site);
            s.action_failed = !r.ok;
            s.action = r.ok ? "clock set (was " + std::to_string(s.clock_offset_s) + " s off)" : "set-time: " + r.why;
            if (r.ok) s.clock_offset_s = 0;
        } else {
            // The single-site operations wait in the event loop one exchange at a time; they run one site
            // after another, the unreachable ones already left out by the concurrent query.
            step(s, FleetStep::Acting);
            const SiteRunOutcome r = fleet_back_up(app_folder, s.site);
            s.action_failed = !r.ok;
            s.action = r.ok ? "backed up" : r.why;
            refresh_file_times(app_folder, s);
        }
        step(s, FleetStep::Acted);
    }
    return true;
}

}  // namespace ondrel
