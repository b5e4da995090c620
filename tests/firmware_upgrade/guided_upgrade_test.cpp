// The guided upgrade end to end: the pages, the order the files are programmed in, the status lines
// and summary, the reset, and the versions the simulated unit reports afterwards.
#include "app/ops/startup.h"
#include "link/command_codes.h"
#include "upgrade_fixture.h"

namespace ondrel {
namespace {

using firmware::FirmwareKind;

TEST_F(UpgradeTest, OverEthernetProgramsEveryKindInOrderAndTheUnitReportsThePackage) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    write_package();
    walk_to_file_list();
    EXPECT_FALSE(c("cb_serial_upgrade").checked());
    EXPECT_TRUE(c("cb_serial_upgrade").enabled());
    EXPECT_EQ(box().join("\n"),
              "\nThe following Varnix firmware files need to be updated:\n\n    Boot Loader Version 3.10\n\n"
              "    Application Firmware Version 8.10\n\n    DSP Firmware Version 1.07\n\n"
              "    FIPS Codes Table Version 8.10\n\n    Torvel Firmware Version 3.09\n\n");

    record_file_labels();
    const UpgradeRunResult r = run();
    EXPECT_EQ(r.files_upgraded, 5) << box_text();
    const FileLabel* entering = file_label("Connecting to Varnix TCP Port");
    ASSERT_NE(entering, nullptr) << "entering the boot loader shows its label";
    EXPECT_EQ(entering->max, 7);
    EXPECT_EQ(entering->furthest, 7);
    EXPECT_EQ(r.errors, 0) << box_text();
    EXPECT_TRUE(r.reset_sent);
    EXPECT_TRUE(r.confirmed) << box_text();
    EXPECT_TRUE(c("pnlUpgradeComplete").visible());
    EXPECT_FALSE(c("pnlUpgradingFirmwareFiles").visible());
    EXPECT_EQ(c("pbarUpgradeProgress").position(), c("pbarUpgradeProgress").max());

    // The card first (its file on its FTP server, installed), then the mainboard in the fixed order.
    EXPECT_EQ(sim::reboot_state(engine()).installed, std::vector<std::string>{"app_v0309.bin"});
    EXPECT_EQ(erased_addresses(), (std::vector<std::uint32_t>{0x2000, 0x10000, 0x30000, 0x1C0010}));
    EXPECT_GE(sim::reboot_state(engine()).resets, 1);
    const BoardInfoBlock& unit_now = engine().board();
    EXPECT_EQ(unit_now.boot_version, packed(file(FirmwareKind::BootLoader)));
    EXPECT_EQ(unit_now.dsp_version, packed(file(FirmwareKind::Dsp)));
    EXPECT_EQ(unit_now.firmware_version, packed(file(FirmwareKind::Application)));
    EXPECT_EQ(unit_now.fips_version, packed(file(FirmwareKind::Fips)));
    EXPECT_EQ(unit_now.card_version, packed(file(FirmwareKind::NetworkCard)));

    // Newest first: the summary on top, then the check, then the files from the last to the first.
    const QStringList lines = box();
    EXPECT_EQ(lines[0], "The Varnix firmware has been Upgraded");
    const int summary = 0;
    EXPECT_GT(line_of(QString(80, '-')), summary);
    const int confirmed = line_of("... The Varnix now reports Varnix Boot Loader Firmware 3.10, Ondrel Application "
                                  "Firmware 8.10, Varnix DSP Firmware 1.07, Varnix FIPS Table 8.10, Torvel "
                                  "Application 3.09 ...");
    const int fips = line_of("... Programming Varnix FIPS Table Version 8.10");
    const int app_line = line_of("... Programming Ondrel Application Firmware Version 8.10");
    const int dsp = line_of("... Programming Varnix DSP Firmware Version 1.07");
    const int boot = line_of("... Programming Varnix Boot Loader Firmware Version 3.10");
    const int card = line_of("... Programming Torvel Application Version 3.09");
    const int started = line_of("... Programming the Varnix Firmware Files ...");
    for (int at : {summary, confirmed, fips, app_line, dsp, boot, card, started}) ASSERT_GE(at, 0) << box_text();
    EXPECT_LT(summary, confirmed);
    EXPECT_LT(confirmed, fips);
    EXPECT_LT(fips, app_line);
    EXPECT_LT(app_line, dsp);
    EXPECT_LT(dsp, boot);
    EXPECT_LT(boot, card);
    EXPECT_LT(card, started);
    EXPECT_EQ(line_of(firmware::kErrorsOccurred), -1);

