// ondrel-cli config dump, run as operators run it: a separate process.
#include <gtest/gtest.h>

#include <QProcess>
#include <nlohmann/json.hpp>

#include "config/site_config.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun cli(const QStringList& args) {
    testing::qt_app();
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(ConfigDump, PrintsEveryBlockUnderItsStableName) {
    testing::TempFolder dir;
    SiteConfig cfg;
    cfg.main_info.site_name = "North Hub";
    cfg.main_info.ip_address = 0x1402A8C0;  // 192.168.2.20
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    CliRun r = cli({"config", "dump", QString::fromStdString(dir.file("a.cfg"))});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    const char* names[] = {"main_information", "board_information", "system_settings", "audio", "chargen",
                           "eas_events", "counties", "users", "text_ean", "network_card", "dvs168", "vision",
                           "scte18", "snmp", "ip_switch"};
    for (const char* n : names) EXPECT_TRUE(j.contains(n)) << n;
    EXPECT_EQ(j["main_information"]["site_name"], "North Hub");
    EXPECT_EQ(j["main_information"]["ip_address"], "192.168.2.20");
}

TEST(ConfigDump, RefusesWhatIsNotAConfigurationFile) {
    testing::TempFolder dir;
    testing::write_bytes(dir.file("x.cfg"), Bytes(100, 'x'));
    for (const QStringList& args : {QStringList{"config", "dump", QString::fromStdString(dir.file("x.cfg"))},
                                    QStringList{"config", "dump", "/nonexistent.cfg"}, QStringList{"config", "dump"}}) {
        CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

TEST(ConfigImportLegacy, ConvertsAnOlderFileAndRefusesOthers) {
    testing::TempFolder dir;
    testing::LegacyFileWriter(6, 90).main_info().section("AUDIODAT", Bytes(18)).write(dir.file("old.cfg"));
    QString old_file = QString::fromStdString(dir.file("old.cfg"));
    QString new_file = QString::fromStdString(dir.file("new.cfg"));
    CliRun r = cli({"config", "import-legacy", old_file, new_file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_config_file(dir.file("new.cfg")));

    testing::LegacyFileWriter(5, 0).main_info().section("AUDIODAT", Bytes(18)).write(dir.file("older.cfg"));
    r = cli({"config", "import-legacy", QString::fromStdString(dir.file("older.cfg")), new_file});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not an importable configuration file"), std::string::npos);
}

}  // namespace
}  // namespace ondrel
