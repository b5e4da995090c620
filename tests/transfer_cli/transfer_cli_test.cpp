// ondrel-cli retrieve, program, set-time, get-time and config diff, run as operators run them: separate
// processes, against the stand-in unit in this process (so its state can be looked at) or against the
// ondrel-unit-sim program.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>

#include "core/ops/single_instance.h"
#include "config_handlers.h"
#include "link/link_fixture.h"
#include "sites/ops/site_ops.h"
#include "support/cli_environment.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "transfer/transfer_codes.h"
#include "transfer/unit_clock.h"

namespace ondrel {
namespace {

using namespace xfer;

struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs the tool while this process goes on serving the unit.
CliRun cli(const QStringList& args) {
    testing::qt_app();
    QProcess p;
    p.setProcessEnvironment(testing::cli_environment());
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A unit configuration that differs from the defaults in every kind of block.
void distinctive(SiteConfig& cfg) {
    cfg.system_settings.station_id = "KCLIAMFM";
    cfg.system_settings.time_zone = 4;
    cfg.audio.speaker_volume = 33;
    cfg.chargen.rings = 5;
    cfg.text_ean.ean_text = "Test EAN";
    cfg.counties.set_defaults();
    for (std::uint32_t code : {21001u, 21003u, 21005u}) cfg.counties.put_entry(CountyEntry{code, 0, 0x1FF, {}});
    UserEntry u;
    u.interfaces = UserEntry::kAllInterfaces;
    u.rights = UserEntry::kAllRights;
    u.pin = "7311";
    u.password = "secret42";
    u.name = "Night Shift";
    cfg.users.put_user(u, -1);
    cfg.network_card.ip.address = 0x1407A8C0;     // 192.168.7.20
    cfg.network_card.ip.subnet_mask = 0x00FFFFFF;  // 255.255.255.0
    VisionEntry v = cfg.vision.devices[0];
    v.ip = 0x0A02000Au;
    v.name = "Lobby screen";
    cfg.vision.put_device(v, 0);
    Scte18Recipient r;
    r.ip = 0x0B03000Au;
    r.port = 6001;
    cfg.scte18.put_recipient(r, 0);
    for (ConfigBlock* b : cfg.blocks_in_file_order()) b->validate();
}

class TransferCli : public LinkTest {
protected:
    void SetUp() override {
        app.start();
        switch_site(ctx(), "Alpha");
        LinkTest::SetUp();
        tcp_unit();
    }
    QStringList site_args(const QString& site = "Alpha", bool password = true) const {
        QStringList a{"--app-folder", QString::fromStdString(app.folder.path()), "--site", site, "--tcp",
                      "127.0.0.1:" + QString::number(tcp_port)};
        if (password) a << "--password" << "1234";
        return a;
    }
    std::string site_file() { return ctx().state.site_config_file; }
    sim::UnitConfigState& unit_state() { return sim::unit_config(engine()); }
    bool sent(CommandCode code) const {
        for (const auto& q : unit->engine().requests())
            if (q.code == code) return true;
        return false;
    }
};

// The blocks as their fields read, without the site's own (name, board) and the system name that
// a retrieve replaces with the site's name.
nlohmann::ordered_json unit_fields(const SiteConfig& cfg) {
    nlohmann::ordered_json j = cfg.to_json();
    j.erase("main_information");
    j.erase("board_information");
    j["system_settings"].erase("site_name");
    return j;
}

TEST_F(TransferCli, RetrieveAsksFirstThenStoresTheUnitsConfigurationAndKeepsABackup) {
    distinctive(unit_state().config);
    unit_state().split_servers();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(site_file())));

    CliRun refused = cli(QStringList{"retrieve"} + site_args());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(has(refused.err, "Retrieve Encoder/Decoder Configuration")) << refused.err;
    EXPECT_TRUE(has(refused.err, "give --yes")) << refused.err;
    EXPECT_TRUE(engine().requests().empty());

    CliRun r = cli(QStringList{"retrieve", "--yes"} + site_args());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "retrieved into")) << r.out;
    EXPECT_TRUE(has(r.out, "Alpha.cfg")) << r.out;
    EXPECT_TRUE(has(r.err, "progress 46/46")) << r.err;  // TCP: the network path

    SiteConfig got;
    ASSERT_TRUE(got.load(site_file()));
    EXPECT_EQ(unit_fields(got), unit_fields(unit_state().config));
    EXPECT_EQ(got.counties.entries[2].code, 21005u);
    EXPECT_EQ(got.system_settings.station_id, "KCLIAMFM");
    // The site file as it was before is kept.
    EXPECT_EQ(QDir(QString::fromStdString(app.folder.path() + "Configs/Backup/")).entryList({"Alpha_*.cfg"}).size(),
              1);
}

