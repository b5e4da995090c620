// The advanced utility's panel on the view model (revealed, opened, source and file chosen, closed)
// and "Reboot Hardware" over TCP and serial, running or in the boot loader.
#include "burn_fixture.h"
#include "link/frames.h"

namespace ondrel {
namespace {

TEST_F(BurnTest, PanelOpensChoosesAFileAndProgramsIt) {
    tcp_unit();
    c("btn_flash_firmware").setVisible(false);
    bind_burn_firmware_panel(ctx());
    EXPECT_EQ(c("combo_firmware_type").lines(),
              (QStringList{"Quorra", "Torvel", "FIPS Codes", "DSP Firware", "Boot Loader"}));
    EXPECT_EQ(c("combo_firmware_type").itemIndex(), kCard);

    c("btn_flash_firmware").click();
    EXPECT_TRUE(c("panel_burn_firmware").visible());
    EXPECT_FALSE(c("edit_firmware_file").enabled());
    EXPECT_FALSE(c("btn_select_firmware").enabled());

    c("radio_firmware_file").setItemIndex(1);
    emit c("radio_firmware_file").edited();
    EXPECT_TRUE(c("edit_firmware_file").enabled());
    EXPECT_TRUE(c("btn_select_firmware").enabled());

    // A file that is not there is refused; the one chosen next is taken.
    app.op.files.push_back(QString::fromStdString(ctx().folders.app_folder + "gone.bin"));
    c("btn_select_firmware").click();
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, kCannotOpenSelectedFile);
    EXPECT_TRUE(c("edit_firmware_file").text().isEmpty());
    const Bytes image = firmware::make_synthetic_image("FLdr", 0x30001, 4000);
    const QString path = write_image("boot_v0301.bin", image);
    app.op.files.push_back(path);
    c("btn_select_firmware").click();
    EXPECT_EQ(c("edit_firmware_file").text(), path);

    app.op.messages.clear();
    c("combo_firmware_type").setItemIndex(kBoot);
    c("btn_burn_firmware").click();
    EXPECT_EQ(app.op.titles(), std::vector<QString>{kBurnTitle}) << said();
    EXPECT_EQ(flash(0x2000, image.size()), image);

    // Going back to the package clears and locks the file choice.
    c("radio_firmware_file").setItemIndex(0);
    emit c("radio_firmware_file").edited();
    EXPECT_TRUE(c("edit_firmware_file").text().isEmpty());
    EXPECT_FALSE(c("edit_firmware_file").enabled());

    c("btn_close_flash_firmware").click();
    EXPECT_FALSE(c("panel_burn_firmware").visible());
}

TEST_F(BurnTest, TheChosenSourceWithNoFileIsRefused) {
    tcp_unit();
    c("radio_firmware_file").setItemIndex(1);
    c("combo_firmware_type").setItemIndex(kApp);
    EXPECT_FALSE(click_burn_firmware(ctx()));
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, kCannotFindSelectedFile);
    EXPECT_TRUE(received().empty());
}

TEST_F(BurnTest, RebootOverTcpResetsTheUnitAndItsBootLoader) {
    tcp_unit();
    loader().active = true;
    EXPECT_TRUE(reboot_hardware(ctx())) << said();
    EXPECT_FALSE(loader().active);
    std::vector<CommandCode> codes;
    for (const auto& r : engine().requests()) codes.push_back(r.code);
    EXPECT_EQ(codes, (std::vector<CommandCode>{0x10003, 0xC0001}));
    EXPECT_TRUE(app.op.messages.empty()) << said();
    EXPECT_TRUE(c("pgcMain").enabled());
}

TEST_F(BurnTest, RebootOverSerialAlsoSendsTheTextReset) {
    serial_unit();
    EXPECT_TRUE(reboot_hardware(ctx())) << said();
    bool unit_reset = false;
    for (const auto& r : engine().requests()) unit_reset = unit_reset || r.code == 0x10003;
    EXPECT_TRUE(unit_reset);
    ASSERT_FALSE(engine().requests().empty());
    EXPECT_TRUE(engine().requests().back().text) << "the reset as text comes last";
}

TEST_F(BurnTest, RebootRefusesTheModemAndSaysWhenNoUnitAnswers) {
    modem_unit();
    EXPECT_FALSE(reboot_hardware(ctx()));
    EXPECT_EQ(app.op.titles(), std::vector<QString>{kRebootTitle});
    EXPECT_EQ(app.op.messages[0].text, kNoModemReboot);

    app.op.messages.clear();
    tcp_unit();
    unit.reset();
    EXPECT_FALSE(reboot_hardware(ctx()));
    ASSERT_FALSE(app.op.messages.empty());
    EXPECT_EQ(app.op.messages.back().text, kCannotConnect);
}

}  // namespace
}  // namespace ondrel
