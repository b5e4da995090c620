// The system-wide abort against a fleet of simulated units on loopback addresses.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

#include "alerts/ops/abort_contacts.h"
#include "alerts/ops/abort_utility.h"
#include "fleet_sim.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "support/app_fixture.h"

namespace ondrel {
namespace {

using sim::FleetBehaviour;
using sim::FleetUnitSpec;

// The command code the abort button sends, as the simulated units record it in `fleet.codes`.
constexpr CommandCode kAbort = 0x10004;

class AbortRunTest : public ::testing::Test {
protected:
    testing::AppFixture app;
    sim::FleetSimulator fleet;
    // Copies the shared run limits at construction, so `TearDown` can undo the shorter pass times
    // set by each test.
    AbortRunLimits saved = abort_run_limits();

    void SetUp() override {
        set_up_abort_utility(*app.ctx);
        ASSERT_TRUE(fleet.listening());
        // Short passes keep the tests quick; their order and the retry rule stay as in service.
        abort_run_limits().pass_ms[0] = 250;
        abort_run_limits().pass_ms[1] = 600;
        abort_run_limits().pass_ms[2] = 1200;
    }
    // The limits are global. Without restoring them, one test's shortened or lengthened waits
    // would leak into the next.
    void TearDown() override { abort_run_limits() = saved; }

    Component& c(const char* name) { return app.c(name); }

    // Starts one simulated unit and enters its loopback address and port in the abort list.
    // `ASSERT_GE` checks that `add` gave an index rather than -1. The grid refresh lets
    // grid-driven selection see the new row.
    void unit(const char* name, FleetUnitSpec spec = {}) {
        const auto a = fleet.add_unit(spec);
        ASSERT_GE(abort_units(*app.ctx).list.add(AbortUnit{a.ip, a.port, "", name}), 0);
        refresh_endecs_grid(*app.ctx);
    }
    // The status window's result lines (without the empty separators), newest first.
    QStringList status() {
        // The status window holds blank separator lines between results, so they are dropped
        // before comparing.
        QStringList lines = c("memo_abort_status").lines();
        lines.removeAll(QString());
        return lines;
    }
};

// The third unit has no name, so it is reported by its address 127.1.0.3. Lines are sorted because
// units answer in no fixed order.
TEST_F(AbortRunTest, AllAnsweringEndsAfterOnePassAndTestSendsThePing) {
    unit("One");
    unit("Two");
    unit("");
    c("btn_test_endec_comms").click();
    QStringList lines = status();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"Succesfully contacted Encoder/Decoder at 127.1.0.3", "Succesfully contacted One",
                                  "Succesfully contacted Two"}));
    for (std::size_t i = 0; i < 3; ++i) {
        // One contact each proves the run stops asking a unit once it answers. The only code
        // received is the probe, which shows the test button does not send the abort.
        EXPECT_EQ(fleet.contacts(i), 1) << "unit " << i << " contacted again after answering";
        EXPECT_EQ(fleet.codes(i), std::vector<CommandCode>{cmd::kProbe});
        EXPECT_EQ(abort_units(*app.ctx).list.unit(i).status, "") << "pending mark left behind";
    }
    // After the run, the main page is enabled again and both the dialog window and the cancel
    // button are hidden.
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
    EXPECT_FALSE(c("btnEXT").visible());
}

TEST_F(AbortRunTest, AbortButtonSendsTheAbort) {
    unit("One");
    c("btn_abort_endecs").click();
    EXPECT_EQ(fleet.codes(0), std::vector<CommandCode>{kAbort});
    EXPECT_EQ(status(), QStringList{"Succesfully contacted One"});
}

