// The network device editor dialog with its real widgets: each panel opened from its list page (a
// button, a double click or Enter in the grid), edited with the keyboard and mouse, accepted, and seen
// in the grid and in the site file.
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "config/ip_text.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

class DeviceEditor : public DeviceEditorWindowTest {
protected:
    QGroupBox* panel(const char* name) {
        auto* p = devices->findChild<QGroupBox*>(name);
        EXPECT_NE(p, nullptr) << "no panel " << name;
        return p;
    }
    // A widget of the panel (panels may share a name, such as "cb_all_fips").
    template <typename W = QWidget>
    W* in(const char* panel_name, const char* name) {
        W* w = panel(panel_name)->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << "no widget " << name << " in " << panel_name;
        return w;
    }

    // Runs act once the panel shows (the editor waits for it inside the click that opened it), or
    // closes the dialog when it never shows.
    void when_shown(const char* name, std::function<void()> act) {
        ondrel::when_shown(
            window.get(),
            [this, name] {
                QGroupBox* p = devices->findChild<QGroupBox*>(name);
                return p && p->isVisible() && devices->isVisible();
            },
            act, [this] { devices->close(); }, name);
    }

    void type(QWidget* field, const QString& text) {
        field->setFocus();
        // The text is replaced, as after a triple click.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
            spin->selectAll();
        else
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    void type(const char* panel_name, const char* name, const QString& text) { type(in(panel_name, name), text); }
    void press(const char* panel_name, const char* name) {
        auto* b = in<QAbstractButton>(panel_name, name);
        const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
        QTest::mouseClick(b, Qt::LeftButton, {}, check ? QPoint(8, b->height() / 2) : b->rect().center());
    }
    // Moves a combo box down by steps with the keyboard.
    void step_combo(const char* panel_name, const char* name, int steps) {
        auto* combo = in<QComboBox>(panel_name, name);
        combo->setFocus();
        for (int i = 0; i < steps; ++i) QTest::keyClick(combo, Qt::Key_Down);
    }
    void tick(const char* panel_name, const char* list, int row) {
        auto* w = in<QListWidget>(panel_name, list);
        ASSERT_GT(w->count(), row) << list;
        w->item(row)->setCheckState(Qt::Checked);
    }
    QString cell(const char* grid, int row, int column) {
        QTableWidgetItem* item = widget<QTableWidget>(grid)->item(row, column);
        return item ? item->text() : QString();
    }
    int rows(const char* grid) { return widget<QTableWidget>(grid)->rowCount(); }
    void store_by_page_change(const char* page) {
        click_page("tab_main");
        click_page(page);
    }
    std::uint32_t ip(const char* text) { return *ip_from_text(text); }
};

TEST_F(DeviceEditor, AddAnEacServerWithItsProtocol) {
    click_page("tab_eac_cfg");
    const int before = rows("list_dvs168");
    when_shown("panel_sa_config", [this] {
        type("panel_sa_config", "edit_sa_name", "Head-end North");
        type("panel_sa_config", "edit_sa_ip", "10.9.8.7");
        step_combo("panel_sa_config", "combo_protocol_type", 2);  // "FTP Alert Audio & Text": port 21, locked
        EXPECT_FALSE(in("panel_sa_config", "spin_sa_port")->isEnabled());
        type("panel_sa_config", "edit_sa_username", "eas");
        type("panel_sa_config", "edit_sa_password", "secret");
        press("panel_sa_config", "btn_sa_accept");
    });
    click("btn_add_eac");
    EXPECT_FALSE(devices->isVisible());
    ASSERT_EQ(rows("list_dvs168"), before + 1);
    EXPECT_EQ(cell("list_dvs168", before, 1), "Head-end North");
    EXPECT_EQ(cell("list_dvs168", before, 2), "FTP Alert Audio & Text");
    EXPECT_EQ(cell("list_dvs168", before, 4), "21");
    store_by_page_change("tab_eac_cfg");
    const auto s = stored();
    const int i = s->dvs168.find_server(ip("10.9.8.7"), 21);
    ASSERT_GE(i, 0) << "the site file lacks the server";
    EXPECT_EQ(s->dvs168.servers[static_cast<std::size_t>(i)].name, "Head-end North");
}

TEST_F(DeviceEditor, AddAScte18RecipientWithItsLocationDescriptorAndException) {
    CountyEntry county;
    county.code = 1001;
    ASSERT_GE(ctx().cfg().counties.put_entry(county), 0);
    click_page("tab_scte18_cfg");
    const char* recipient = "panel_scte18_config";
    when_shown(recipient, [=, this] {
        type(recipient, "edit_scte18_name", "Hub 7");
        type(recipient, "edit_scte18_ip", "10.7.7.7");
        // Locations: not all of them, the county only.
        when_shown("panel_fips_selection", [this] {
            EXPECT_FALSE(panel("panel_scte18_config")->isVisible()) << "one panel at a time";
            press("panel_fips_selection", "cb_all_fips");
            tick("panel_fips_selection", "list_scte18_fips", 0);
            press("panel_fips_selection", "btn_accept_fips");
        });
        press(recipient, "btn_scte18_fips");
        // A custom descriptor typed in hexadecimal.
        when_shown("panel_scte18_descriptors", [this] {
            step_combo("panel_scte18_descriptors", "combo_scte18_descriptor_type", 1);
            ASSERT_TRUE(in("panel_scte18_descriptors", "pnl_scte18_custom")->isVisible());
            type("panel_scte18_descriptors", "edit_scte18_custom_descriptor", "1f2a");
            press("panel_scte18_descriptors", "btn_scte18_descriptor_ok");
        });
        press(recipient, "btn_scte18_descriptors");
        EXPECT_EQ(in<QComboBox>(recipient, "combo_scte18_descriptor")->count(), 2);
        // An out-of-band exception.
        when_shown("panel_scte18_exceptions", [this] {
            press("panel_scte18_exceptions", "cb_exception_inband");
            type("panel_scte18_exceptions", "spin_exception_major", "4000");
            press("panel_scte18_exceptions", "btn_add_exception");
            EXPECT_EQ(in<QListWidget>("panel_scte18_exceptions", "list_selected_exceptions")->item(0)->text(),
                      "Out-of-band, Source ID 4000");
            press("panel_scte18_exceptions", "btn_exception_ok");
        });
        press(recipient, "btn_scte18_exceptions");
        EXPECT_TRUE(panel(recipient)->isVisible()) << "the recipient panel comes back";
        press(recipient, "btn_scte18_accept");
    });
    click("btn_add_scte18");
    ASSERT_EQ(rows("list_scte18"), 1) << "messages: " << app.op.messages.size();
    EXPECT_EQ(cell("list_scte18", 0, 1), "Hub 7");
    EXPECT_EQ(cell("list_scte18", 0, 11), "No Repeats, 1 exception");
    store_by_page_change("tab_scte18_cfg");
    const auto s = stored();
    const int i = s->scte18.find_recipient(ip("10.7.7.7"), Scte18Recipient::kDefaultPort);
    ASSERT_GE(i, 0) << "the site file lacks the recipient";
    const Scte18Recipient& r = s->scte18.recipients[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.location_count, 1);
    EXPECT_EQ(r.locations[0], 1001u);
    ASSERT_EQ(r.descriptor_count, 1);
    EXPECT_EQ(r.descriptors[0].kind(), Scte18Descriptor::kCustom);
    EXPECT_EQ(Bytes(r.descriptors[0].payload().begin(), r.descriptors[0].payload().end()), (Bytes{0x1F, 0x2A}));
    ASSERT_EQ(r.exception_count, 1);
    EXPECT_EQ(r.exceptions[0], (Scte18Exception{Scte18Exception::kOutOfBand, 4000, 0}));
}

TEST_F(DeviceEditor, AddAnSnmpServerThenEditItByDoubleClick) {
    click_page("tab_snmp_cfg");
    when_shown("panel_snmp_server", [this] {
        type("panel_snmp_server", "edit_snmp_ip", "10.5.5.5");
        press("panel_snmp_server", "cb_snmp_heartbeat");
        press("panel_snmp_server", "btn_accept_snmp_cfg");
    });
    click("btn_add_snmp");
    ASSERT_EQ(rows("grid_snmp"), 1);
    EXPECT_EQ(cell("grid_snmp", 0, 1), "10.5.5.5");
    auto* grid = widget<QTableWidget>("grid_snmp");
    when_shown("panel_snmp_server", [this] {
        EXPECT_EQ(in<QLineEdit>("panel_snmp_server", "edit_snmp_ip")->text(), "10.5.5.5");
        type("panel_snmp_server", "spin_snmp_port", "1162");
        press("panel_snmp_server", "btn_accept_snmp_cfg");
    });
    const QRect first = grid->visualItemRect(grid->item(0, 1));
    // A double click as the operator makes it: a click, then the second press.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(cell("grid_snmp", 0, 2), "1162");
    store_by_page_change("tab_snmp_cfg");
    const auto s = stored();
    EXPECT_EQ(s->snmp.servers[0].address, ip("10.5.5.5"));
    EXPECT_EQ(s->snmp.servers[0].port, 1162);
}

TEST_F(DeviceEditor, AddAnIpSwitchThenEditItWithEnter) {
    click_page("tab_ipgpo_cfg");
    when_shown("panel_ipgpo_device", [this] {
        type("panel_ipgpo_device", "edit_ipgpo_name", "Relay A");
        type("panel_ipgpo_device", "edit_ipgpo_ip", "10.6.6.6");
        EXPECT_TRUE(in<QCheckBox>("panel_ipgpo_device", "cb_ipgpo_all_fips")->isChecked());
        press("panel_ipgpo_device", "btn_accept_ipgpo_cfg");
    });
    click("btn_add_ipgpo");
    ASSERT_EQ(rows("list_ipgpo"), 1);
    auto* grid = widget<QTableWidget>("list_ipgpo");
    grid->setFocus();
    grid->selectRow(0);
    when_shown("panel_ipgpo_device", [this] {
        type("panel_ipgpo_device", "spin_ipgpo_port", "9200");
        press("panel_ipgpo_device", "btn_accept_ipgpo_cfg");
    });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(cell("list_ipgpo", 0, 1), "Relay A");
    EXPECT_EQ(cell("list_ipgpo", 0, 3), "9200");
    store_by_page_change("tab_ipgpo_cfg");
    const auto s = stored();
    const int i = s->ip_switch.find_device(ip("10.6.6.6"));
    ASSERT_GE(i, 0);
    EXPECT_EQ(s->ip_switch.devices[static_cast<std::size_t>(i)].port, 9200u);
}

TEST_F(DeviceEditor, AddAPrismetDeviceAndCancelAnEditByClosingTheDialog) {
    click_page("tab_prismet");
    when_shown("panel_vision_config", [this] {
        type("panel_vision_config", "edit_vision_name", "Overlay 1");
        type("panel_vision_config", "edit_vision_ip", "10.4.4.4");
        step_combo("panel_vision_config", "combo_vision_resolution", 2);  // "1080"
        press("panel_vision_config", "cb_vision_gpi2");
        press("panel_vision_config", "btn_vision_accept");
    });
    click("btn_add_vision");
    ASSERT_EQ(rows("list_vision_devices"), 1);
    EXPECT_EQ(cell("list_vision_devices", 0, 4), "1080");
    EXPECT_EQ(cell("list_vision_devices", 0, 6), "GPI-2");
    widget<QTableWidget>("list_vision_devices")->selectRow(0);
    when_shown("panel_vision_config", [this] {
        type("panel_vision_config", "edit_vision_name", "Renamed");
        devices->close();  // the window's close box cancels the panel
    });
    click("btn_edit_vision");
    EXPECT_EQ(cell("list_vision_devices", 0, 1), "Overlay 1");
    EXPECT_TRUE(widget("pgcMain")->isEnabled());
    store_by_page_change("tab_prismet");
    const auto s = stored();
    const int i = s->vision.find_device(ip("10.4.4.4"));
    ASSERT_GE(i, 0);
    EXPECT_EQ(s->vision.devices[static_cast<std::size_t>(i)].name, "Overlay 1");
    EXPECT_EQ(s->vision.devices[static_cast<std::size_t>(i)].resolution, 3u);
}

}  // namespace
}  // namespace ondrel
