// The advanced firmware utility through the real widgets: the operator reveals its button with the
// expert site name, opens the panel, picks a DSP image file, programs it, and reads the result.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "bootloader_handlers.h"
#include "firmware/firmware_image.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/burn_firmware.h"
#include "firmware/ui/burn_firmware_panel.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

class BurnFirmwarePanel : public WindowTest {
protected:
    void SetUp() override {
        firmware_pauses() = FirmwarePauses{0, 0, 2000, 2000};
        WindowTest::SetUp();
        ASSERT_TRUE(ui::place_burn_firmware_panel(ctx(), window.get()));
        bind_burn_firmware_panel(ctx());
    }
};

TEST_F(BurnFirmwarePanel, RevealOpenPickAFileAndProgramIt) {
    tcp_unit();
    click_page("tab_utilities");
    ASSERT_FALSE(widget("btn_flash_firmware")->isVisible()) << "hidden outside debug mode";

    // "Add" with the expert name reveals the button instead of adding a site.
    app.op.on_panel.push_back([this](const QString&) {
        QLineEdit* name = nullptr;
        for (auto* e : dialog->findChildren<QLineEdit*>())
            if (e->isVisible()) name = e;
        QAbstractButton* accept = nullptr;
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == "ACCEPT") accept = b;
        if (!name || !accept) {
            ADD_FAILURE() << "the site name panel is not shown";
            c("btn_site_accept").setTag(-1);
            return;
        }
        QTest::keyClicks(name, "expert flash mode request");
        QTest::mouseClick(accept, Qt::LeftButton);
    });
    click_add_site(ctx(), false);
    ASSERT_TRUE(widget("btn_flash_firmware")->isVisible());

    click("btn_flash_firmware");
    ASSERT_TRUE(widget("panel_burn_firmware")->isVisible());
    EXPECT_FALSE(widget("btn_select_firmware")->isEnabled()) << "the package is the first choice";
    // A radio button takes a click on its indicator, at the left of its row.
    auto* own_file = widget<QRadioButton>("radio_firmware_file_1");
    QTest::mouseClick(own_file, Qt::LeftButton, {}, QPoint(8, own_file->height() / 2));
    ASSERT_TRUE(widget("btn_select_firmware")->isEnabled());

    auto* kind = widget<QComboBox>("combo_firmware_type");
    ASSERT_EQ(kind->currentText(), "Torvel");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    QTest::keyClick(kind, Qt::Key_Down);
    ASSERT_EQ(kind->currentText(), "DSP Firware");

    const Bytes image = firmware::make_synthetic_image("DSPe", 0x10010, 6000);
    const QString path = QString::fromStdString(ctx().folders.app_folder + "dsp_v0110.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    f.close();
    app.op.files.push_back(path);
    click("btn_select_firmware");
    EXPECT_EQ(widget<QLineEdit>("edit_firmware_file")->text(), path);

    click("btn_burn_firmware");
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, kProgrammed) << app.op.messages[0].text.toStdString();
    const Bytes& flash = sim::boot_loader(engine()).flash;
    EXPECT_EQ(Bytes(flash.begin() + 0x10000, flash.begin() + 0x10000 + static_cast<std::ptrdiff_t>(image.size())), image);
    EXPECT_TRUE(window->pages()->isEnabled());

    click("btn_close_flash_firmware");
    EXPECT_FALSE(widget("panel_burn_firmware")->isVisible());
}

}  // namespace
}  // namespace ondrel
