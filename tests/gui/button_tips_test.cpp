// Every button whose caption alone does not say what it acts on (a short caption, or one ending in an
// ellipsis) carries a tool tip that does: on each page and Utilities panel of the main window, in the
// message dialog's site panel, in each panel of the editor dialogs and in the Fleet window, each opened
// with the mouse as the operator opens it.
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "alerts/ops/cap_sender.h"
#include "alerts/ops/encoder_ops.h"
#include "alerts/ops/terminal_ops.h"
#include "core/ops/event_pump.h"
#include "firmware/ops/burn_firmware.h"
#include "firmware/ops/flash_page_ops.h"
#include "firmware/ops/upgrade_ops.h"
#include "firmware/ui/burn_firmware_panel.h"
#include "firmware/ui/rom_compile_panel.h"
#include "fleet/ui/fleet_window.h"
#include "pages/ui/ipdev_editor_dialog.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

constexpr int kTerseBelow = 20;

bool terse(const QString& caption) {
    const QString text = caption.simplified();
    return text.size() < kTerseBelow || text.endsWith(QChar(0x2026)) || text.endsWith("...");
}

class ButtonTips : public WindowTest {
protected:
    std::unique_ptr<ui::IpdevEditorDialog> devices;

    // The window wired as the application wires it.
    void SetUp() override {
        WindowTest::SetUp();
        devices = std::make_unique<ui::IpdevEditorDialog>(ctx(), window.get());
        bind_site_buttons(ctx());
        bind_encoder_controls(ctx());
        bind_terminal_page(ctx());
        bind_flash_page(ctx());
        ASSERT_TRUE(ui::place_rom_compile_panel(ctx(), dialog.get()));
        bind_upgrade_panel(ctx());
        ASSERT_TRUE(ui::place_burn_firmware_panel(ctx(), window.get()));
        bind_burn_firmware_panel(ctx());
        bind_cap_panel(ctx());
        ui::install_fleet_window(ctx(), window.get());
    }
    void TearDown() override {
        devices.reset();
        WindowTest::TearDown();
    }

    // Notes the visible terse buttons under root that have no tool tip.
    void look(QWidget* root, const QString& where) {
        ++looks;
        for (auto* b : root->findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
            if (!b->isVisible() || b->text().isEmpty() || !terse(b->text())) continue;
            ++seen;
            if (b->toolTip().trimmed().isEmpty())
                untipped << where + ": " + b->objectName() + " \"" + b->text().simplified() + "\"";
        }
    }

    // Opens a panel of an editor dialog with a click on `opener` in `from`, looks at the dialog and
    // closes the panel with its cancel button.
    void look_at_panel(QWidget* dialog, QWidget* from, const char* opener, const char* panel, const char* cancel) {
        when_shown(
            window.get(),
            [=] {
                QWidget* p = dialog->findChild<QWidget*>(panel);
                return dialog->isVisible() && p && p->isVisible();
            },
            [=, this] {
                look(dialog, panel);
                press(dialog->findChild<QWidget*>(panel)->findChild<QAbstractButton*>(cancel));
            },
            [dialog] { dialog->close(); }, panel);
        press(from->findChild<QAbstractButton*>(opener));
    }

