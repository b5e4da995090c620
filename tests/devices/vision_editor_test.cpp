// The Prismet (vision overlay) device editor through the modal editor protocol.
#include <gtest/gtest.h>

#include "pages/ops/device_editors.h"
#include "pages/pages_fixture.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

void when_panel_shows(PagesFixture& f, std::function<void()> act) {
    f.op.on_panel.push_back([act = std::move(act)](const QString&) { act(); });
}

TEST(VisionEditor, AddsADeviceWithItsDefaultsAndChoices) {
    PagesFixture f;
    when_panel_shows(f, [&] {
        EXPECT_EQ(f.c("spin_vision_tcp_port").position(), 59901);
        EXPECT_EQ(f.c("spin_vision_stream_port").position(), 59902);
        EXPECT_EQ(f.c("spin_alert_image_xpos").position(), 40);
        EXPECT_EQ(f.c("spin_station_id_ypos").position(), 40);
        EXPECT_EQ(f.c("combo_vision_resolution").line(f.c("combo_vision_resolution").itemIndex()), "525");
        f.c("edit_vision_name").setText("Lobby");
        f.c("edit_vision_ip").setText("10.2.0.10");
        f.c("combo_vision_resolution").setItemIndex(2);
        f.c("cb_vision_gpi4").setChecked(true);
        f.c("cb_vision_alert_image").setChecked(true);
        f.c("cb_vision_full_screen").setChecked(true);
        f.c("spin_alert_image_xpos").setPosition(852);  // beyond what the block keeps
        f.c("btn_vision_accept").click();
    });
    f.c("btn_add_vision").click();
    const VisionEntry& d = f.cfg().vision.devices[0];
    EXPECT_EQ(d.ip, *ip_from_text("10.2.0.10"));
    EXPECT_EQ(d.resolution, 3u);
    EXPECT_EQ(d.use_gpi4, 1u);
    EXPECT_EQ(d.background & 0xFFu, 0xFFu) << "full screen replacement";
    EXPECT_EQ(d.alert_image_x, 850u) << "the largest position the block keeps, not its default";
    ASSERT_EQ(f.c("list_vision_devices").lines().size(), 1);
    EXPECT_EQ(f.c("list_vision_devices").line(0).section('\t', 1, 7),
              "Lobby\t10.2.0.10\t59901\t1080\t59902\tGPI-4\tAlert");
    EXPECT_EQ(f.marked(), std::vector<std::string>{"vision"});
}

TEST(VisionEditor, RefusesTakenAddressesAndANinthDevice) {
    PagesFixture f;
    for (int i = 1; i <= 8; ++i) {
        VisionEntry d;
        d.ip = *ip_from_text("10.0.0." + std::to_string(i));
        ASSERT_GE(f.cfg().vision.put_device(d), 0);
    }
    fill_vision_grid(*f.ctx);
    f.c("btn_add_vision").click();  // no panel may open
    ASSERT_EQ(f.op.messages.size(), 1u);
    EXPECT_EQ(f.op.messages[0].text, kVisionLimitMessage);

    f.c("list_vision_devices").setItemIndex(0);
    when_panel_shows(f, [&] {
        f.c("edit_vision_ip").setText("10.0.0.2");
        f.c("spin_vision_tcp_port").setPosition(60000);  // another port does not make the address free
        f.c("btn_vision_accept").click();
    });
    when_panel_shows(f, [&] { f.c("btn_vision_cancel").click(); });
    f.c("btn_edit_vision").click();
    EXPECT_EQ(f.op.messages.back().text, kVisionInvalidMessage);
    EXPECT_EQ(f.op.messages.back().title, kVisionModifyErrorTitle);
    EXPECT_EQ(f.cfg().vision.devices[0].ip, *ip_from_text("10.0.0.1"));
    EXPECT_TRUE(f.marked().empty());
}

}  // namespace
}  // namespace ondrel
