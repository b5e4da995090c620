// ondrel-cli fleet status, set-time and backup, run as a nightly job runs them: separate processes,
// against a fleet of stand-in units served by this test on loopback addresses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>

#include "core/ops/event_pump.h"
#include "config/main_info.h"
#include "config/site_config.h"
#include "config_handlers.h"
#include "fleet_sim.h"
#include "link/command_codes.h"
#include "sites/site_names.h"
#include "support/app_fixture.h"
#include "support/cli_environment.h"
#include "support/drifted_clock.h"
#include "support/file_bytes.h"
#include "support/tcp_site.h"
#include "support/temp_folder.h"
#include "transfer/transfer_codes.h"
#include "transfer/unit_clock.h"

namespace ondrel {
namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs the tool while this process's event loop keeps serving the units; with --app-folder unless
// `folder` is empty. environment: settings beside cli_environment()'s, as NAME=VALUE.
CliRun cli(QStringList args, const std::string& folder, const QStringList& environment = {}) {
    testing::qt_app();
    if (!folder.empty()) args << "--app-folder" << QString::fromStdString(folder);
    QProcess p;
    QProcessEnvironment env = testing::cli_environment();
    for (const QString& setting : environment) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 180000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

using testing::unix_now;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool received(const std::vector<CommandCode>& codes, CommandCode code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class FleetCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.path() + "Configs")));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.path() + "Logs")));
    }

    // A site whose unit is reached over TCP at the address, remembering the unit's password.
    void tcp_site(const std::string& folder, const std::string& name, const sim::FleetSimulator::Address& a) {
        SiteConfig cfg;
        testing::set_tcp_site(cfg, name, a.ip, a.port);
        ASSERT_TRUE(cfg.save(folder + "Configs/" + name + ".cfg"));
    }
    std::size_t unit(const std::string& name, sim::FleetUnitSpec spec = {}) {
        tcp_site(dir.path(), name, fleet.add_unit(spec));
        return fleet.size() - 1;
    }
    // The unit's clock runs `offset_s` seconds ahead of the PC's.
    void drift(std::size_t u, std::int64_t offset_s) { testing::drift_clock(fleet.engine(u), offset_s); }

    // The site's configuration and log files in two folders hold the same: the main information and
    // the user accounts are stored scrambled with a fresh seed at every write, so they are compared as
    // their fields read, every other block byte for byte, but for the unit's clock at the time of the
    // query that the board information carries; the logs hold the same records, only the download's
    // own time line differs.
    static void expect_same_site_files(const std::string& a, const std::string& b, const std::string& name) {
        SiteConfig in_a, in_b;
        ASSERT_TRUE(in_a.load(a + "Configs/" + name + ".cfg"));
        ASSERT_TRUE(in_b.load(b + "Configs/" + name + ".cfg"));
        in_a.board_info.reserved36 = in_b.board_info.reserved36 = {};
        EXPECT_TRUE(in_a.main_info == in_b.main_info);
        EXPECT_TRUE(in_a.users == in_b.users);
        const auto a_blocks = in_a.blocks_in_file_order();
        const auto b_blocks = in_b.blocks_in_file_order();
        ASSERT_EQ(a_blocks.size(), b_blocks.size());
        for (std::size_t i = 0; i < a_blocks.size(); ++i)
            if (a_blocks[i] != &in_a.main_info && a_blocks[i] != &in_a.users) {
                EXPECT_EQ(a_blocks[i]->encode_file(), b_blocks[i]->encode_file()) << a_blocks[i]->spec().name;
            }
        EXPECT_EQ(testing::read_bytes(a + "Configs/" + name + ".cfg").size(),
                  testing::read_bytes(b + "Configs/" + name + ".cfg").size());
        const auto without_download_line = [](const std::string& path) {
            const Bytes bytes = testing::read_bytes(path);
            QStringList lines = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()))
                                    .split("\r\n");
            lines.removeIf([](const QString& l) { return l.contains(" Download Encoder/Decoder Log, "); });
            return lines;
        };
        const QStringList a_log = without_download_line(a + "Logs/" + name + ".log");
        EXPECT_GT(a_log.size(), 30);
        EXPECT_EQ(a_log, without_download_line(b + "Logs/" + name + ".log"));
    }

    // The application object comes before the units' sockets, which need its event loop.
    QCoreApplication& app = testing::qt_app();
    testing::TempFolder dir;
    sim::FleetSimulator fleet;
};

