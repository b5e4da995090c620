// The fleet run's report: one row per site as an aligned text table, CSV (RFC 4180 quoting) or JSON.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fleet/fleet_site.h"

namespace ondrel {

enum class FleetFormat { Text, Csv, Json };
std::optional<FleetFormat> fleet_format_of(const std::string& name);

void write_fleet_report(std::ostream& out, const std::vector<FleetSiteStatus>& sites, FleetFormat format);

// "YYYY-MM-DD hh:mm:ss UTC" of seconds since 1970; "-" when there is none.
std::string fleet_time_text(const std::optional<std::int64_t>& unix_seconds);

}  // namespace ondrel
