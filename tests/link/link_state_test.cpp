// The connection's state through connect, log-on, log-off and disconnect against the stand-in unit
// over TCP, as the status bar's link indicator shows it.
#include <functional>

#include "app/ops/operation_notices.h"
#include "link_fixture.h"
#include "support/test_clock.h"
#include "sites/ops/site_ops.h"

namespace ondrel {

inline void PrintTo(LinkState s, std::ostream* os) { *os << link_state_name(s); }

namespace {

class LinkStates : public LinkTest {
protected:
    // Every state the connection passed through, in order.
    std::vector<LinkState> seen;
    QMetaObject::Connection watch;
    // The silent version query's time-outs pass once nothing more comes from the unit.
    testing::TestClock clock;

    void watch_states() {
        watch = QObject::connect(&links(ctx()), &LinkSession::state_changed, &ctx().vm,
                                 [this] { seen.push_back(st().link.state); });
    }
};

struct StateCase {
    const char* name;
    bool silent_versions;      // the unit answers the probe but no version query (a boot loader)
    bool accepts_boot_loader;  // the connect is asked to take such a unit
    std::function<void(AppContext&, quint16 tcp_port)> run;
    std::vector<LinkState> expected;
    int indicator;  // the indicator's Tag at the end: 0 not connected, 2 connected, 3 boot loader
};

using S = LinkState;

const StateCase kStateCases[] = {
    {"connect, log on, log off, disconnect", false, false,
     [](AppContext& ctx, quint16) {
         click_connect(ctx);
         const std::int32_t session = log_on(ctx, "1234");
         ASSERT_EQ(session, 1000);
         log_off(ctx, session);
         click_disconnect(ctx);
     },
     {S::Connecting, S::Connected, S::LoggedOn, S::Connected, S::Closed}, 0},
    {"connected stays up after the connect", false, false, [](AppContext& ctx, quint16) { click_connect(ctx); },
     {S::Connecting, S::Connected}, 2},
    {"an operation connects, logs on, logs off and drops the TCP link", false, false,
     [](AppContext& ctx, quint16) {
         UnitOperation op(ctx, "Reading", save_changed_blocks);
         ASSERT_TRUE(op.ready());
     },
     {S::Connecting, S::Connected, S::LoggedOn, S::Connected, S::Closed}, 0},
    {"a unit in its boot loader, accepted", true, true, [](AppContext& ctx, quint16) { click_connect(ctx); },
     {S::Connecting, S::BootLoader}, 3},
    {"a unit silent on the version query, not accepted", true, false,
     [](AppContext& ctx, quint16) { click_connect(ctx); }, {S::Connecting, S::Closed}, 0},
    {"a plain TCP connect to a unit sent into its boot loader", false, true,
     [](AppContext& ctx, quint16 port) { tcp_connect_to(ctx, 0x0100007F, port, 5000); },
     {S::Connecting, S::BootLoader}, 3},
    {"nothing listening", false, false,
     [](AppContext& ctx, quint16) {
         ctx.c("spin_comm_tcp_port").setPosition(1);
         click_connect(ctx);
     },
     {S::Connecting, S::Closed}, 0},
};

TEST_F(LinkStates, FollowTheLinkThroughEachPath) {
    for (const StateCase& t : kStateCases) {
        SCOPED_TRACE(t.name);
        sim::UnitOptions o;
        if (t.silent_versions) o.faults.push_back(sim::Fault{sim::FaultKind::NoReply, 0, cmd::kQueryVersions, 0});
        tcp_unit(std::move(o));
        clock.skip_idle_waits();
        c("edit_comm_password").setText("1234");
        app.op.messages.clear();
        seen.clear();
        st().link.accepts_boot_loader = t.accepts_boot_loader;
        watch_states();
        t.run(ctx(), tcp_port);
        EXPECT_EQ(seen, t.expected);
        int tag = -1;
        link_state_text(ctx(), &tag);
        EXPECT_EQ(tag, t.indicator);
        QObject::disconnect(watch);
        st().link.accepts_boot_loader = false;
        close_links(ctx());
        EXPECT_EQ(st().link.state, LinkState::Closed);
    }
}

}  // namespace
}  // namespace ondrel
