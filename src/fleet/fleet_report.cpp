#include "fleet/fleet_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "transfer/unit_clock.h"

namespace ondrel {
namespace {

const std::vector<std::string> kColumns = {"site",    "transport", "address",  "state",     "firmware",
                                           "boot",    "dsp",       "fips",     "card",      "clock_offset_s",
                                           "zone",    "retrieved", "log",      "test_problems", "action",
                                           "unprogrammed_changes"};

std::string address_text(const SiteLinkSettings& l) {
    if (l.transport != LinkKind::Tcp) return l.device;
    return std::to_string(l.address & 0xFF) + "." + std::to_string((l.address >> 8) & 0xFF) + "." +
           std::to_string((l.address >> 16) & 0xFF) + "." + std::to_string(l.address >> 24) + ":" +
           std::to_string(l.port);
}

std::string state_text(const FleetSiteStatus& s) {
    if (!s.contacted) return s.link.transport == LinkKind::Tcp ? "not contacted" : "not contacted (" + transport_name(s.link.transport) + ")";
    return s.reachable ? "reachable" : "unreachable: " + s.reason;
}

std::vector<std::string> row_of(const FleetSiteStatus& s) {
    const bool v = s.reachable;
    return {s.site,
            transport_name(s.link.transport),
            address_text(s.link),
            state_text(s),
            v ? fleet_version_text(s.versions.firmware) : "",
            v ? fleet_version_text(s.versions.boot) : "",
            v ? fleet_version_text(s.versions.dsp) : "",
            v ? fleet_version_text(s.versions.fips) : "",
            v && s.versions.has_card ? fleet_version_text(s.versions.card) : "",
            s.clock_known ? std::to_string(s.clock_offset_s) : "",
            s.clock_known ? s.time_zone : "",
            fleet_time_text(s.config_retrieved),
            fleet_time_text(s.log_downloaded),
            s.test_problems ? std::to_string(*s.test_problems) : "-",
            s.action_failed ? "FAILED: " + s.action : s.action,
            s.changes_pending ? "yes" : "no"};
}

std::string csv_field(const std::string& f) {
    if (f.find_first_of(",\"\r\n") == std::string::npos) return f;
    std::string q = "\"";
    for (char c : f) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

nlohmann::ordered_json json_of(const FleetSiteStatus& s) {
    nlohmann::ordered_json j;
    j["site"] = s.site;
    j["transport"] = transport_name(s.link.transport);
    j["address"] = address_text(s.link);
    j["contacted"] = s.contacted;
    j["reachable"] = s.reachable;
    if (s.contacted && !s.reachable) j["reason"] = s.reason;
    if (s.reachable) {
        j["versions"] = {{"firmware", fleet_version_text(s.versions.firmware)},
                         {"boot_loader", fleet_version_text(s.versions.boot)},
                         {"dsp", fleet_version_text(s.versions.dsp)},
                         {"fips", fleet_version_text(s.versions.fips)},
                         {"network_card", s.versions.has_card ? fleet_version_text(s.versions.card) : nullptr}};
    }
    j["clock_offset_s"] = s.clock_known ? nlohmann::ordered_json(s.clock_offset_s) : nlohmann::ordered_json();
    j["time_zone"] = s.clock_known ? nlohmann::ordered_json(s.time_zone) : nlohmann::ordered_json();
    j["config_retrieved"] = s.config_retrieved ? nlohmann::ordered_json(fleet_time_text(s.config_retrieved)) : nullptr;
    j["log_downloaded"] = s.log_downloaded ? nlohmann::ordered_json(fleet_time_text(s.log_downloaded)) : nullptr;
    j["test_problems"] = s.test_problems ? nlohmann::ordered_json(*s.test_problems) : nullptr;
    j["unprogrammed_changes"] = s.changes_pending;
    if (!s.action.empty()) j["action"] = s.action;
    j["failed"] = site_failed(s);
    return j;
}

}  // namespace

std::optional<FleetFormat> fleet_format_of(const std::string& name) {
    if (name == "text") return FleetFormat::Text;
    if (name == "csv") return FleetFormat::Csv;
    if (name == "json") return FleetFormat::Json;
    return std::nullopt;
}

std::string fleet_time_text(const std::optional<std::int64_t>& t) {
    if (!t) return "-";
    return iso_text(civil_from_unix(*t)) + " UTC";
}

void write_fleet_report(std::ostream& out, const std::vector<FleetSiteStatus>& sites, FleetFormat format) {
    if (format == FleetFormat::Json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const auto& s : sites) all.push_back(json_of(s));
        out << all.dump(2) << "\n";
        return;
    }
    std::vector<std::vector<std::string>> rows;
    rows.push_back(kColumns);
    for (const auto& s : sites) rows.push_back(row_of(s));
    if (format == FleetFormat::Csv) {
        for (const auto& r : rows) {
            for (std::size_t i = 0; i < r.size(); ++i) out << (i ? "," : "") << csv_field(r[i]);
            out << "\r\n";
        }
        return;
    }
    std::vector<std::size_t> width(kColumns.size(), 0);
    for (const auto& r : rows)
        for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
    for (const auto& r : rows) {
        std::string line;
        for (std::size_t i = 0; i < r.size(); ++i) {
            line += r[i];
            if (i + 1 < r.size()) line += std::string(width[i] - r[i].size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
}

}  // namespace ondrel
