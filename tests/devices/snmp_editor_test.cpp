// The SNMP trap server editor through the modal editor protocol.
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

TEST(SnmpEditor, AddsATrapServerWithItsTrapKinds) {
    PagesFixture f;
    when_panel_shows(f, [&] {
        EXPECT_EQ(f.c("spin_snmp_port").position(), 162);
        EXPECT_TRUE(f.c("cb_snmp_heartbeat").checked()) << "the default server sends heartbeats";
        f.c("edit_snmp_ip").setText("10.4.4.4");
        f.c("spin_snmp_port").setPosition(1162);
        f.c("cb_snmp_heartbeat").setChecked(false);
        f.c("cb_snmp_fault_status").setChecked(true);
        f.c("cb_snmp_eas_logging").setChecked(true);
        f.c("btn_accept_snmp_cfg").click();
    });
    f.c("btn_add_snmp").click();
    const SnmpServer& s = f.cfg().snmp.servers[0];
    EXPECT_EQ(s.address, *ip_from_text("10.4.4.4"));
    EXPECT_EQ(s.port, 1162);
    EXPECT_EQ(s.kinds & SnmpServer::kKindsMask,
              SnmpServer::kFaultStatus | SnmpServer::kEasLogging | (SnmpServer::kDefaultKinds & SnmpServer::kEasActivation));
    ASSERT_EQ(f.c("grid_snmp").lines().size(), 1);
    EXPECT_EQ(f.c("grid_snmp").line(0).section('\t', 1), "10.4.4.4\t1162\tStatus, EAS, Logs\tDisabled");
    EXPECT_EQ(f.marked(), std::vector<std::string>{"snmp"});
    EXPECT_TRUE(f.c("pgcMain").enabled());
}

TEST(SnmpEditor, RefusesBadAndTakenAddressesAndANinthServer) {
    PagesFixture f;
    for (int i = 1; i <= 7; ++i) {
        SnmpServer s;
        s.address = *ip_from_text("10.0.0." + std::to_string(i));
        ASSERT_GE(f.cfg().snmp.put_server(s), 0);
    }
    fill_snmp_grid(*f.ctx);
    for (const char* bad : {"0.0.0.0", "255.255.255.255", "trap host", "10.0.0.3"}) {
        when_panel_shows(f, [&f, bad] {
            f.c("edit_snmp_ip").setText(bad);
            f.c("btn_accept_snmp_cfg").click();
        });
    }
    when_panel_shows(f, [&] {
        f.c("edit_snmp_ip").setText("10.0.0.8");
        f.c("btn_accept_snmp_cfg").click();
    });
    f.c("btn_add_snmp").click();
    EXPECT_EQ(count_messages(f, kSnmpInvalidMessage), 4);
    EXPECT_EQ(f.c("grid_snmp").lines().size(), 8);

    f.c("btn_add_snmp").click();  // no panel may open
    EXPECT_EQ(count_messages(f, kSnmpLimitMessage), 1);
}

TEST(SnmpEditor, AnUnchangedServerSetsNoMarkAndDeleteRemovesIt) {
    PagesFixture f;
    SnmpServer s;
    s.address = *ip_from_text("10.0.0.1");
    f.cfg().snmp.put_server(s);
    fill_snmp_grid(*f.ctx);
    f.c("grid_snmp").setItemIndex(0);
    when_panel_shows(f, [&] { f.c("btn_accept_snmp_cfg").click(); });
    f.c("grid_snmp").double_click();
    EXPECT_TRUE(f.marked().empty());
    f.c("btn_delete_snmp").click();
    EXPECT_TRUE(f.c("grid_snmp").lines().isEmpty());
    EXPECT_FALSE(f.cfg().snmp.servers[0].usable());
}

// The unit reads the first server_count entries of the table: a server stored behind a gap (a site
// file may hold one) must not be left where the unit no longer looks.
TEST(SnmpEditor, StoringAServerLeavesTheTablePackedForTheUnit) {
    PagesFixture f;
    SnmpServer a, b;
    a.address = *ip_from_text("10.0.0.1");
    b.address = *ip_from_text("10.0.0.2");
    ASSERT_EQ(f.cfg().snmp.put_server(a, 0), 0);
    ASSERT_EQ(f.cfg().snmp.put_server(b, 2), 2);
    fill_snmp_grid(*f.ctx);
    f.c("grid_snmp").setItemIndex(0);
    when_panel_shows(f, [&] {
        f.c("spin_snmp_port").setPosition(1162);
        f.c("btn_accept_snmp_cfg").click();
    });
    f.c("btn_edit_snmp").click();

    const Bytes image = f.cfg().snmp.to_unit_image();
    const ByteSpan record = ByteSpan(image).subspan(SnmpBlock::kImageHeaderSize);
    ASSERT_EQ(get_be32(record, 12), 2u);
    EXPECT_EQ(get_le32(record, 16 + 4), a.address);
    EXPECT_EQ(get_be16(record, 16 + 8), 1162);
    EXPECT_EQ(get_le32(record, 28 + 4), b.address) << "the second server lies within the count the unit reads";
    EXPECT_EQ(f.c("grid_snmp").lines().size(), 2);
}

}  // namespace
}  // namespace ondrel