TEST_F(FleetCli, StatusReportsEachUnitAsItIsAndSilentUnitsCostOneTimeOut) {
    unit("Answering");
    unit("Slow", {sim::FleetBehaviour::Slow, 1500});
    const std::size_t silent = unit("Silent", {sim::FleetBehaviour::Silent});
    unit("Silent2", {sim::FleetBehaviour::Silent});
    unit("Silent3", {sim::FleetBehaviour::Silent});
    unit("Refusing", {sim::FleetBehaviour::Refusing});
    fleet.engine(unit("OldCard")).board().card_version = 0x30005;
    drift(unit("Ahead"), 120);
    sim::unit_config(fleet.engine(fleet.size() - 1)).time_zone = 4;
    drift(unit("Behind"), -300);
    SiteConfig bench;
    bench.main_info.comm_device = "Direct to COM3";
    ASSERT_TRUE(bench.save(dir.path() + "Configs/Bench.cfg"));

    // A log with one test sent today: the weeks around it lack the tests received, which the test
    // report counts as problems.
    {
        QFile log(QString::fromStdString(dir.path() + "Logs/Answering.log"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        const QString stamp = QDateTime::currentDateTime().toString("MM/dd/yy hh:mm:ss");
        log.write((QString(80, '*') + "\r\n" + stamp + " EST Transmit Log: EAS Message Transmitted\r\n" +
                   "EAS Header: ZCZC-EAS-RWT-000000+0015-3471200-KXYZ/FM -\r\n")
                      .toLatin1());
    }

    QElapsedTimer took;
    took.start();
    CliRun r = cli({"fleet", "status", "--format", "json"}, dir.path());
    // The silent units wait out their reply time-outs (4 s) together, not one after another.
    EXPECT_LT(took.elapsed(), 8000);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(fleet.contacts(silent), 1);
    const auto report = nlohmann::json::parse(r.out);
    std::map<std::string, nlohmann::json> by_site;
    for (const auto& s : report) by_site[s["site"]] = s;
    ASSERT_EQ(by_site.size(), 10u) << r.out;

    for (const char* name : {"Answering", "Slow", "OldCard", "Ahead", "Behind"}) {
        SCOPED_TRACE(name);
        const auto& s = by_site[name];
        EXPECT_TRUE(s["reachable"].get<bool>());
        EXPECT_EQ(s["versions"]["firmware"], "V8.09");
        EXPECT_EQ(s["versions"]["boot_loader"], "V2.20");
        EXPECT_EQ(s["failed"], false);
    }
    EXPECT_EQ(by_site["Answering"]["versions"]["network_card"], "V3.08");
    ASSERT_TRUE(by_site["Answering"]["test_problems"].is_number()) << by_site["Answering"];
    EXPECT_GT(by_site["Answering"]["test_problems"].get<int>(), 0);
    EXPECT_FALSE(by_site["Answering"]["log_downloaded"].is_null());
    EXPECT_TRUE(by_site["Slow"]["test_problems"].is_null());
    EXPECT_EQ(by_site["OldCard"]["versions"]["network_card"], "V3.05");
    for (const char* name : {"Answering", "Slow", "OldCard"})
        EXPECT_LE(std::abs(by_site[name]["clock_offset_s"].get<int>()), 2) << name;
    EXPECT_NEAR(by_site["Ahead"]["clock_offset_s"].get<int>(), 120, 2);
    EXPECT_EQ(by_site["Ahead"]["time_zone"], "MST");
    EXPECT_NEAR(by_site["Behind"]["clock_offset_s"].get<int>(), -300, 2);

    EXPECT_EQ(by_site["Silent"]["reason"], "no reply to the version query");
    EXPECT_EQ(by_site["Refusing"]["reason"], "connection refused");
    for (const char* name : {"Silent", "Silent2", "Silent3", "Refusing"}) EXPECT_EQ(by_site[name]["failed"], true) << name;
    EXPECT_EQ(by_site["Bench"]["transport"], "serial");
    EXPECT_EQ(by_site["Bench"]["contacted"], false);
    EXPECT_EQ(by_site["Bench"]["failed"], false);
    EXPECT_TRUE(has(r.err, "Silent: unreachable: no reply to the version query")) << r.err;
    EXPECT_TRUE(has(r.err, "Refusing: unreachable: connection refused")) << r.err;

    // Only the named sites, as a text table.
    r = cli({"fleet", "status", "--sites", "Answering,Bench"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "not contacted (serial)")) << r.out;
    EXPECT_FALSE(has(r.out, "Silent")) << r.out;
}

TEST_F(FleetCli, SetTimeSetsOnlyTheClocksOffByMoreThanTheLimit) {
    const std::size_t right = unit("Right");
    const std::size_t near = unit("Near");
    drift(near, 3);
    const std::size_t ahead = unit("Ahead");
    drift(ahead, 120);
    const std::size_t behind = unit("Behind");
    drift(behind, -300);

    CliRun r = cli({"fleet", "set-time"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    for (std::size_t u : {right, near}) EXPECT_FALSE(received(fleet.codes(u), xfer::kSetClock)) << u;
    for (std::size_t u : {ahead, behind}) {
        EXPECT_TRUE(received(fleet.codes(u), xfer::kSetClock)) << u;
        const std::int64_t unit_clock = unix_from_unit_time(sim::unit_config(fleet.engine(u)).unit_time_now());
        EXPECT_LE(std::llabs(unit_clock - unix_now()), 2) << u;
    }
    EXPECT_TRUE(has(r.out, "clock set (was 12")) << r.out;

    // A tighter limit takes the nearly right clock too.
    r = cli({"fleet", "set-time", "--max-offset", "1", "--sites", "Near"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(received(fleet.codes(near), xfer::kSetClock));
}

// Several units backed up four at a time: each answering site's files come out as the single-site
// retrieve and log download write them (each unit tells itself apart by its board number, so a site
// given another's configuration shows); a unit that refuses connections, a silent one and one that
// refuses the log-on are named, the others still saved.
TEST_F(FleetCli, BackupWritesEachSiteAsTheSingleSiteCommandsDoAndNamesTheFailures) {
    const std::vector<std::string> answering = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
    std::map<std::string, std::size_t> unit_of;
    for (const std::string& name : answering) {
        const std::size_t u = unit(name);
        fleet.engine(u).options().demo_content = true;
        fleet.engine(u).board().value48 = 0xA000 + static_cast<std::uint32_t>(u);
        unit_of[name] = u;
    }
    unit("Gone", {sim::FleetBehaviour::Refusing});
    unit("Mute", {sim::FleetBehaviour::Silent});
    fleet.engine(unit("Locked")).options().password = "9876";
    // The folder's selected site, which each single-site operation changes, is the same afterwards.
    const std::string root_file = dir.path() + "default_ondrel_config.cfg";
    SiteConfig root;
    root.main_info.site_name = "Delta";
    ASSERT_TRUE(root.save(root_file));
    const Bytes root_before = testing::read_bytes(root_file);
    // The silent unit's reply time-out, shortened from its 4 s.
    CliRun r = cli({"fleet", "backup", "--jobs", "4", "--format", "json"}, dir.path(), {"ONDREL_FLEET_REPLY_MS=1000"});
    EXPECT_EQ(testing::read_bytes(root_file), root_before);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "Gone: unreachable: connection refused")) << r.err;
    EXPECT_TRUE(has(r.err, "Mute: unreachable: no reply to the version query")) << r.err;
    EXPECT_TRUE(has(r.err, "Locked: retrieve: ")) << r.err;
    EXPECT_TRUE(has(r.err, "3 sites failed")) << r.err;
    std::map<std::string, nlohmann::json> by_site;
    for (const auto& s : nlohmann::json::parse(r.out)) by_site[s["site"]] = s;
    const QDir backups(QString::fromStdString(dir.path() + "Configs/Backup"));
    for (const std::string& name : answering) {
        SCOPED_TRACE(name);
        EXPECT_EQ(by_site[name]["action"], "backed up");
        EXPECT_EQ(backups.entryList({QString::fromStdString(name) + "_*.cfg"}).size(), 1);
    }
    EXPECT_EQ(by_site["Locked"]["failed"], true);
    // The reason is the failure, not the question the run answered on the way.
    const std::string locked = by_site["Locked"]["action"];
    EXPECT_EQ(locked.rfind("retrieve: ", 0), 0u) << locked;
    for (const char* question : {"Retrieve Encoder/Decoder Configuration", "Select the", "-> yes"})
        EXPECT_FALSE(has(locked, question)) << locked;
    EXPECT_TRUE(backups.entryList({"Locked_*.cfg"}).isEmpty());

    for (const std::string& name : answering) {
        SCOPED_TRACE(name);
        // The same site in a folder of its own, backed up by the single-site commands.
        testing::TempFolder single;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(single.path() + "Configs")));
        tcp_site(single.path(), name, fleet.address(unit_of[name]));
        ASSERT_EQ(cli({"retrieve", "--site", QString::fromStdString(name), "--yes"}, single.path()).status, 0);
        CliRun log = cli({"logs", "download", "--site", QString::fromStdString(name)}, single.path());
        ASSERT_EQ(log.status, 0) << log.err;
        expect_same_site_files(dir.path(), single.path(), name);
        SiteConfig by_fleet;
        ASSERT_TRUE(by_fleet.load(dir.path() + "Configs/" + name + ".cfg"));
        EXPECT_EQ(by_fleet.board_info.value48, 0xA000 + unit_of[name]);
    }

    // Nothing new the second time; the folder is left usable.
    r = cli({"fleet", "backup", "--sites", "Alpha,Bravo"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

// A nightly run killed part-way leaves every site file whole (the old one or the new one) and the next
// run completes, leaving no temporary file behind.
TEST_F(FleetCli, ABackupKilledPartWayLeavesWholeFilesAndTheNextRunCompletes) {
    for (const char* name : {"North", "South", "East", "West"}) fleet.engine(unit(name)).options().demo_content = true;
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli",
            {"fleet", "backup", "--app-folder", QString::fromStdString(dir.path())});
    // Killed while the second unit is being retrieved.
    ASSERT_TRUE(EventPump::wait_until([&] { return fleet.codes(1).size() > 20; }, 60000));
    p.kill();
    ASSERT_TRUE(EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 20000));

    const QDir configs(QString::fromStdString(dir.path() + "Configs"));
    for (const QString& f : configs.entryList({"*.cfg"}, QDir::Files)) {
        SiteConfig cfg;
        EXPECT_TRUE(cfg.load((configs.filePath(f)).toStdString())) << f.toStdString();
    }
    const CliRun r = cli({"fleet", "backup"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(configs.entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(QString::fromStdString(dir.path() + "Logs")).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden),
              QStringList());
}

// A change made to a site's file shows in the fleet's report as not yet programmed into the unit,
// until a program takes it there; a backup never retrieves over it.
TEST_F(FleetCli, ChangesNotYetProgrammedShowUntilProgrammedOrRetrieved) {
    // Alpha's unit is one in service, and the site holds what it holds: a configuration a program takes.
    fleet.engine(unit("Alpha")).options().demo_content = true;
    unit("Bravo");
    unit("Charlie");
    ASSERT_EQ(cli({"fleet", "backup", "--sites", "Alpha"}, dir.path()).status, 0);
    for (const char* name : {"Alpha", "Bravo"}) {
        const CliRun set = cli({"config", "set", QString::fromStdString(dir.path() + "Configs/" + name + ".cfg"),
                                "system_settings.originator=CIV"},
                               "");
        ASSERT_EQ(set.status, 0) << set.err;
    }
    auto pending = [&](const CliRun& r) {
        std::map<std::string, bool> by_site;
        for (const auto& s : nlohmann::json::parse(r.out))
            if (s["site"] != kDefaultSiteName) by_site[s["site"]] = s["unprogrammed_changes"].get<bool>();
        return by_site;
    };
    CliRun r = cli({"fleet", "status", "--format", "json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pending(r), (std::map<std::string, bool>{{"Alpha", true}, {"Bravo", true}, {"Charlie", false}}));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() + "Configs/Alpha.cfg.pending").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    r = cli({"program", "--site", "Alpha", "--yes"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const QString bravo_file = QString::fromStdString(dir.path() + "Configs/Bravo.cfg");
    r = cli({"fleet", "backup", "--sites", "Bravo", "--format", "json"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(pending(r), (std::map<std::string, bool>{{"Bravo", true}}));
    EXPECT_TRUE(has(r.out, "not yet programmed")) << r.out;
    r = cli({"config", "get", bravo_file, "system_settings.originator"}, "");
    EXPECT_EQ(r.out, "system_settings.originator=CIV - Civil Authorities\n") << "the backup retrieved over Bravo's changes";

    r = cli({"fleet", "status", "--format", "csv"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, ",action,unprogrammed_changes\r\n")) << r.out;
    EXPECT_EQ(QDir(QString::fromStdString(dir.path() + "Configs")).entryList({"*.pending*"}, QDir::Files | QDir::Hidden),
              QStringList{"Bravo.cfg.pending"});
}

TEST_F(FleetCli, BadUsage) {
    unit("Alpha");
    for (const QStringList& args : {QStringList{"fleet", "status", "--jobs", "0"},
                                    QStringList{"fleet", "status", "--jobs", "many"},
                                    QStringList{"fleet", "status", "--format", "xml"},
                                    QStringList{"fleet", "status", "--sites", "Nobody"},
                                    QStringList{"fleet", "status", "--sites", "../Alpha"},
                                    QStringList{"fleet", "set-time", "--max-offset", "-3"},
                                    QStringList{"fleet", "backup", "--max-offset", "3"}}) {
        const CliRun r = cli(args, dir.path());
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString() << "\n" << r.err;
    }
    EXPECT_EQ(fleet.contacts(0), 0);
}

}  // namespace
}  // namespace ondrel