TEST_F(TransferCli, ProgramWritesTheSitesConfigurationIntoTheUnit) {
    distinctive(ctx().cfg());
    for (ConfigBlock* b : ctx().cfg().blocks_in_file_order()) b->changed = true;
    ctx().cfg().config_changed = true;
    ASSERT_TRUE(save_changed_blocks(ctx()));

    CliRun r = cli(QStringList{"program"} + site_args());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "progress 26/26")) << r.err;  // fewer than 2 SCTE-18 recipients
    EXPECT_EQ(unit_state().commits, 1);
    EXPECT_EQ(unit_state().flash_saves, 1);
    unit_state().join_servers();
    nlohmann::ordered_json want = unit_fields(ctx().cfg()), got = unit_fields(unit_state().config);
    EXPECT_EQ(got, want);
}

TEST_F(TransferCli, ProgramFailuresExitWithTheMessage) {
    // No valid first county: refused before the log-on.
    ctx().cfg().network_card.ip.address = 0x1407A8C0;
    ctx().cfg().network_card.ip.subnet_mask = 0x00FFFFFF;
    ctx().cfg().network_card.changed = ctx().cfg().config_changed = true;
    ASSERT_TRUE(save_changed_blocks(ctx()));
    CliRun r = cli(QStringList{"program"} + site_args());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "Invalid County Configuration.")) << r.err;
    EXPECT_FALSE(sent(cmd::kLogOn));

    distinctive(ctx().cfg());
    for (ConfigBlock* b : ctx().cfg().blocks_in_file_order()) b->changed = true;
    ctx().cfg().config_changed = true;
    ASSERT_TRUE(save_changed_blocks(ctx()));
    engine().clear_requests();
    engine().set_faults({*sim::parse_fault("error=-2@0x40009")});
    r = cli(QStringList{"program"} + site_args());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "Audio Configuration Failed")) << r.err;
    EXPECT_FALSE(sent(kCommit));
    EXPECT_TRUE(sent(cmd::kLogOff));
    EXPECT_EQ(unit_state().commits, 0);

    EXPECT_EQ(cli({"program", "--site", "Alpha"}).status, 2);
}