    EXPECT_FALSE(once_file_exists());
    EXPECT_TRUE(temporary_files().isEmpty());
    close_upgrade(ctx());
    EXPECT_FALSE(c("pnlUpgradeFirmware").visible());
    EXPECT_TRUE(box().isEmpty());
}

TEST_F(UpgradeTest, AnOlderBootLoaderForcesTheSerialPortAndTheCardStillGoesOverFtp) {
    unit_with(0x20014, 0x30008, /*serial=*/true);
    c("edit_comm_ip").setText("127.0.0.1");
    c("spin_comm_tcp_port").setPosition(tcp_port);
    start_ftp();
    write_package();
    walk_to_file_list();
    EXPECT_TRUE(upgrade_over_serial(ctx()));
    EXPECT_TRUE(c("cb_serial_upgrade").checked());
    EXPECT_FALSE(c("cb_serial_upgrade").enabled());
    EXPECT_EQ(c("edUpgradeComs").text(), "Direct to COM " + QString::number(kTestPort));
    select_only({FirmwareKind::Dsp, FirmwareKind::NetworkCard});

    record_file_labels();
    const UpgradeRunResult r = run();
    EXPECT_EQ(r.files_upgraded, 2) << box_text();
    const FileLabel* entering = file_label("Connecting to Varnix COM Port");
    ASSERT_NE(entering, nullptr);
    EXPECT_EQ(entering->max, 7);
    EXPECT_EQ(entering->furthest, 7);
    EXPECT_EQ(r.errors, 0) << box_text();
    EXPECT_TRUE(r.confirmed) << box_text();
    // The mainboard went over the serial port: S records there, no Ethernet programming.
    EXPECT_EQ(count_of(0xC0004), 0);
    const auto& serial = sim::boot_loader(engine()).serial_log;
    EXPECT_NE(std::find(serial.begin(), serial.end(), "EAS+|ERASE|010000"), serial.end());
    EXPECT_EQ(engine().board().dsp_version, packed(file(FirmwareKind::Dsp)));
    EXPECT_EQ(engine().board().card_version, packed(file(FirmwareKind::NetworkCard)));
}

TEST_F(UpgradeTest, ABootLoaderThatIsNotNewerIsListedOnlyWhenChosenAndThenSkipped) {
    unit_with(0x3000A, 0x30008);
    start_ftp();
    write_package();
    walk_to_file_list();
    EXPECT_FALSE(upgrade_selection(ctx()).version[0] != 0);
    EXPECT_EQ(line_of("    Boot Loader Version 3.10"), -1);
    select_only({FirmwareKind::BootLoader, FirmwareKind::Fips});
    EXPECT_EQ(box().join("\n"), "\nUser selected the following firmware files to upgrade:\n\n"
                                "    Boot Loader Version 3.10\n\n    FIPS Codes Table Version 8.10\n\n");

    const UpgradeRunResult r = run();
    EXPECT_EQ(r.files_upgraded, 1) << box_text();
    EXPECT_EQ(r.errors, 0);
    EXPECT_GE(line_of("Varnix Boot Loader Firmware Version 3.10 is current, skipping Boot Loader upgrade"), 0);
    EXPECT_EQ(erased_addresses(), std::vector<std::uint32_t>{0x1C0010});
}

TEST_F(UpgradeTest, OnlyTheCardApplicationNeedsNoBootLoaderAndNoReset) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    write_package();
    walk_to_file_list();
    select_only({FirmwareKind::NetworkCard});
    const UpgradeRunResult r = run();
    EXPECT_EQ(r.files_upgraded, 1) << box_text();
    EXPECT_EQ(r.errors, 0) << box_text();
    EXPECT_FALSE(r.boot_loader_entered);
    EXPECT_FALSE(r.reset_sent);
    EXPECT_EQ(count_of(0x10001), 0);
    EXPECT_EQ(count_of(0x10003), 0);
    EXPECT_EQ(sim::reboot_state(engine()).resets, 0);
    EXPECT_TRUE(r.confirmed) << box_text();
}

TEST_F(UpgradeTest, UncheckingEverythingEndsAtOnceWithNothingUpgraded) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    write_package();
    walk_to_file_list();
    select_only({});
    engine().clear_requests();
    const UpgradeRunResult r = run();
    EXPECT_EQ(r.files_upgraded, 0);
    EXPECT_EQ(r.errors, 0);
    EXPECT_TRUE(engine().requests().empty());
    EXPECT_EQ(box().mid(0, 4), (QStringList{firmware::kNothingUpgraded, "", QString(80, '-'), ""}));
    EXPECT_TRUE(app.op.messages.size() == 1) << said();  // only the opening question: no backup offered
    EXPECT_TRUE(once_file_exists()) << "nothing was upgraded: the one-time package is still to be used";
}

