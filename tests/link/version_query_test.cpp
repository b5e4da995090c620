// A unit that answers the probe but not the version query: the connect fails with a message, the
// site's board information keeps what it held, and no operation goes on to log on.
#include "link_fixture.h"
#include "sites/ops/site_ops.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

enum class Transport { Tcp, Serial, Modem };

class SilentVersionQuery : public LinkTest, public ::testing::WithParamInterface<Transport> {
protected:
    testing::TestClock clock;

    void open_unit(sim::UnitOptions o) {
        switch (GetParam()) {
            case Transport::Tcp: tcp_unit(std::move(o)); break;
            case Transport::Serial: serial_unit(std::move(o)); break;
            case Transport::Modem: modem_unit({}, std::move(o)); break;
        }
        // The version query's time-outs pass once nothing more comes; the modem's call
        // connects after its own short delay, which the idle spell outlasts.
        clock.skip_idle_waits(GetParam() == Transport::Modem ? 3 * testing::TestClock::kIdleMs : testing::TestClock::kIdleMs);
    }
};

TEST_P(SilentVersionQuery, FailsTheConnectAndStopsTheOperation) {
    sim::UnitOptions o;
    o.faults.push_back(sim::Fault{sim::FaultKind::NoReply, 0, cmd::kQueryVersions, 0});
    open_unit(std::move(o));
    BoardInfoBlock& board = ctx().cfg().board_info;
    board.firmware_version = 0x80007;
    board.dsp_version = 0x10003;
    const Bytes site_board = board.encode_file();
    c("edit_comm_password").setText("1234");

    click_connect(ctx());
    EXPECT_FALSE(st().link.linked());
    EXPECT_FALSE(st().link.versions_queried);
    EXPECT_EQ(board.encode_file(), site_board) << "the site's board information was overwritten";
    ASSERT_FALSE(app.op.messages.empty());
    EXPECT_EQ(app.op.messages.back().title, kCommErrorTitle);
    EXPECT_TRUE(app.op.messages.back().text.contains("did not answer the version query"));

    engine().clear_requests();
    {
        UnitOperation op(ctx(), "Reading", save_changed_blocks);
        EXPECT_FALSE(op.ready());
    }
    for (const auto& request : engine().requests())
        EXPECT_NE(request.code, cmd::kLogOn) << "an operation logged on without the unit's versions";
    EXPECT_TRUE(c("pgcMain").enabled());
}

INSTANTIATE_TEST_SUITE_P(Transports, SilentVersionQuery,
                         ::testing::Values(Transport::Tcp, Transport::Serial, Transport::Modem),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Transport::Tcp: return "tcp";
                                 case Transport::Serial: return "serial";
                                 case Transport::Modem: return "modem";
                             }
                             return "unknown";
                         });

}  // namespace
}  // namespace ondrel