    void press(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    QStringList untipped;
    int looks = 0;
    int seen = 0;
};

TEST_F(ButtonTips, EveryButtonWithATerseCaptionHasAToolTip) {
    apply_debug_mode(ctx(), true);  // the Debug page and the debug-only buttons too

    for (const auto& page : ViewModel::main_pages()) {
        click_page(page.first.toUtf8().constData());
        look(window.get(), page.first);
    }

    // The Utilities page's panels, each opened and closed by its buttons.
    click_page("tab_utilities");
    const std::pair<const char*, const char*> panels[] = {{"btnEncoder", "btnExitEncoder"},
                                                          {"btn_abort_all_endecs", "btn_close_abort_utility"},
                                                          {"btn_open_cap_debug", "btn_close_cap_debug"},
                                                          {"btn_flash_firmware", "btn_close_flash_firmware"}};
    for (const auto& [opener, closer] : panels) {
        click(opener);
        ASSERT_TRUE(widget(closer)->isVisible()) << opener << " opened no panel";
        look(window.get(), QString("tab_utilities after ") + opener);
        click(closer);
    }

    // The editor dialogs' panels, opened from their pages.
    struct EditorPanel {
        const char* page;
        const char* opener;
        const char* panel;
        const char* cancel;
        bool device;
    };
    const EditorPanel editors[] = {
        {"tab_county_cfg", "btn_add_county", "panel_county_select", "btn_county_cancel", false},
        {"tab_user_cfg", "btn_add_user", "panel_user_config", "btn_user_cancel", false},
        {"tab_eas_cfg", "btn_edit_event", "panel_event_config", "btn_event_cancel", false},
        {"tab_eac_cfg", "btn_add_eac", "panel_sa_config", "btn_sa_cancel", true},
        {"tab_ipgpo_cfg", "btn_add_ipgpo", "panel_ipgpo_device", "btn_cancel_ipgpo_cfg", true},
        {"tab_prismet", "btn_add_vision", "panel_vision_config", "btn_vision_cancel", true},
        {"tab_snmp_cfg", "btn_add_snmp", "panel_snmp_server", "btn_cancel_snmp_cfg", true},
    };
    for (const EditorPanel& e : editors) {
        click_page(e.page);
        if (std::string(e.page) == "tab_eas_cfg") widget<QTableWidget>("grid_events")->selectRow(0);
        look_at_panel(e.device ? static_cast<QWidget*>(devices.get()) : editor.get(), window.get(), e.opener, e.panel,
                      e.cancel);
    }

    // The SCTE-18 recipient and the three panels it opens.
    click_page("tab_scte18_cfg");
    const char* recipient = "panel_scte18_config";
    when_shown(
        window.get(), [&] { return devices->isVisible() && devices->findChild<QWidget*>(recipient)->isVisible(); },
        [&] {
            look(devices.get(), recipient);
            QWidget* from = devices->findChild<QWidget*>(recipient);
            look_at_panel(devices.get(), from, "btn_scte18_fips", "panel_fips_selection", "btn_cancel_fips");
            look_at_panel(devices.get(), from, "btn_scte18_descriptors", "panel_scte18_descriptors",
                          "btn_scte18_descriptor_cancel");
            look_at_panel(devices.get(), from, "btn_scte18_exceptions", "panel_scte18_exceptions",
                          "btn_exception_cancel");
            press(from->findChild<QAbstractButton*>("btn_scte18_cancel"));
        },
        [&] { devices->close(); }, recipient);
    click("btn_add_scte18");

    // The message dialog's site list, closed with Escape.
    click_page("tab_main");
    when_shown(
        window.get(), [&] { return dialog->isVisible(); },
        [&] {
            look(dialog.get(), "site panel");
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        },
        [&] { dialog->close(); }, "site panel");
    click("btn_select_site");

    // The Fleet window.
    click_page("tab_utilities");
    click("btn_fleet");
    auto* fleet = window->findChild<ui::FleetWindow*>("FleetWindow");
    ASSERT_NE(fleet, nullptr);
    ASSERT_TRUE(EventPump::wait_until([&] { return !fleet->running(); }, 15000));
    look(fleet, "Fleet window");
    fleet->close();

    EXPECT_EQ(looks, static_cast<int>(ViewModel::main_pages().size()) + 4 + 7 + 4 + 2);
    EXPECT_GT(seen, 100) << "terse buttons looked at";
    EXPECT_TRUE(untipped.isEmpty()) << "buttons with a terse caption and no tool tip:\n"
                                    << untipped.join("\n").toStdString();
}

}  // namespace
}  // namespace ondrel
