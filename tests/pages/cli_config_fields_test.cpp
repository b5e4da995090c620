// ondrel-cli config get / config set, run as a separate process the way a shell loop runs them.
#include <gtest/gtest.h>

#include <QProcess>
#include <memory>

#include "config/site_config.h"
#include "support/app_fixture.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

// Outcome of one ondrel-cli run: the exit status and everything the process wrote to stdout and
// stderr.
struct CliRun {
    int status;
    std::string out, err;
};

// Runs ondrel-cli from the build directory named by ONDREL_BINARY_DIR as its own process and waits
// at most 30 s for it. qt_app() is called first so that a Qt application object exists before
// QProcess is used.
CliRun cli(const QStringList& args) {
    testing::qt_app();
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// Each test gets a fresh temporary folder holding a saved site whose unit_id is "4711", a field no
// command sets, so tests can check that fields outside the command survive a write.
class ConfigFields : public ::testing::Test {
protected:
    void SetUp() override {
        SiteConfig cfg;
        cfg.system_settings.unit_id = "4711";
        ASSERT_TRUE(cfg.save(path));
    }
    // Loads the file into a new SiteConfig on every call, so each call shows what the last CLI
    // process wrote rather than anything held in memory.
    std::unique_ptr<SiteConfig> stored() {
        auto cfg = std::make_unique<SiteConfig>();
        cfg->load(path);
        return cfg;
    }
    // Declaration order matters here: dir must be built before path calls dir.file(), and path
    // must be set before file converts it.
    testing::TempFolder dir;
    std::string path = dir.file("site.cfg");
    QString file = QString::fromStdString(path);
};

TEST_F(ConfigFields, SetWritesTheFieldsInAnyOrderAndGetReadsThemBack) {
    // The switch before its server: the switch alone would be turned off by the block.
    CliRun set = cli({"config", "set", file, "network_card.ntp.enabled=on", "network_card.ntp.primary=10.1.2.3",
                      "system_settings.originator=CIV", "audio.speaker_volume=-4"});
    ASSERT_EQ(set.status, 0) << set.err;
    auto saved = stored();
    const SiteConfig& cfg = *saved;
    EXPECT_EQ(cfg.network_card.ntp.enabled, 1u);
    EXPECT_EQ(cfg.network_card.ntp.primary, 0x0302010Au);
    EXPECT_EQ(cfg.system_settings.originator, "CIV");
    // The -4 given on the command line is stored as 27, so set converts a value into the block's
    // own stored form before writing it.
    EXPECT_EQ(cfg.audio.speaker_volume, 27);
    EXPECT_EQ(cfg.system_settings.unit_id, "4711") << "fields the pages do not show stay";

    CliRun get = cli({"config", "get", file, "system_settings.originator"});
    EXPECT_EQ(get.status, 0);
    // get prints the stored code followed by its label.
    EXPECT_EQ(get.out, "system_settings.originator=CIV - Civil Authorities\n");
    CliRun all = cli({"config", "get", file});
    // With no field named, get prints every field on its own line, and the stored address comes
    // back in dotted form.
    EXPECT_NE(all.out.find("network_card.ntp.primary=10.1.2.3\n"), std::string::npos);
}

TEST_F(ConfigFields, TheValueAPageShowsInPlaceOfOneItCannotShowIsStored) {
    // A new site holds playback delay 0, which the page's control (1..60 s) shows as 1.
    ASSERT_EQ(stored()->system_settings.playback_delay, 0);
    CliRun r = cli({"config", "set", file, "system_settings.playback_delay=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // set echoes each field it wrote to stdout.
    EXPECT_EQ(r.out, "system_settings.playback_delay=1\n");
    EXPECT_EQ(stored()->system_settings.playback_delay, 1);
}

TEST_F(ConfigFields, AnFmStationBeyondTheBandIsReportedAsTheBlocksRuleMakesIt) {
    // The board mode and the FM band are stored in a separate run, so the second run checks the
    // station against the band that was saved.
    CliRun band = cli({"config", "set", file, "audio.board1_mode=Radio Receiver Board", "audio.radios.0.band=FM"});
    ASSERT_EQ(band.status, 0) << band.err;
    CliRun r = cli({"config", "set", file, "audio.radios.0.station_khz_or_mhz=200"});
    // Status 1 means the block would correct the value; the message names both the given value and
    // the value that would be stored.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("200 would be stored as 87"), std::string::npos) << r.err;
}

TEST_F(ConfigFields, ACorrectedValueIsReportedAndNothingIsWritten) {
    CliRun r = cli({"config", "set", file, "network_card.main.ip_ttl=64", "network_card.main.timeout=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("network_card.main.timeout: 1 would be stored as 30"), std::string::npos) << r.err;
    // The valid ip_ttl=64 given in the same run is not written either, so the saved value is left
    // as it was.
    EXPECT_EQ(stored()->network_card.main_settings.ip_ttl, 127u);
}

TEST_F(ConfigFields, BadUsageEndsWithStatusTwo) {
    struct Case {
        QStringList args;
        const char* says;
    };
    for (const Case& c : {Case{{"set", file, "no.such.field=1"}, "unknown field no.such.field"},
                          Case{{"set", file, "system_settings.lockout_attempts=12"}, "from 2 to 9"},
                          Case{{"set", file, "system_settings.alert_language=Klingon"}, "one of \"English\""},
                          Case{{"set", file, "station"}, "is not NAME=VALUE"},
                          Case{{"get", file + ".missing"}, "no such file"}}) {
        // "config" is put in front of each case's arguments, so each case lists only the
        // subcommand and what follows it.
        CliRun r = cli(QStringList{"config"} + c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace ondrel
