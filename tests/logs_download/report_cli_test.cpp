// "report tests" end to end: the stand-in unit's log downloaded into the site's log file by the Logs
// page's download (new firmware: text records; old firmware: coded records, and a second download that
// stores every record again), then the report made by ondrel-cli as a nightly job runs it.
#include <QDir>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "demo_unit.h"
#include "log_fixture.h"

namespace ondrel {
namespace {

using testing::CliRun;
using testing::has;
using testing::run_cli;

// An EAS message record of a unit with old firmware: stamp "MM/DD/YY hh:mm:ss", source code, sent or
// received, header (the origination and expiry times are the stamp's, as they do not matter here).
std::string eas(const std::string& stamp, unsigned source, bool sent, const std::string& header) {
    char code[8];
    std::snprintf(code, sizeof code, "%02X", source);
    return stamp + "EST 000000" + "0000" + code + (sent ? "01" : "00") + stamp + stamp + header;
}

const std::string kRwtIn = "ZCZC-WXR-RWT-013009-013141+0015-2521600-KFFC/NWS-";
const std::string kRwtOut = "ZCZC-EAS-RWT-013009-013141+0015-2521830-WMGC/TV -";
const std::string kRmtIn = "ZCZC-PEP-RMT-013000-013009+0100-2591515-WSB/AM  -";
const std::string kRmtOut = "ZCZC-PEP-RMT-013000-013009+0100-2591515-WMGC/TV -";

// Three weeks of 2026-09: week 38 lacks channel 2's RWT, and its RMT is relayed after 75 minutes.
std::vector<std::string> three_weeks() {
    std::vector<std::string> r;
    for (const char* day : {"09/09/26", "09/16/26", "09/23/26"}) {
        const std::string d = day;
        r.push_back(eas(d + " 11:00:07", 1, false, kRwtIn));
        r.push_back(d + " 11:00:21EST 0100000100");  // End-Of-Message
        if (d != "09/16/26") r.push_back(eas(d + " 11:02:07", 2, false, kRwtIn));
        r.push_back(eas(d + " 13:30:02", 9, true, kRwtOut));
        if (d == "09/16/26") {
            r.push_back(eas("09/17/26 10:15:09", 1, false, kRmtIn));
            r.push_back(eas("09/17/26 11:30:09", 11, true, kRmtOut));
            r.push_back("09/17/26 11:31:00EST 0100000A01");
        }
    }
    return r;
}

const std::vector<std::string> kProblems = {
    "2026-W38: no RWT received from Channel 2",
    "2026-09: RMT received 09/17/26 10:15:09 from Channel 1 relayed after 75 minutes"};

class ReportCli : public LogsTest, public ::testing::WithParamInterface<bool> {
protected:
    QStringList where() { return {"report", "tests", "--app-folder", QString::fromStdString(ctx().folders.app_folder)}; }
};

TEST_P(ReportCli, ReportsTheDownloadedLog) {
    const bool old_firmware = GetParam();
    sim::UnitOptions o;
    if (old_firmware) o.firmware_version = 0x6005E;
    tcp_unit(o);
    std::string error;
    ASSERT_TRUE(sim::set_event_log(unit_log(), three_weeks(), old_firmware, error)) << error;
    ASSERT_EQ(download().outcome, LogDownloadResult::Outcome::Completed);
    // An old unit's download has no place to resume from: the second one stores every record again.
    download();
    if (old_firmware) {
        ASSERT_NE(log_text().find(kRmtOut, log_text().find(kRmtOut) + 1), std::string::npos);
    }

    CliRun r = run_cli(where() << "--format" << "json");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["from"], "2026-09-09");
    EXPECT_EQ(j["to"], "2026-09-23");
    ASSERT_EQ(j["weeks"].size(), 3u);
    EXPECT_EQ(j["weeks"][1]["week"], "2026-W38");
    EXPECT_EQ(j["weeks"][1]["rwt_transmitted"], 1);
    EXPECT_EQ(j["weeks"][1]["rwt_received"], (nlohmann::json{{"Channel 1", 1}, {"Channel 2", 0}}));
    EXPECT_EQ(j["weeks"][0]["rwt_received"], (nlohmann::json{{"Channel 1", 1}, {"Channel 2", 1}}));
    ASSERT_EQ(j["months"].size(), 1u);
    EXPECT_EQ(j["months"][0]["rmt"], nlohmann::json::parse(R"([{"received": "2026-09-17T10:15:09",
        "source": "Channel 1", "relayed": "2026-09-17T11:30:09", "delay_minutes": 75.0}])"));
    EXPECT_EQ(j["summary"], nlohmann::json::parse(
                                R"({"weeks": 3, "weeks_with_problems": 1, "months": 1, "months_with_problems": 1})"));

    r = run_cli(where() << "--fail-on-problems");
    EXPECT_EQ(r.status, 1);
    for (const auto& p : kProblems) EXPECT_TRUE(has(r.out, "  " + p + "\n")) << r.out;

    // A period without a problem passes the nightly check.
    r = run_cli(where() << "--from" << "2026-09-07" << "--to" << "2026-09-13" << "--sources" << "Channel 1, channel 2"
                        << "--fail-on-problems" << "--format" << "csv");
    EXPECT_EQ(r.status, 1) << "September's RMT was relayed late";
    r = run_cli(where() << "--from" << "2026-09-07" << "--to" << "2026-09-13" << "--format" << "csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "week,2026-W37,2026-09-07,1,1,1,,,,\r\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Firmware, ReportCli, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OldFirmware" : "NewFirmware"; });

TEST_F(LogsTest, ReportCliOutputsAllSitesAndErrors) {
    const QString folder = QString::fromStdString(ctx().folders.app_folder);
    const QStringList base = {"report", "tests", "--app-folder", folder};
    // The site has no log yet.
    CliRun r = run_cli(base);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "no log file")) << r.err;

    // A log without a test: every week and month is a problem; the report is still made.
    write(log_path(), kSep + "09/09/26 06:00:12 EST Boot-Up Salvect.\r\n");
    r = run_cli(base);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "2026-W37: no RWT transmitted")) << r.out;

    r = run_cli(QStringList(base) << "--all-sites");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, ": 2026-09-09 to 2026-09-09, 1 week (1 with problems), 1 month (1 with problems)\n"))
        << r.out;

    // A PDF of the report, read back as text.
    const QString pdf = folder + "report.pdf";
    r = run_cli(QStringList(base) << "--format" << "pdf" << "--out" << pdf);
    ASSERT_EQ(r.status, 0) << r.err;
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) did not run";
    const std::string read = text.readAllStandardOutput().toStdString();
    for (const char* part : {"Test Report", "Period: 2026-09-09 to 2026-09-09", "Made: ", "2026-W37: no RWT transmitted",
                             "2026-09: no RMT received", "Months"})
        EXPECT_TRUE(has(read, part)) << part << "\n" << read;

    for (const QStringList& bad :
         {QStringList(base) << "--format" << "xml", QStringList(base) << "--from" << "2026-02-30",
          QStringList(base) << "--from" << "2026-09-10" << "--to" << "2026-09-01",
          QStringList(base) << "--sources" << "Tuner 1", QStringList(base) << "--format" << "pdf",
          QStringList(base) << "--all-sites" << "--site" << "Alpha", QStringList{"report", "tests"},
          QStringList(base) << "--site" << "nosuch"}) {
        r = run_cli(bad);
        EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString() << "\n" << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace ondrel
