// Retrieve and program over the AT modem: the call stays up afterwards, and a step that got no reply
// at all is sent once more before it counts as failed (a step the unit refused is not).
#include "support/test_clock.h"
#include "transfer_fixture.h"

namespace ondrel {
namespace {

using namespace xfer;

class ModemTransfer : public TransferTest {
protected:
    void modem_config_unit(sim::UnitOptions o = {}) {
        modem_unit({}, std::move(o));
        c("edit_comm_password").setText("1234");
    }
    int count(CommandCode code) const {
        int n = 0;
        for (const auto& q : unit->engine().requests()) n += q.code == code;
        return n;
    }
};

TEST_F(ModemTransfer, RetrieveAndProgramKeepTheCallUp) {
    modem_config_unit();
    fill_full_config(unit_cfg(), 3);
    unit_state().split_servers();
    app.op.answers.push_back(true);
    ASSERT_TRUE(click_query_config(ctx()).completed);
    EXPECT_EQ(app.op.messages.size(), 1u);  // the question only
    EXPECT_EQ(ctx().cfg().counties.entries[63].code, unit_cfg().counties.entries[63].code);
    EXPECT_EQ(ctx().cfg().scte18.count, 64u);
    EXPECT_TRUE(st().link.linked());
    EXPECT_TRUE(unit->modem()->call_up());
    EXPECT_TRUE(engine().sessions().empty());

    // Programming it back over the same call.
    engine().clear_requests();
    app.op.messages.clear();
    c("edit_comm_password").setText("1234");  // the retrieve showed the site's own settings
    const bool programmed = click_program_config(ctx()).completed;
    for (const auto& m : app.op.messages) ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    ASSERT_TRUE(programmed);
    EXPECT_EQ(unit_state().commits, 1);
    EXPECT_EQ(unit_state().flash_saves, 1);
    EXPECT_TRUE(unit->modem()->call_up());
    EXPECT_EQ(unit->modem()->commands(), (std::vector<std::string>{"ATE0V1", "ATDT5551234"}));  // dialled once
}

// A call that fails is reported by its dial result, not as a unit that did not answer.
TEST_F(ModemTransfer, CheckTimeOverABusyLineSaysTheLineWasBusy) {
    sim::ModemOptions busy;
    busy.dial_result = "BUSY";
    modem_unit(busy);
    click_get_time(ctx());
    ASSERT_FALSE(app.op.messages.empty());
    EXPECT_EQ(app.op.messages[0].text, "MODEM Error, Not Connected: BUSY");
    for (const auto& m : app.op.messages) EXPECT_FALSE(m.text.contains("version query")) << m.text.toStdString();
    EXPECT_TRUE(engine().requests().empty());
}

// Each exchange already has one retry; both attempts going unanswered is what brings the resend.
TEST_F(ModemTransfer, AStepWithoutAnyReplyIsSentOnceMore) {
    testing::TestClock clock;
    // The lost replies' time-outs pass once nothing more comes; the spell outlasts the call's dial.
    clock.skip_idle_waits(3 * testing::TestClock::kIdleMs);
    modem_config_unit();
    fill_full_config(ctx().cfg(), 1);
    engine().set_faults({sim::Fault{sim::FaultKind::NoReply, 0, kWriteAudio, 2}});
    TransferOutcome p = click_program_config(ctx());
    for (const auto& m : app.op.messages) ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    ASSERT_TRUE(p.completed);
    EXPECT_EQ(count(kWriteAudio), 3);
    EXPECT_EQ(unit_cfg().audio.speaker_volume, ctx().cfg().audio.speaker_volume);
    EXPECT_EQ(unit_state().commits, 1);
}

TEST_F(ModemTransfer, AStepTheUnitRefusedIsNotResent) {
    modem_config_unit();
    fill_full_config(ctx().cfg(), 1);
    engine().set_faults({sim::Fault{sim::FaultKind::ErrorCode, -2, kWriteDevices, 0}});
    TransferOutcome p = click_program_config(ctx());
    EXPECT_FALSE(p.completed);
    EXPECT_EQ(count(kWriteDevices), 1);
    EXPECT_EQ(count(kCommit), 0);
    EXPECT_EQ(titles(), (std::vector<QString>{"Device Configuration Failed"}));
    EXPECT_TRUE(engine().sessions().empty());  // logged off
    EXPECT_TRUE(unit->modem()->call_up());
}

}  // namespace
}  // namespace ondrel
