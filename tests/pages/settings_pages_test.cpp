// The editing model of the settings pages: fill and store over every page, and one change per page
// through the handler a front end calls.
#include <gtest/gtest.h>

#include "app/ops/startup.h"
#include "pages/ops/settings_page.h"
#include "pages_fixture.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

TEST(SettingsPages, FillThenStoreWithoutChangeLeavesEveryMarkClear) {
    PagesFixture f;
    // A site whose fields partly never appear on a page.
    f.cfg().system_settings.unit_id = "4711";
    f.cfg().system_settings.playback_delay = 5;
    f.cfg().network_card.main_settings.server_host = "alerts.example";
    build_pages(*f.ctx, false);
    for (const SettingsPage& page : settings_pages()) store_page(*f.ctx, page);
    EXPECT_TRUE(f.marked().empty()) << "first marked: " << f.marked().front();
    EXPECT_FALSE(f.cfg().config_changed);
    EXPECT_FALSE(f.notice());
}

struct Change {
    const char* control;
    QVariant value;
    std::vector<std::string> blocks;  // the blocks whose marks the change sets
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.control; }

class OnePageChange : public ::testing::TestWithParam<Change> {};

TEST_P(OnePageChange, MarksOnlyItsBlockAndRestoringKeepsTheMark) {
    const Change& change = GetParam();
    PagesFixture f;
    // Every value one its control can show (a new site's playback delay 0 is not: any change on its
    // page stores the 1 s shown).
    f.cfg().system_settings.playback_delay = 5;
    build_pages(*f.ctx, false);
    Component& control = f.c(change.control);
    QVariant old_text = control.text();
    int old_position = control.position(), old_index = control.itemIndex();
    bool old_checked = control.checked();

    f.edit(change.control, change.value);
    EXPECT_EQ(f.marked(), change.blocks);
    EXPECT_TRUE(f.cfg().config_changed);
    EXPECT_TRUE(f.notice());

    // The old value back: the bytes equal the saved ones, yet the mark stays until the blocks are saved.
    control.setText(old_text.toString());
    control.setPosition(old_position);
    control.setItemIndex(old_index);
    control.setChecked(old_checked);
    emit control.edited();
    EXPECT_EQ(f.marked(), change.blocks);
}

TEST_P(OnePageChange, HasNoEffectWhileThePagesFill) {
    const Change& change = GetParam();
    PagesFixture f;
    // A front end that reports the control as edited whenever the model sets it, as a widget's own
    // change signal would during a fill.
    bool fired = false;
    QObject::connect(&f.c("combo_language"), &Component::changed, [&] {
        if (fired) return;
        fired = true;
        f.edit(change.control, change.value);
    });
    f.cfg().system_settings.alert_language = SystemSettingsBlock::kSpanish;
    build_pages(*f.ctx, false);
    ASSERT_TRUE(fired);
    EXPECT_TRUE(f.marked().empty());
    EXPECT_FALSE(f.cfg().config_changed);
    EXPECT_FALSE(f.notice());
}

INSTANTIATE_TEST_SUITE_P(
    EveryPage, OnePageChange,
    ::testing::Values(Change{"combo_language", 2, {"system_settings"}}, Change{"spin_lockout_dur", 90, {"system_settings"}},
                      // The network card's NTP settings carry the time zone.
                      Change{"combo_time_zone", 3, {"system_settings", "network_card"}}, Change{"spin_ntp_sync", 6, {"network_card"}},
                      Change{"edit_ntp_server1", QString("192.168.1.5"), {"network_card"}},
                      Change{"spin_scg_line", 5, {"chargen"}}, Change{"volume_telephone", -10, {"audio"}},
                      Change{"spin_endec_tcp_port", 60000, {"network_card"}},
                      Change{"edit_station_id", QString("WXYZ"), {"system_settings"}},
                      Change{"combo_auto_rwt_mode", 2, {"system_settings"}},
                      Change{"edit_ean_text", QString("Test text"), {"eas_events", "text_ean"}},
                      Change{"radAudio2", 2, {"audio"}}, Change{"volSpkr", -5, {"audio"}},
                      Change{"cbxWavSampleRate", 0, {"network_card"}}, Change{"spin_min_pin_length", 6, {"users"}},
                      Change{"cb_snmp_enable", 1, {"snmp"}}, Change{"spin_vision_crawl_speed", 5, {"vision"}},
                      Change{"volDIG", -300, {"network_card"}}));

TEST(SettingsPages, FieldsThePageDoesNotShowSurviveAChange) {
    PagesFixture f;
    f.cfg().system_settings.unit_id = "4711";
    f.cfg().system_settings.playback_delay = 0;  // below the control's range: stored as it shows
    f.cfg().network_card.main_settings.server_host = "alerts.example";
    build_pages(*f.ctx, false);
    f.edit("combo_language", 1);
    f.edit("spin_ip_ttl", 64);
    EXPECT_EQ(f.cfg().system_settings.unit_id, "4711");
    EXPECT_EQ(f.cfg().system_settings.playback_delay, 1);
    EXPECT_EQ(f.cfg().network_card.main_settings.server_host, "alerts.example");
    EXPECT_EQ(f.cfg().system_settings.alert_language, SystemSettingsBlock::kSpanish);
    EXPECT_EQ(f.cfg().network_card.main_settings.ip_ttl, 64u);
}