// The card restarts with its new application and is silent meanwhile; the mainboard files that follow
// through it wait for it, however short the progress steps are.
TEST_F(UpgradeTest, TheMainboardWaitsForTheCardToComeBackWhateverTheProgressSteps) {
    unit_with(0x30000, 0x30008);
    sim::reboot_state(engine()).reboot_ms = 8000;  // longer than the 24 progress steps (240 ms) and the connect's own tries
    start_ftp();
    write_package();
    walk_to_file_list();
    select_only({FirmwareKind::Dsp, FirmwareKind::NetworkCard});
    const UpgradeRunResult r = run();
    EXPECT_EQ(r.files_upgraded, 2) << box_text();
    EXPECT_EQ(r.errors, 0) << box_text();
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(engine().board().dsp_version, packed(file(FirmwareKind::Dsp)));
    EXPECT_FALSE(once_file_exists());
}

TEST_F(UpgradeTest, ACardBefore167TakesImageBinAndRunsItAfterTheFinalReset) {
    unit_with(0x30000, 0x10032, /*serial=*/true);  // card 1.50: the serial port carries the mainboard
    c("edit_comm_ip").setText("127.0.0.1");
    c("spin_comm_tcp_port").setPosition(tcp_port);
    start_ftp();
    write_package();
    walk_to_file_list();
    EXPECT_TRUE(upgrade_over_serial(ctx()));
    select_only({FirmwareKind::Dsp, FirmwareKind::NetworkCard});
    const UpgradeRunResult r = run();
    EXPECT_EQ(r.errors, 0) << box_text();
    EXPECT_TRUE(QFile::exists(ftp_root + "/image.bin"));
    EXPECT_FALSE(QFile::exists(ftp_root + "/app_v0309.bin"));
    EXPECT_EQ(count_of(0x10003), 1);  // only the final reset, over the serial port
    EXPECT_EQ(engine().board().card_version, packed(file(FirmwareKind::NetworkCard)));
    EXPECT_TRUE(r.confirmed) << box_text();
}

TEST_F(UpgradeTest, ACardBefore230OverEthernetIsRebootedAndWaitedFor) {
    unit_with(0x30000, 0x2000A);  // card 2.10
    start_ftp();
    write_package();
    walk_to_file_list();
    EXPECT_FALSE(upgrade_over_serial(ctx()));
    select_only({FirmwareKind::NetworkCard});
    const UpgradeRunResult r = run();
    EXPECT_EQ(r.errors, 0) << box_text();
    EXPECT_TRUE(QFile::exists(ftp_root + "/app_v0309.bin"));
    EXPECT_EQ(count_of(0x10003), 1);  // the reboot the card installs at
    EXPECT_EQ(sim::reboot_state(engine()).resets, 1);
    EXPECT_FALSE(r.reset_sent);       // no boot loader, so no final reset
    EXPECT_EQ(engine().board().card_version, packed(file(FirmwareKind::NetworkCard)));
    EXPECT_TRUE(r.confirmed) << box_text();
}

TEST_F(UpgradeTest, KeepsTheConfigurationAndLogBeforeProgrammingWhenTheOperatorAgrees) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    write_package();
    walk_to_file_list();
    select_only({FirmwareKind::Dsp});
    const UpgradeRunResult r = run(/*backup=*/true);
    EXPECT_EQ(r.errors, 0) << box_text() << said();
    const QDir backups(QString::fromStdString(ctx().folders.configs_folder) + "Backup");
    EXPECT_FALSE(backups.entryList(QDir::Files).isEmpty());
    // The retrieve came before the boot loader was entered.
    const auto& requests = engine().requests();
    auto first_boot = std::find_if(requests.begin(), requests.end(), [](const sim::Request& q) { return q.code == 0x10001; });
    auto first_logon = std::find_if(requests.begin(), requests.end(), [](const sim::Request& q) { return q.code == cmd::kLogOn; });
    EXPECT_LT(first_logon - requests.begin(), first_boot - requests.begin());
}

TEST_F(UpgradeTest, ClosingTheWindowIsRefusedWhileTheUpgradePanelIsUp) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    write_package();
    walk_to_file_list();
    app.op.messages.clear();
    EXPECT_FALSE(form_close_query(ctx()));
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_TRUE(app.op.messages[0].text.startsWith("Cannot Close the Ondrel Software"));
    close_upgrade(ctx());
    EXPECT_FALSE(c("pnlUpgradeFirmware").visible());
    EXPECT_TRUE(once_file_exists());  // nothing was programmed: the one-time package stays
    app.op.answers.push_back(false);
    EXPECT_TRUE(form_close_query(ctx()));
}

}  // namespace
}  // namespace ondrel
