#include "fleet/ops/fleet_run.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "core/app_state.h"
#include "config/config_container.h"
#include "config/file_io.h"
#include "fleet/ops/fleet_actions.h"
#include "fleet/ops/fleet_jobs.h"
#include "fleet/ops/fleet_sites.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {

// Each site operation in flight holds a context of its own (the whole configuration and the window's
// components) and a thread: more than this many at once buys nothing but memory.
constexpr int kMaxActionsAtOnce = 64;

std::string root_config_file_of(const QString& app_folder) {
    AppFolders folders;
    folders.app_folder = app_folder.toStdString();
    return root_config_file(folders);
}

}  // namespace

bool run_fleet_request(const QString& app_folder, const FleetRequest& request, std::vector<FleetSiteStatus>& sites,
                       const FleetObserver& observer, const FleetQueryLimits& limits) {
    auto step = [&](const FleetSiteStatus& s, FleetStep st) {
        if (observer.on_step) observer.on_step(s, st);
    };

    for (const FleetSiteStatus& s : sites)
        if (s.link.transport == LinkKind::Tcp) step(s, FleetStep::Querying);
    const bool queried = query_fleet(sites, request.jobs, limits, observer.cancelled,
                                     [&](const FleetSiteStatus& s) { step(s, FleetStep::Queried); });
    if (!queried) return false;
    if (request.action == FleetAction::Status) return true;

    // The sites to act on, in the folder's order.
    std::vector<FleetSiteStatus*> todo;
    for (FleetSiteStatus& s : sites) {
        if (!s.reachable) continue;
        if (request.action == FleetAction::SetTime) {
            if (!s.clock_known) {
                s.action = "clock not readable; not set";
                continue;
            }
            if (std::llabs(s.clock_offset_s) <= request.max_offset_s) continue;
        }
        todo.push_back(&s);
    }

    // Each site's operation makes its site the folder's selected one, as the single-site commands do;
    // with several at once the last one would be chance. The folder keeps the site it had selected.
    std::optional<std::string> root_before;
    if (!todo.empty()) {
        std::string bytes;
        if (read_whole_file(root_config_file_of(app_folder), bytes, kMaxConfigFileBytes)) root_before = bytes;
    }

    // The operations run `jobs` sites at a time, each in a thread of its own; the outcomes are written by
    // the site's worker and read here once it has reported the site finished.
    std::vector<SiteRunOutcome> outcomes(todo.size());
    std::vector<std::string> names;
    for (const FleetSiteStatus* s : todo) names.push_back(s->site);
    FleetJobCallbacks jobs;
    jobs.work = [&, action = request.action](std::size_t i, FleetJobStop& stop) {
        outcomes[i] = action == FleetAction::SetTime ? fleet_set_clock(app_folder, names[i], &stop)
                                                     : fleet_back_up(app_folder, names[i], &stop);
    };
    jobs.started = [&](std::size_t i) { step(*todo[i], FleetStep::Acting); };
    jobs.finished = [&](std::size_t i) {
        FleetSiteStatus& s = *todo[i];
        const SiteRunOutcome& r = outcomes[i];
        s.action_failed = !r.ok && !r.cancelled;
        s.action_cancelled = r.cancelled;
        if (r.cancelled) {
            s.action = "cancelled";
            // A backup stopped part-way may have written the site's files: they are read again.
            if (request.action == FleetAction::Backup) refresh_file_times(app_folder, s);
        } else if (request.action == FleetAction::SetTime) {
            s.action = r.ok ? "clock set (was " + std::to_string(s.clock_offset_s) + " s off)" : "set-time: " + r.why;
            if (r.ok) s.clock_offset_s = 0;
        } else {
            s.action = r.ok ? "backed up" : r.why;
            refresh_file_times(app_folder, s);
        }
        step(s, FleetStep::Acted);
    };
    jobs.cancelled = observer.cancelled;
    const bool completed = run_fleet_jobs(todo.size(), std::min(request.jobs, kMaxActionsAtOnce), jobs);

    if (root_before) {
        std::string now;
        std::lock_guard<std::recursive_mutex> hold(root_config_file_mutex());
        const std::string root = root_config_file_of(app_folder);
        if (!read_whole_file(root, now, kMaxConfigFileBytes) || now != *root_before)
            write_file_atomically(root, root_before->data(), root_before->size());
    }
    return completed;
}

}  // namespace ondrel