// Every field whose control cannot show a value its block keeps: found by putting values just
// outside each control's range (and past each combo's items) into the block. A window's fill then
// stores what the control shows, marked as a change with the notice up, and the notice stays up when
// a retrieve or site switch hides it after the fill.
TEST(SettingsPages, AValueAControlCannotShowIsStoredAsTheControlShowsIt) {
    PagesFixture f;
    adopt_shown_values_on_fill(*f.ctx);
    QStringList found;
    for (const SettingsPage& page : settings_pages())
        for (const PageField& field : page.fields) {
            std::vector<int> outside;
            if (field.kind == ControlKind::Spin) outside = {field.min - 1, field.max + 1};
            if (field.kind == ControlKind::Combo) outside = {-1, static_cast<int>(field.items.size())};
            for (int value : outside) {
                field.write(f.cfg(), value);
                field.block(f.cfg()).validate();
                if (!control_cannot_show(field, f.cfg())) continue;
                const QVariant kept = field.read(f.cfg()), shown = shown_value(field, f.cfg());
                found << QString("%1: %2 shows %3").arg(field.component, kept.toString(), shown.toString());
                for (ConfigBlock* b : f.cfg().blocks_in_file_order()) b->changed = false;
                f.cfg().config_changed = false;
                f.c("panel_config_changed").setVisible(false);
                fill_all_pages(*f.ctx);
                EXPECT_EQ(field.read(f.cfg()), shown) << field.component.toStdString() << " keeps " << kept.toString().toStdString();
                EXPECT_TRUE(field.block(f.cfg()).changed) << field.component.toStdString();
                EXPECT_TRUE(f.cfg().config_changed);
                // A retrieve or site switch hides the notice after its refill: it comes back.
                f.c("panel_config_changed").setVisible(false);
                EXPECT_TRUE(f.notice()) << field.component.toStdString();
                f.c("panel_config_changed").setVisible(false);
                EXPECT_FALSE(f.notice()) << "the notice comes back once per refill";
            }
        }
    ::testing::Test::RecordProperty("fields", found.join("; ").toStdString());
    EXPECT_TRUE(found.join('\n').contains("spin_dvs_delay: 0 shows 1")) << found.join('\n').toStdString();
}

TEST(SettingsPages, AValueTheBlockCorrectsShowsCorrected) {
    PagesFixture f;
    f.edit("spin_tcp_timeout", 1);  // the block takes 2..255
    EXPECT_EQ(f.cfg().network_card.main_settings.timeout, 30u);
    EXPECT_EQ(f.c("spin_tcp_timeout").position(), 30);
    f.edit("edit_ntp_server1", QString("not an address"));
    EXPECT_EQ(f.c("edit_ntp_server1").text(), "");
}

TEST(SettingsPages, ControlsCarryTheirRangesAndItems) {
    PagesFixture f;
    EXPECT_EQ(f.c("spin_telephone_timeout").min(), 30);
    EXPECT_EQ(f.c("spin_telephone_timeout").max(), 240);
    EXPECT_EQ(f.c("volDIG").min(), -512);
    EXPECT_EQ(f.c("combo_ean_chan").lines().size(), 6);
    EXPECT_EQ(f.c("combo_time_zone").lines().first(), "Eastern Std/Day");
    EXPECT_EQ(f.c("edit_station_id").property("MaxLength").toInt(), 8);
    // Defaults as a new site shows them.
    EXPECT_EQ(f.c("volume_telephone").position(), -22);
    EXPECT_EQ(f.c("spin_endec_tcp_port").position(), 59911);
    EXPECT_EQ(f.c("combo_language").line(f.c("combo_language").itemIndex()), "English");
}

TEST(SettingsPages, RadioStationsFollowTheirBand) {
    PagesFixture f;
    f.edit("radAudio1", RadioEntry::kModeRadio);
    f.edit("combo_radio_band1", RadioEntry::kFm);
    f.edit("spnAM1", 101);
    f.edit("spnFM1", 1);
    EXPECT_EQ(f.cfg().audio.radios[0].station, 1011 - 875);  // 101.1 MHz
    EXPECT_TRUE(f.c("spnFM1").enabled());
    EXPECT_FALSE(f.c("combo_noaa1").enabled());
    // An FM station beyond the band follows the block's rule (87.5 MHz), and the operator is told.
    f.op.messages.clear();
    f.edit("spnAM1", 200);
    EXPECT_EQ(f.cfg().audio.radios[0].station, 0);
    EXPECT_EQ(f.c("spnAM1").position(), 87);
    EXPECT_EQ(f.c("spnFM1").position(), 5);
    ASSERT_EQ(f.op.messages.size(), 1u);
    EXPECT_EQ(f.op.messages[0].title, "Value Corrected");
    EXPECT_TRUE(f.op.messages[0].text.contains("87.5 MHz")) << f.op.messages[0].text.toStdString();
    f.edit("combo_radio_band2", RadioEntry::kAm);
    f.edit("spnAM2", 1000);
    EXPECT_EQ(f.cfg().audio.radios[1].station, (1000 - 520) / 10);
    EXPECT_FALSE(f.c("spnFM2").enabled());
}

}  // namespace
}  // namespace ondrel