TEST_F(TransferCli, SetTimeSendsThePcClockAndGetTimeShowsItInTheUnitsZone) {
    const std::int64_t before = unix_now();
    CliRun set = cli(QStringList{"set-time"} + site_args());
    const std::int64_t after = unix_now();
    ASSERT_EQ(set.status, 0) << set.err;
    ASSERT_TRUE(unit_state().clock_set);
    EXPECT_GE(unit_state().clock_at_set, unit_time_from_unix(before));
    EXPECT_LE(unit_state().clock_at_set, unit_time_from_unix(after));
    EXPECT_TRUE(sent(cmd::kLogOn));

    // Zone 4 keeps no daylight time: "MST" all year. No password, no log-on.
    unit_state().time_zone = 4;
    engine().clear_requests();
    CliRun get = cli(QStringList{"get-time"} + site_args("Alpha", false));
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out.rfind("Current Encoder/Decoder Time: ", 0), 0u) << get.out;
    EXPECT_TRUE(has(get.out, " MST\n")) << get.out;
    EXPECT_FALSE(sent(cmd::kLogOn));

    // A wrong password: the log-on failure, and the clock is not sent.
    unit_state().clock_set = false;
    CliRun refused = cli(QStringList{"set-time"} + site_args("Alpha", false) + QStringList{"--password", "nope"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(unit_state().clock_set);
}

TEST_F(TransferCli, GetTimeWithoutAUnitShowsNoTimeAndFails) {
    QStringList args{"get-time", "--app-folder", QString::fromStdString(app.folder.path()), "--site", "Alpha",
                     "--tcp", "127.0.0.1:1"};
    CliRun r = cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(has(r.out, "Current Encoder/Decoder Time")) << r.out;
    EXPECT_FALSE(r.err.empty());
}

// The window and the command line never work on one folder at once.
TEST_F(TransferCli, AFolderInUseIsRefusedUntilItIsFree) {
    distinctive(unit_state().config);
    const QByteArray site_before = [&] {
        QFile f(QString::fromStdString(site_file()));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        auto held = claim_single_instance(QString::fromStdString(app.folder.path()));
        ASSERT_TRUE(held);
        for (const char* command : {"retrieve", "program", "set-time", "get-time"}) {
            CliRun r = cli(QStringList{command, "--yes"} + site_args());
            EXPECT_EQ(r.status, 1) << command;
            EXPECT_TRUE(has(r.err, "is in use")) << command << ": " << r.err;
        }
        CliRun logs = cli(QStringList{"logs", "download"} + site_args());
        EXPECT_EQ(logs.status, 1);
        EXPECT_TRUE(engine().requests().empty()) << "the unit was reached while the folder was in use";
        QFile f(QString::fromStdString(site_file()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), site_before);
    }
    CliRun r = cli(QStringList{"retrieve", "--yes"} + site_args());
    EXPECT_EQ(r.status, 0) << r.err;
    // Released after the run: the folder is free again.
    EXPECT_TRUE(claim_single_instance(QString::fromStdString(app.folder.path())));
}

TEST(TransferCliDiff, ListsTheFieldsThatDifferBlockByBlock) {
    testing::qt_app();
    testing::TempFolder dir;
    SiteConfig a, b;
    b.system_settings.station_id = "KDIFAMFM";
    b.counties.put_entry(CountyEntry{21001, 0, 0x1FF, {}});
    ASSERT_TRUE(a.save(dir.file("a.cfg")));
    ASSERT_TRUE(b.save(dir.file("b.cfg")));
    const QString fa = QString::fromStdString(dir.file("a.cfg")), fb = QString::fromStdString(dir.file("b.cfg"));

    CliRun same = cli({"config", "diff", fa, fa});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "no differences\n");

    CliRun d = cli({"config", "diff", fa, fb});
    EXPECT_EQ(d.status, 1);
    EXPECT_TRUE(has(d.out, "[system_settings]\nsystem_settings.station_id: \"Salvect \" -> \"KDIFAMFM\"\n")) << d.out;
    EXPECT_TRUE(has(d.out, "[counties]\n")) << d.out;
    EXPECT_FALSE(has(d.out, "[audio]")) << d.out;

    testing::write_bytes(dir.file("x.cfg"), Bytes(64, 'x'));
    for (const QStringList& args : {QStringList{"config", "diff", fa, QString::fromStdString(dir.file("x.cfg"))},
                                    QStringList{"config", "diff", fa}}) {
        CliRun bad = cli(args);
        EXPECT_EQ(bad.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(bad.out.empty());
    }
}

// Both programs as processes: program a site into ondrel-unit-sim (which writes what it was
// programmed with to a file), retrieve it into another site, and compare the files.
TEST(TransferCliProcesses, ProgramThenRetrieveThroughTheUnitProgram) {
    testing::AppFixture app;
    app.start();
    switch_site(*app.ctx, "Alpha");
    distinctive(app.ctx->cfg());
    for (ConfigBlock* b : app.ctx->cfg().blocks_in_file_order()) b->changed = true;
    app.ctx->cfg().config_changed = true;
    ASSERT_TRUE(save_changed_blocks(*app.ctx));
    const std::string saved = app.folder.file("unit.cfg");

    QProcess unit;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ONDREL_UNIT_SIM_SAVE", QString::fromStdString(saved));
    unit.setProcessEnvironment(env);
    unit.start(QString(ONDREL_BINARY_DIR) + "/ondrel-unit-sim", {"--tcp", "0"});
    QByteArray banner;
    EventPump::wait_until(
        [&] {
            banner += unit.readAllStandardOutput();
            return banner.contains("ready\n") || unit.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(banner.contains("ready\n")) << banner.toStdString();
    const QString port = QString(banner).section("tcp ", 1).section('\n', 0, 0);
    auto args = [&](const QString& site) {
        return QStringList{"--app-folder", QString::fromStdString(app.folder.path()), "--site", site, "--tcp",
                           "127.0.0.1:" + port, "--password", "1234"};
    };

    CliRun p = cli(QStringList{"program"} + args("Alpha"));
    EXPECT_EQ(p.status, 0) << p.err;
    CliRun r = cli(QStringList{"retrieve", "--yes", "--create-site"} + args("Beta"));
    EXPECT_EQ(r.status, 0) << r.err;
    unit.kill();
    unit.waitForFinished(30000);

    // What the unit was programmed with is what the site holds ...
    SiteConfig programmed;
    ASSERT_TRUE(programmed.load(saved));
    EXPECT_EQ(unit_fields(programmed), unit_fields(app.ctx->cfg()));
    // ... and the other site now holds it too: only the site names differ.
    const QString alpha = QString::fromStdString(app.ctx->state.site_config_file);
    CliRun d = cli({"config", "diff", alpha, QString(alpha).replace("Alpha.cfg", "Beta.cfg")});
    ASSERT_EQ(d.status, 1) << d.out << d.err;
    EXPECT_EQ(d.out,
              "[main_information]\nmain_information.site_name: \"Alpha\" -> \"Beta\"\n"
              "[system_settings]\nsystem_settings.site_name: \"Alpha\" -> \"Beta\"\n");
}

// A unit whose firmware this program warns about ("Ondrel Version Error") still gives a whole
// retrieve and a whole log download: the warning is printed, and the commands succeed.
TEST(TransferCliProcesses, AVersionWarningDoesNotFailACompletedRun) {
    testing::AppFixture app;
    app.start();
    QProcess unit;
    unit.start(QString(ONDREL_BINARY_DIR) + "/ondrel-unit-sim", {"--tcp", "0", "--firmware", "old"});
    QByteArray banner;
    EventPump::wait_until(
        [&] {
            banner += unit.readAllStandardOutput();
            return banner.contains("ready\n") || unit.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(banner.contains("ready\n")) << banner.toStdString();
    const QString port = QString(banner).section("tcp ", 1).section('\n', 0, 0);
    const QStringList where = {"--app-folder", QString::fromStdString(app.folder.path()), "--site", "Old",
                               "--tcp", "127.0.0.1:" + port};

    CliRun r = cli(QStringList{"retrieve", "--yes", "--create-site"} + where);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Ondrel Version Error")) << r.err;
    r = cli(QStringList{"logs", "download"} + where);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Ondrel Version Error")) << r.err;
    EXPECT_TRUE(has(r.out, "records written to")) << r.out;
    unit.kill();
    unit.waitForFinished(30000);
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

// A site file cut short lacks its last blocks: programming it would put their defaults over the unit's
// own settings. Refused until the operator names them with --allow-defaults; nothing reaches the unit.
TEST_F(TransferCli, ASiteFileCutShortIsNotProgrammedUnlessItsDefaultsAreAccepted) {
    distinctive(unit_state().config);
    for (std::uint16_t port : {6002, 6003}) {
        Scte18Recipient r;
        r.ip = 0x0B03000Au + port;
        r.port = port;
        unit_state().config.scte18.put_recipient(r, -1);
    }
    ASSERT_EQ(unit_state().config.scte18.count, 3u);
    distinctive(ctx().cfg());
    ASSERT_TRUE(ctx().cfg().save(site_file()));
    ASSERT_TRUE(QFile::resize(QString::fromStdString(site_file()), 70000));

    CliRun r = cli(QStringList{"program", "--yes"} + site_args());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "scte18, snmp, ip_switch")) << r.err;
    EXPECT_TRUE(has(r.err, "--allow-defaults scte18,snmp,ip_switch")) << r.err;
    EXPECT_TRUE(engine().requests().empty()) << "the unit was reached";
    EXPECT_EQ(unit_state().config.scte18.count, 3u);

    // Naming only some of them is not enough; naming all programs the defaults.
    r = cli(QStringList{"program", "--yes", "--allow-defaults", "scte18"} + site_args());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(unit_state().config.scte18.count, 3u);
    r = cli(QStringList{"program", "--allow-defaults", "scte18,snmp,ip_switch"} + site_args());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(unit_state().config.scte18.count, 0u);

    EXPECT_EQ(cli(QStringList{"program", "--allow-defaults", "nonsense"} + site_args()).status, 2);
}

// Importing a file of the header alone would replace the site with defaults: refused the same way.
TEST_F(TransferCli, ImportingAHeaderOnlyFileIsRefusedAndTheSiteStays) {
    distinctive(ctx().cfg());
    ASSERT_TRUE(ctx().cfg().save(site_file()));
    const Bytes before = testing::read_bytes(site_file());
    testing::TempFolder dir;
    testing::write_bytes(dir.file("empty.cfg"), ConfigFileHeader::encode());
    CliRun r = cli({"site", "import", "--yes", "--app-folder", QString::fromStdString(app.folder.path()), "--site",
                    "Alpha", QString::fromStdString(dir.file("empty.cfg"))});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "--allow-defaults")) << r.err;
    EXPECT_EQ(testing::read_bytes(site_file()), before);
}

// A retrieve that made its site and then failed takes the site away again.
TEST_F(TransferCli, AFailedRetrieveLeavesNoNewSiteBehind) {
    const QString folder = QString::fromStdString(app.folder.path());
    CliRun r = cli({"retrieve", "--yes", "--create-site", "--app-folder", folder, "--site", "Brandnew", "--tcp",
                    "127.0.0.1:1"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(QFile::exists(folder + "Configs/Brandnew.cfg"));
    // The folder's last selected site is still the one it was.
    CliRun dump = cli({"config", "dump", folder + "default_ondrel_config.cfg"});
    EXPECT_FALSE(has(dump.out, "Brandnew")) << dump.out;
}

}  // namespace
}  // namespace ondrel