TEST_F(AbortRunTest, UnitsAnsweringLaterAreReportedOnceAsContacted) {
    unit("Second contact", {FleetBehaviour::Late, 0, 2});
    // Answers after both tries of the first pass have waited, within the second pass's wait.
    unit("Slow", {FleetBehaviour::Slow, 550, 0});
    unit("Prompt");
    c("btn_test_endec_comms").click();
    QStringList lines = status();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"Succesfully contacted Prompt", "Succesfully contacted Second contact",
                                  "Succesfully contacted Slow"}));
    // "Second contact" and "Slow" each need a second pass, while "Prompt" answers at once. Each is
    // still reported exactly once.
    EXPECT_EQ(fleet.contacts(0), 2);
    EXPECT_EQ(fleet.contacts(1), 2);
    EXPECT_EQ(fleet.contacts(2), 1);
}

TEST_F(AbortRunTest, FailuresAreReportedAfterTheThirdPassOnly) {
    unit("Silent", {FleetBehaviour::Silent});
    unit("", {FleetBehaviour::Refusing});
    unit("Prompt");
    // The later passes only wait for the units that never answer: shorter still.
    abort_run_limits().pass_ms[1] = 300;
    abort_run_limits().pass_ms[2] = 350;
    c("btn_abort_endecs").click();
    EXPECT_EQ(fleet.contacts(0), 3);
    // Three passes times two sends per pass gives six abort codes at the silent unit.
    EXPECT_EQ(fleet.codes(0), (std::vector<CommandCode>(6, kAbort))) << "each pass sends once and retries once";
    const QStringList lines = status();
    EXPECT_EQ(lines.size(), 3);
    // Status lines are newest first, so the success from the first pass ends at the bottom, below
    // both failures reported after the third pass.
    EXPECT_EQ(lines.last(), "Succesfully contacted Prompt") << "first pass result stands lowest";
    EXPECT_TRUE(lines.contains("Failed to contact Silent"));
    EXPECT_TRUE(lines.contains("Failed to contact Encoder/Decoder at 127.1.0.2"));
}

// A unit that answers with an error code refused the command: it is not contacted, is asked again in
// every pass and is reported with the refusal; the ping's reply code 0 is a contact.
TEST_F(AbortRunTest, ARefusalIsNoContact) {
    // This unit answers every request with reply code -6.
    unit("Refusing", {FleetBehaviour::Rejecting, 0, 2, -6});
    unit("Prompt");
    std::vector<AbortUnitResult> results;
    // Asked with the abort (`true`), the refusal counts as a reply but not a contact, so the unit
    // is asked again in every pass.
    ASSERT_TRUE(run_system_wide_abort(*app.ctx, true, 0, 1, &results));
    EXPECT_EQ(fleet.codes(0), (std::vector<CommandCode>(3, kAbort))) << "one refusal in each pass";
    const QStringList lines = status();
    ASSERT_EQ(lines.size(), 2);
    // `reply_message` depends on the link transport, so it is set to the run's transport before
    // the expected text is built.
    app.ctx->state.link.transport = Transport::Tcp;  // the run's transport, whose texts it gave
    ASSERT_FALSE(reply_message(*app.ctx, -6).isEmpty());
    EXPECT_EQ(lines[0], "Failed to contact Refusing - " + reply_message(*app.ctx, -6));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].contacted);
    EXPECT_TRUE(results[0].replied);
    EXPECT_EQ(results[0].reply_code, -6);
    EXPECT_TRUE(results[1].contacted);

    unit("Pinged");
    // The second run (`false`) sends the probe. Its single result shows that reply code 0 counts
    // as contact.
    ASSERT_TRUE(run_system_wide_abort(*app.ctx, false, 2, 2, &results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].contacted);
    EXPECT_EQ(results[0].reply_code, 0);
}

