// "SELECT": choosing the transport, the serial port or the modem, and remembering the choice.
#include <gtest/gtest-spi.h>

#include <stdexcept>

#include "link_fixture.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using SelectDevice = LinkTest;

// The operator picks SERIAL / MODEM or ETHERNET, then (serial) the device line starting with prefix.
void script(testing::ScriptedOperator& op, AppContext& ctx, int transport, const QString& prefix) {
    op.on_panel.push_back([&ctx, transport](const QString& panel) {
        EXPECT_EQ(panel, "pnlComSel");
        ctx.c("radComSel").setItemIndex(transport);
        ctx.c("btnComSel").setTag(1);
    });
    if (prefix.isEmpty()) return;
    op.on_panel.push_back([&ctx, prefix](const QString& panel) {
        EXPECT_EQ(panel, "pnlComDev");
        const QStringList lines = ctx.c("list_comm_devices").lines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(prefix)) ctx.c("list_comm_devices").setItemIndex(i);
        ctx.c("btn_comm_dev_accept").setTag(ctx.c("list_comm_devices").itemIndex() >= 0 ? 1 : -1);
    });
}

TEST_F(SelectDevice, DirectPortModemAndEthernet) {
    MainInfoBlock& m = ctx().cfg().main_info;
    sim::ModemOptions modem;
    modem_unit(modem);
    select_transport(ctx(), "");
    // The listed ports that never answer the modem's AT pass once nothing more comes; the modem on
    // the unit's line answers after its own short delay, which the idle spell outlasts.
    testing::TestClock clock;
    clock.skip_idle_waits(3 * testing::TestClock::kIdleMs);

    script(app.op, ctx(), 0, "COM5 (");
    click_select_comm_dev(ctx());
    EXPECT_EQ(m.comm_device, "Direct to COM5");
    EXPECT_EQ(m.direct_port, 5);
    EXPECT_TRUE(m.changed);
    EXPECT_EQ(st().link.transport, Transport::Serial);
    EXPECT_EQ(c("edit_comm_device").text(), "Direct to COM5");
    EXPECT_TRUE(c("pgcMain").enabled());

    script(app.op, ctx(), 0, "Hayes Modem on COM5");
    click_select_comm_dev(ctx());
    EXPECT_EQ(m.comm_device, "Hayes Modem on COM5");
    EXPECT_EQ(m.modem_port, 5);
    EXPECT_EQ(st().link.transport, Transport::Modem);
    EXPECT_EQ(unit->modem()->commands().front(), "AT");

    script(app.op, ctx(), 1, {});
    click_select_comm_dev(ctx());
    EXPECT_EQ(m.comm_device, "Ethernet TCP Port");
    EXPECT_EQ(st().link.transport, Transport::Tcp);

    // Cancelling the device list keeps the modem selected before.
    select_transport(ctx(), "Hayes Modem on COM5");
    script(app.op, ctx(), 0, "no such line");
    click_select_comm_dev(ctx());
    EXPECT_EQ(st().link.transport, Transport::Modem);
}

// A test that forgets to script a modal panel fails at once, naming the panel, rather than waiting
// for the test's time-out.
TEST_F(SelectDevice, AnUnscriptedPanelFailsTheTestAtOnce) {
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(click_select_comm_dev(ctx()), std::logic_error),
                            "modal panel 'pnlComSel' showed, but the test scripted no action");
}

}  // namespace
}  // namespace ondrel
