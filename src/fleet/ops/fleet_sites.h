// The sites of a fleet run, read from the application folder without changing anything: each site's
// link from its stored communications settings, when its configuration was last retrieved (its newest
// dated backup, which a retrieve makes first), when its log file was last written and the problems the
// test-compliance report finds in that log over the last 5 weeks.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "fleet/fleet_site.h"

namespace ondrel {

// The named sites (all of the folder when `names` is empty), in the order given or the folder's order.
// nullopt with `why` set when a named site does not exist or is not a configuration file.
std::optional<std::vector<FleetSiteStatus>> load_fleet_sites(const QString& app_folder,
                                                            const std::vector<std::string>& names, std::string& why);

// Re-reads a site's file times and test report (after a backup wrote them).
void refresh_file_times(const QString& app_folder, FleetSiteStatus& site);

}  // namespace ondrel