TEST_F(AbortRunTest, CancelEndsTheRunAtOnce) {
    // Passes of 30 s make an uncancelled run with five silent units take far longer than the 10 s
    // bound checked below.
    abort_run_limits().pass_ms[0] = abort_run_limits().pass_ms[1] = abort_run_limits().pass_ms[2] = 30000;
    for (int i = 0; i < 5; ++i) unit("Silent", {FleetBehaviour::Silent});
    c("memo_abort_status").setLines({"earlier line"});
    // The operator cancels once the first unit has the run's request.
    bool cancel_next = true;
    fleet.engine(0).on_request = [&](const sim::Request&) {
        // `std::exchange` clears the flag on the first request, so the cancel fires once per run
        // however many units are asked.
        if (std::exchange(cancel_next, false)) btn_ext_click(*app.ctx);
    };
    QElapsedTimer took;
    took.start();
    c("btn_test_endec_comms").click();
    EXPECT_LT(took.elapsed(), 10000) << "the run waited for its units after the cancel";
    // The memo is newest first: a blank separator, the cancel line for the communications test,
    // then the line that was already there.
    EXPECT_EQ(c("memo_abort_status").lines(),
              (QStringList{"", "Communications test was cancelled by an operator", "earlier line"}));
    // A cancelled abort says so: the units not reached yet may still be on the air.
    cancel_next = true;
    c("btn_abort_endecs").click();
    // The flag being false proves the second run also reached a unit before it was cancelled.
    EXPECT_FALSE(cancel_next);
    EXPECT_EQ(c("memo_abort_status").lines().value(1), "Abort Alert in Progress was cancelled by an operator");
    // The cancel request is cleared after the run, so a later run is not cancelled at once. Units
    // are also left without a pending status.
    EXPECT_FALSE(app.ctx->state.cancel_requested);
    EXPECT_EQ(abort_units(*app.ctx).list.unit(0).status, "");
    EXPECT_TRUE(c("pgcMain").enabled());
}

TEST_F(AbortRunTest, SelectedUnitOnlyAndNoValidSelection) {
    unit("One");
    unit("Two");
    // Radio item 1 limits the run to the grid's selected row, so only "Two" is contacted and unit
    // 0 never is.
    c("radio_btns_abort_dev").setItemIndex(1);
    c("grid_endecs").setItemIndex(1);
    c("btn_test_endec_comms").click();
    EXPECT_EQ(status(), QStringList{"Succesfully contacted Two"});
    EXPECT_EQ(fleet.contacts(0), 0);

    // Both no selection (-1) and a row equal to the list's count find no unit. Each gives a
    // message, for two in all.
    for (int row : {-1, 2}) {  // no row, a row beyond the entries
        c("grid_endecs").setItemIndex(row);
        c("btn_test_endec_comms").click();
    }
    ASSERT_EQ(app.op.messages.size(), 2u);
    EXPECT_EQ(app.op.messages[1].text, kNoUnitsSelectedMessage);
}

TEST_F(AbortRunTest, EmptyListHasNothingToContact) {
    // With nothing in the list, the run contacts no one and only shows the no-units message.
    c("btn_abort_endecs").click();
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, kNoUnitsSelectedMessage);
}

// Drives the connection engine directly: at most four targets may be in flight. It uses eleven
// silent units and a last one that refuses connections.
TEST(AbortContacts, ConnectionsInFlightStayWithinTheBound) {
    testing::qt_app();
    sim::FleetSimulator fleet;
    std::vector<ContactTarget> targets;
    for (std::size_t i = 0; i < 12; ++i) {
        const auto a = fleet.add_unit({i == 11 ? FleetBehaviour::Refusing : FleetBehaviour::Silent});
        targets.push_back({i, a.ip, a.port});
    }
    int in_flight = 0, peak = 0;
    std::vector<ContactResult> results;
    ASSERT_TRUE(contact_units(
        targets, build_binary_frame(cmd::kProbe, {}, 0, 0), ContactLimits{500, 60, 0}, 4, [] { return false; },
        [&](const ContactTarget&) { peak = std::max(peak, ++in_flight); },
        [&](const ContactResult& r) {
            --in_flight;
            results.push_back(r);
        }));
    EXPECT_EQ(peak, 4);
    ASSERT_EQ(results.size(), 12u);
    for (const ContactResult& r : results) {
        EXPECT_FALSE(r.replied);
        // Neither kind of unit replies. A refused connection ends with -100, and a silent unit
        // ends with -101.
        EXPECT_EQ(r.reply_code, r.index == 11 ? -100 : -101) << "unit " << r.index;
    }
}

}  // namespace
}  // namespace ondrel
