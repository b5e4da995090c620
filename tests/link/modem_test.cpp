// The AT modem in front of the unit: dialling, the call's data, hanging up, failures and cancel.
#include <chrono>

#include "core/ticks.h"
#include "link_fixture.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using Modem = LinkTest;

TEST_F(Modem, DialsConnectsAndHangsUp) {
    modem_unit();
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_EQ(links(ctx()).modem_state, 1);
    EXPECT_EQ(received(), (std::vector{bin(cmd::kProbe), bin(cmd::kQueryVersions)}));
    EXPECT_EQ(ctx().cfg().board_info.firmware_version, 0x80009u);
    EXPECT_EQ(log_on(ctx(), "1234"), 1000);
    EXPECT_EQ(unit->modem()->commands(), (std::vector<std::string>{"ATE0V1", "ATDT5551234"}));
    // A second Connect while the call is up does nothing.
    click_connect(ctx());
    EXPECT_EQ(unit->modem()->commands().size(), 2u);

    click_disconnect(ctx());
    EXPECT_FALSE(st().link.linked());
    EXPECT_FALSE(unit->modem()->call_up());
    EXPECT_EQ(unit->modem()->commands().back(), "ATH");
    EXPECT_FALSE(serial_is_open(ctx()));
    EXPECT_EQ(c("main_status_bar").line(0), "MODEM Not Connected");
    EXPECT_TRUE(app.op.messages.empty());
}

TEST_F(Modem, DialFailuresAreReportedWithTheirText) {
    // "DELAYED" is a result this layer does not know: it ends the dial as promptly as the others.
    for (const char* result : {"BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER", "ERROR", "DELAYED"}) {
        sim::ModemOptions m;
        m.dial_result = result;
        modem_unit(m);
        c("cbRXdsp").setChecked(true);
        c("mmoRXtx").setLines({});
        auto start = std::chrono::steady_clock::now();
        click_connect(ctx());
        // The failure ends the dial wait at once, long before its two minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << result;
        EXPECT_FALSE(st().link.linked()) << result;
        EXPECT_TRUE(c("mmoRXtx").lines().contains(result)) << result;
        ASSERT_FALSE(app.op.messages.empty()) << result;
        EXPECT_EQ(app.op.messages.back().text, QString("MODEM Error, Not Connected: ") + result);
        EXPECT_FALSE(serial_is_open(ctx())) << result;
        EXPECT_TRUE(received().empty());
        close_links(ctx());
    }
}

TEST_F(Modem, CancelDuringDialHangsUp) {
    sim::ModemOptions m;
    m.dial_delay_ms = 60000;
    modem_unit(m);
    // The operator cancels once the dial waits for the call (no unit is reached to see a request).
    testing::TestClock clock;
    bool cancelled = false;
    clock.at_next_idle(
        [&] {
            cancelled = true;
            EXPECT_EQ(c("lblWait").caption(), "... Wait a Moment ...\nMODEM Dialing ... 5551234");
            EXPECT_EQ(unit->modem()->commands(), (std::vector<std::string>{"ATE0V1", "ATDT5551234"}));
            btn_ext_click(ctx());
        },
        3 * testing::TestClock::kIdleMs);
    auto start = std::chrono::steady_clock::now();
    click_connect(ctx());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(st().link.linked());
    EXPECT_FALSE(serial_is_open(ctx()));
    EXPECT_FALSE(unit->modem()->call_up());
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
    EXPECT_TRUE(c("pgcMain").enabled());
}

TEST_F(Modem, ShortTelephoneNumberIsRefused) {
    modem_unit();
    c("edit_comm_tel_num").setText("555");
    click_connect(ctx());
    EXPECT_FALSE(st().link.linked());
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, "No valid phone number configured");
    EXPECT_TRUE(unit->modem()->commands().empty());
}

TEST_F(Modem, IdleCallIsHungUpAfterAnHour) {
    modem_unit();
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    // The last exchange an hour and a minute ago.
    st().session.last_remote_exchange_tick = tick_ms() - 3660000u;
    gui_timer_tick(ctx());
    EXPECT_FALSE(st().link.linked());
    EXPECT_FALSE(unit->modem()->call_up());
    EXPECT_EQ(st().session.last_remote_exchange_tick, 0u);
}

}  // namespace
}  // namespace ondrel
