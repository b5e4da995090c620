// The fleet's actions at one site, run through the single-site code paths so every file is written as
// the single-site commands write it: the site's file loaded, its unit reached over its stored link,
// the operation's messages collected instead of shown.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "core/ops/app_context.h"
#include "fleet/fleet_site.h"
#include "fleet/ops/fleet_jobs.h"

namespace ondrel {

struct SiteRunOutcome {
    bool ok = false;
    bool cancelled = false;  // the run was stopped before or while the operation ran
    std::string why;         // the operation's warnings and errors on one line, when it failed
};

// Runs the operation for the site, as `ondrel-cli` runs a single-site command, in a context of its own.
// The caller holds the application folder. Several may run at once, each on a thread of its own: the
// context's start and end, which read and write the folder's shared files, take turns. The questions
// the operation asks are answered yes (the fleet run is the operator's go-ahead) and are no part of
// `why`. A stop (when given) ends the operation at its next wait, as the busy panel's ABORT and the
// connect's CANCEL end it; one already requested runs nothing.
SiteRunOutcome run_site_operation(const QString& app_folder, const std::string& site,
                                  const std::function<bool(AppContext&)>& operation, FleetJobStop* stop = nullptr);

// Sets the unit's clock from the PC's, as Set Time does.
SiteRunOutcome fleet_set_clock(const QString& app_folder, const std::string& site, FleetJobStop* stop = nullptr);
// Retrieves the unit's configuration (the retrieve keeps its dated backup first), then downloads the
// new log records.
SiteRunOutcome fleet_back_up(const QString& app_folder, const std::string& site, FleetJobStop* stop = nullptr);

}  // namespace ondrel
