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
