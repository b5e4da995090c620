// The fleet report's forms: CSV fields quoted where a comma, quote or line break would split them,
// JSON leaving out what a site does not have.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "fleet/fleet_report.h"

namespace ondrel {
namespace {

std::vector<FleetSiteStatus> two_sites() {
    FleetSiteStatus down;
    down.site = "North, \"main\"";
    down.link.transport = LinkKind::Tcp;
    down.link.address = 0x0100007F;  // 127.0.0.1
    down.link.port = 59911;
    down.contacted = true;
    down.reason = "no connection: Network unreachable";
    FleetSiteStatus bench;
    bench.site = "Bench";
    bench.link.device = "Direct to COM3";
    return {down, bench};
}

TEST(FleetReport, CsvQuotesFieldsThatWouldSplit) {
    std::ostringstream out;
    write_fleet_report(out, two_sites(), FleetFormat::Csv);
    const std::string csv = out.str();
    EXPECT_NE(csv.find("\r\n\"North, \"\"main\"\"\",tcp,127.0.0.1:59911,unreachable: no connection: Network unreachable,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\nBench,serial,Direct to COM3,not contacted (serial),"), std::string::npos) << csv;
}

TEST(FleetReport, JsonCarriesReasonsAndNullsForWhatIsUnknown) {
    std::ostringstream out;
    write_fleet_report(out, two_sites(), FleetFormat::Json);
    const auto j = nlohmann::json::parse(out.str());
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["reason"], "no connection: Network unreachable");
    EXPECT_EQ(j[0]["failed"], true);
    EXPECT_FALSE(j[0].contains("versions"));
    EXPECT_TRUE(j[0]["clock_offset_s"].is_null());
    EXPECT_EQ(j[1]["contacted"], false);
    EXPECT_EQ(j[1]["failed"], false);
    EXPECT_FALSE(j[1].contains("reason"));
}

}  // namespace
}  // namespace ondrel
