// The IP switch editor through the modal editor protocol.
#include <gtest/gtest.h>

#include "pages/ops/device_editors.h"
#include "pages/pages_fixture.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

void when_panel_shows(PagesFixture& f, std::function<void()> act) {
    f.op.on_panel.push_back([act = std::move(act)](const QString&) { act(); });
}

int count_messages(PagesFixture& f, const QString& text) {
    int n = 0;
    for (const auto& m : f.op.messages) n += m.text == text ? 1 : 0;
    return n;
}

void untick_all_locations(PagesFixture& f) {
    f.c("cb_ipgpo_all_fips").setChecked(false);
    emit f.c("cb_ipgpo_all_fips").edited();
}

TEST(IpSwitchEditor, AddsASwitchServingTheTickedLocation) {
    PagesFixture f;
    CountyEntry county;
    county.code = 13121;
    f.cfg().counties.put_entry(county);
    when_panel_shows(f, [&] {
        EXPECT_EQ(f.c("spin_ipgpo_port").position(), 9100);
        f.c("edit_ipgpo_name").setText("Relay rack");
        f.c("edit_ipgpo_ip").setText("192.168.0.77");
        untick_all_locations(f);
        f.c("list_ipgpo_fips").setSelected({0});
        f.c("btn_accept_ipgpo_cfg").click();
    });
    f.c("btn_add_ipgpo").click();
    const IpSwitchDevice& d = f.cfg().ip_switch.devices[0];
    EXPECT_EQ(d.ip, *ip_from_text("192.168.0.77"));
    EXPECT_EQ(d.port, 9100u);
    EXPECT_EQ(d.locations[0], 13121u);
    ASSERT_EQ(f.c("list_ipgpo").lines().size(), 1);
    EXPECT_EQ(f.c("list_ipgpo").line(0).section('\t', 1, 3), "Relay rack\t192.168.0.77\t9100");
    EXPECT_EQ(f.marked(), std::vector<std::string>{"ip_switch"});
}

TEST(IpSwitchEditor, RefusesBadOrTakenAddressesAndNoLocation) {
    PagesFixture f;
    IpSwitchDevice taken;
    taken.ip = *ip_from_text("10.0.0.1");
    taken.port = 9100;
    ASSERT_GE(f.cfg().ip_switch.put_device(taken), 0);
    fill_ipgpo_grid(*f.ctx);
    struct Bad {
        const char* ip;
        bool no_location;
    };
    for (Bad bad : {Bad{"0.0.0.0", false}, Bad{"255.255.255.255", false}, Bad{"switch", false},
                    Bad{"10.0.0.1", false}, Bad{"10.0.0.2", true}}) {
        when_panel_shows(f, [&f, bad] {
            f.c("edit_ipgpo_ip").setText(bad.ip);
            f.c("spin_ipgpo_port").setPosition(9200);  // another port does not make the address free
            if (bad.no_location) untick_all_locations(f);
            f.c("btn_accept_ipgpo_cfg").click();
        });
    }
    when_panel_shows(f, [&] {
        f.c("cb_ipgpo_all_fips").setChecked(true);
        f.c("edit_ipgpo_ip").setText("10.0.0.2");
        f.c("btn_accept_ipgpo_cfg").click();
    });
    f.c("btn_add_ipgpo").click();
    EXPECT_EQ(count_messages(f, kIpSwitchInvalidMessage), 5);
    EXPECT_EQ(f.c("list_ipgpo").lines().size(), 2);
}

TEST(IpSwitchEditor, TheFiftyFirstOpensNoEditor) {
    PagesFixture f;
    for (int i = 0; i < 50; ++i) {
        IpSwitchDevice d;
        d.ip = *ip_from_text("10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1));
        d.port = 9100;
        ASSERT_GE(f.cfg().ip_switch.put_device(d), 0);
    }
    f.c("btn_add_ipgpo").click();
    EXPECT_EQ(count_messages(f, kIpSwitchLimitMessage), 1);
}

}  // namespace
}  // namespace ondrel
