// The guided firmware upgrade through the real widgets of the Utilities page: every page of the panel in
// turn, clicked as the operator clicks, against the stand-in unit and a real FTP server for its card.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>

#include "firmware/firmware_image.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/upgrade_ops.h"
#include "firmware/package_builder.h"
#include "reboot_handlers.h"
#include "window_fixture.h"
#include "support/ftp_server.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

class UpgradePanelTest : public WindowTest {
protected:
    testing::FtpServer ftp;
    testing::TestClock clock;

    void TearDown() override {
        ftp.stop();
        WindowTest::TearDown();
    }

    int start_ftp(const QString& root) { return ftp.start(root, card_ftp().user, card_ftp().password); }

    void write_package() {
        std::vector<firmware::PackageEntrySpec> entries;
        for (auto [tag, name, version, size] : {std::tuple{"DSPe", "Quorra_DSP_V0107.bin", 0x0107, 3000},
                                                std::tuple{"Salv", "app_v0309.bin", 0x0309, 9000}}) {
            firmware::PackageEntrySpec e;
            e.tag = tag;
            e.name = name;
            e.version = static_cast<std::uint16_t>(version);
            e.flags = e.tag == "Salv" ? firmware::kFlagTagInFront : 0;
            e.data = firmware::make_synthetic_image(e.tag, firmware::packed_version(e.version), size);
            entries.push_back(std::move(e));
        }
        const Bytes bytes = firmware::build_package(entries, {});
        QFile out(QString::fromStdString(ctx().folders.app_folder) + "ondrel_upgrade_once.dat");
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }

    QString memo() { return widget<QPlainTextEdit>("mmoUpgradeInfo")->toPlainText(); }
};

TEST_F(UpgradePanelTest, WalksThroughEveryPageToTheCompletedUpgrade) {
    firmware_pauses() = FirmwarePauses{0, 0, 2000, 2000};
    upgrade_waits() = UpgradeWaits{10, 0, 5000, 300};
    bind_upgrade_panel(ctx());
    tcp_unit();
    engine().board().boot_version = 0x30000;
    sim::reboot_state(engine()).reboot_ms = 150;
    const QString root = QString::fromStdString(app.folder.file("card_ftp"));
    QDir().mkpath(root);
    sim::watch_card_uploads(engine(), root.toStdString());
    const int port = start_ftp(root);
    if (port == 0) GTEST_SKIP() << "no FTP server";
    card_ftp().port = port;
    write_package();
    // The unit's reboot and the waits on it pass once nothing more comes; while the FTP client talks to
    // the server in another process, no wait is taken for idle (the client holds the seam).
    clock.drive(engine());
    clock.skip_idle_waits();

    click_page("tab_utilities");
    app.op.answers.push_back(true);  // the communications device is configured
    click("btnGOflash");
    ASSERT_TRUE(widget("pnlUpgradeFirmware")->isVisible());
    EXPECT_TRUE(memo().startsWith("Varnix Firmware Upgrade"));

    click("btnContinueUpgrade");
    ASSERT_TRUE(widget("pnlUpgradeComs")->isVisible());
    EXPECT_FALSE(widget<QAbstractButton>("cb_serial_upgrade")->isChecked());
    EXPECT_EQ(widget<QLabel>("lblUpgradeIp")->text(),
              "Enter the IP Address and TCP port of the Varnix\nto upgrade the Varnix and Torvel firmware");

    click("btnContinueUpgrade");
    ASSERT_TRUE(widget("pnlStartUpgrade")->isVisible());
    EXPECT_FALSE(widget("pnlUpgradeComs")->isVisible());
    EXPECT_TRUE(memo().contains("    DSP Firmware Version 1.07")) << memo().toStdString();

    // The operator keeps only the DSP firmware.
    click("btn_advanced_upgrade");
    ASSERT_TRUE(widget("panel_advanced_upgrade")->isVisible());
    EXPECT_FALSE(widget("cb_upgrade_fips")->isEnabled());
    click("cb_upgrade_trvl");
    click("btn_advanced_accept");
    EXPECT_FALSE(widget("panel_advanced_upgrade")->isVisible());
    EXPECT_TRUE(memo().startsWith("\nUser selected the following firmware files to upgrade:")) << memo().toStdString();
    EXPECT_FALSE(memo().contains("Torvel"));

    // Closing is refused while the panel is up.
    EXPECT_FALSE(window->close());

    app.op.answers.push_back(false);  // no backup first
    click("btnUpgradeOldFiles");
    ASSERT_TRUE(widget("pnlUpgradeComplete")->isVisible()) << memo().toStdString();
    EXPECT_TRUE(memo().startsWith("The Varnix firmware has been Upgraded")) << memo().toStdString();
    EXPECT_TRUE(memo().contains("... Programming Varnix DSP Firmware Version 1.07"));
    EXPECT_EQ(engine().board().dsp_version, 0x10007u);
    EXPECT_TRUE(window->pages()->isEnabled());

    click("btnUpgradeComplete");
    EXPECT_FALSE(widget("pnlUpgradeFirmware")->isVisible());
}

}  // namespace
}  // namespace ondrel
