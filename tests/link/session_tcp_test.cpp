// The connection session over TCP against the stand-in unit.
#include <chrono>

#include "core/ticks.h"
#include "config/ip_text.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link_fixture.h"
#include "sites/ops/site_ops.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using Tcp = LinkTest;

TEST_F(Tcp, ConnectsQueriesVersionsAndLogsOnAndOff) {
    tcp_unit();
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_TRUE(st().binary_frames);
    EXPECT_TRUE(st().link.versions_queried);
    EXPECT_EQ(c("main_status_bar").line(0), "Connected to Ethernet TCP Port " + QString::number(tcp_port));
    const BoardInfoBlock& board = ctx().cfg().board_info;
    EXPECT_EQ(board.firmware_version, 0x80009u);
    EXPECT_EQ(board.card_version, 0x30008u);
    EXPECT_EQ(board.mac, (std::array<std::uint8_t, 6>{0x00, 0x1C, 0x5E, 0x00, 0x12, 0x34}));
    EXPECT_TRUE(board.changed);
    EXPECT_TRUE(ctx().cfg().config_changed);
    EXPECT_TRUE(app.op.messages.empty());
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
    EXPECT_TRUE(c("pgcMain").enabled());

    std::int32_t session = log_on(ctx(), "1234");
    EXPECT_EQ(session, 1000);
    log_off(ctx(), session);
    EXPECT_EQ(received(), (std::vector{bin(cmd::kProbe), bin(cmd::kQueryVersions), bin(cmd::kLogOn), bin(cmd::kLogOff)}));
    // Request 2 is the log-on, after the connect's probe and version query; its password block
    // travels scrambled and decodes back to the typed text.
    const auto& logon = engine().requests()[2];
    EXPECT_TRUE(logon.scrambled);
    EXPECT_EQ(decode_password_block(logon.payload), "1234");
    const auto& logoff = engine().requests()[3];
    EXPECT_EQ(logoff.value, 1000u);
    EXPECT_EQ(get_be32(logoff.payload, 0), 1000u);
    EXPECT_TRUE(engine().sessions().empty());
    // The link stays up until Disconnect.
    EXPECT_TRUE(tcp_is_open(ctx()));
    // Disconnect closes the socket and drops the link, and the status bar returns to its
    // not-connected text.
    click_disconnect(ctx());
    EXPECT_FALSE(tcp_is_open(ctx()));
    EXPECT_FALSE(st().link.linked());
    EXPECT_EQ(c("main_status_bar").line(0), "Ethernet TCP Port Not Connected");
}

// With one session allowed, the outcomes come in turn: a wrong password, the free session taken, a
// second log-on refused for want of sessions, an injected code 999 shown with the general log-on
// message, and a short password.
TEST_F(Tcp, LogOnRefusals) {
    sim::UnitOptions o;
    o.max_sessions = 1;
    tcp_unit(o);
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_EQ(log_on(ctx(), "0000"), reply::kPasswordRejected);
    EXPECT_EQ(app.op.messages.back().text.left(19), "User Password Error");
    EXPECT_EQ(log_on(ctx(), "1234"), 1000);
    EXPECT_EQ(log_on(ctx(), "1234"), reply::kNoSessions);
    EXPECT_EQ(app.op.messages.back().text.left(34), "Error - No User Sessions Avaliable");
    engine().set_faults({*sim::parse_fault("error=999@0x30001")});
    EXPECT_EQ(log_on(ctx(), "1234"), 999);
    EXPECT_EQ(app.op.messages.back().text, "User Logon Error\n\nThe User could not logon to the Encoder/Decoder");
    // Counting requests before the three-digit password shows it is refused locally: log_on
    // returns -1 and no frame reaches the unit.
    std::size_t sent = engine().requests().size();
    EXPECT_EQ(log_on(ctx(), "123"), -1);
    EXPECT_EQ(engine().requests().size(), sent);
    EXPECT_EQ(app.op.messages.back().text.left(21), "Invalid User Password");
}

// The fault swallows the first reply to the version query, so the query goes out twice and the
// retried reply still fills the firmware version.
TEST_F(Tcp, ADroppedReplyIsRetried) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the lost reply's time-out passes once nothing more comes
    sim::UnitOptions o;
    o.faults = {*sim::parse_fault("drop-first@0x50002")};
    tcp_unit(o);
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_EQ(received(), (std::vector{bin(cmd::kProbe), bin(cmd::kQueryVersions), bin(cmd::kQueryVersions)}));
    EXPECT_EQ(ctx().cfg().board_info.firmware_version, 0x80009u);
}

TEST_F(Tcp, NoReplyGivesMinus101AndItsMessage) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the lost reply's time-out passes once nothing more comes
    tcp_unit();
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    engine().set_faults({*sim::parse_fault("no-reply@0x50005")});
    // The reply starts non-empty so the test shows that a failed exchange clears it.
    Bytes reply{1, 2, 3};
    send_command(ctx(), build_binary_frame(0x50005, {}, 0, 0), 0, reply, 2000);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(st().last_reply_code, kReplyNoReply);
    EXPECT_EQ(reply_message(ctx(), st().last_reply_code).left(35), "No Reply from Encoder/Decoder Error");
    // A reply code below the lowest acceptable one empties the reply but keeps the code.
    engine().set_faults({*sim::parse_fault("error=-7@0x50005")});
    send_command(ctx(), build_binary_frame(0x50005, {}, 0, 0), 0, reply, 2000, 0);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(st().last_reply_code, -7);
    Bytes code_reply;
    // send_command_code returns the unit's code itself, -7 here, and leaves its reply buffer empty
    // just as send_command does.
    EXPECT_EQ(send_command_code(ctx(), build_binary_frame(0x50005, {}, 0, 0), code_reply, 2000, 0, 0), -7);
    EXPECT_TRUE(code_reply.empty());
}

TEST_F(Tcp, AnOperationOpensAndClosesItsOwnSocket) {
    tcp_unit();
    ASSERT_FALSE(tcp_is_open(ctx()));
    Bytes reply;
    send_command(ctx(), build_binary_frame(cmd::kProbe, {}, 0, 0), 0, reply, 2000, 0);
    EXPECT_EQ(reply, Bytes{kAck});
    EXPECT_EQ(st().last_reply_code, 0);
    EXPECT_FALSE(tcp_is_open(ctx()));
    EXPECT_TRUE(EventPump::wait_until([&] { return unit->tcp_connection_count() == 0; }, 5000));
    EXPECT_EQ(received(), std::vector{bin(cmd::kProbe)});
}

// The unit closes after its third frame (probe, version query, then this command) and never
// answers 0x50005. The wait must therefore end on the close rather than run its 20 second
// time-out, which the 15 second bound checks.
TEST_F(Tcp, TheUnitClosingTheConnectionEndsTheWait) {
    sim::UnitOptions o;
    o.faults = {*sim::parse_fault("close-after=3"), *sim::parse_fault("no-reply@0x50005")};
    tcp_unit(o);
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    Bytes reply;
    auto start = std::chrono::steady_clock::now();
    send_command(ctx(), build_binary_frame(0x50005, {}, 0, 0), 3, reply, 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(st().last_reply_code, kReplyNoReply);
    EXPECT_FALSE(tcp_is_open(ctx()));
}

// A refused connection records kReplyCannotConnect and shows a single communications error. The
// main page stays enabled and the wait dialog hidden, so nothing is left locked.
TEST_F(Tcp, NobodyListening) {
    tcp_unit();
    c("spin_comm_tcp_port").setPosition(1);  // nothing listens there
    click_connect(ctx());
    EXPECT_FALSE(st().link.linked());
    EXPECT_EQ(st().last_reply_code, kReplyCannotConnect);
    EXPECT_EQ(c("main_status_bar").line(0), "Unable to Connect to the TCP Port");
    ASSERT_EQ(titles(), std::vector<QString>{"Encoder/Decoder Communications Error"});
    EXPECT_EQ(app.op.messages[0].text.left(43), "Cannot Communicate with the Encoder/Decoder");
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
}

// Each case connects to a unit with the given firmware and card versions and expects exactly these
// warning titles. 0x80009 with 0x30008 passes clean, an older card warns about the card, and an
// older or newer firmware warns about the firmware.
TEST_F(Tcp, VersionWarnings) {
    struct Case {
        std::uint32_t firmware, card;
        std::vector<QString> titles;
    };
    const Case cases[] = {{0x80009, 0x30008, {}},
                          {0x80009, 0x30007, {"Torvel Version Error"}},
                          {0x6005C, 0x30008, {"Ondrel Version Error"}},
                          {0x90001, 0x20000, {"Ondrel Version Error", "Torvel Version Error"}}};
    for (const Case& k : cases) {
        sim::UnitOptions o;
        o.firmware_version = k.firmware;
        o.card_version = k.card;
        tcp_unit(o);
        app.op.messages.clear();
        // Clearing this flag makes each connect repeat the version query and so its checks.
        st().link.versions_queried = false;
        click_connect(ctx());
        EXPECT_TRUE(st().link.linked());
        EXPECT_EQ(titles(), k.titles) << std::hex << k.firmware << " " << k.card;
        click_disconnect(ctx());
    }
}

// Firmware 0x60050 with interface kind 2 makes the connect fetch the older version record and then
// ask the card version and hardware address as separate commands.
TEST_F(Tcp, OlderUnitReportsItsVersionRecordAndCardSeparately) {
    sim::UnitOptions o;
    o.firmware_version = 0x60050;
    o.interface_kind = 2;
    tcp_unit(o);
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_EQ(received(), (std::vector{bin(cmd::kProbe), bin(cmd::kQueryVersions), bin(cmd::kQueryOlderVersions),
                                       bin(cmd::kCardVersion), bin(cmd::kCardHardwareAddress)}));
    const BoardInfoBlock& board = ctx().cfg().board_info;
    EXPECT_EQ(board.dsp_version, 0x10003u);
    EXPECT_EQ(board.interface_kind, 2);
    EXPECT_EQ(board.card_version, 0x30008u);
    EXPECT_EQ(board.mac[5], 0x34);
    // Too old for this application: the normalised record drops the version and warns.
    EXPECT_EQ(board.firmware_version, 0u);
    EXPECT_EQ(titles(), std::vector<QString>{"Ondrel Version Error"});
}

// tcp_connect_to links without probing. Address 0 is refused, loopback links with no frame sent,
// and a port with no listener fails with its own status text.
TEST_F(Tcp, PlainConnectWithoutProbe) {
    tcp_unit();
    EXPECT_FALSE(tcp_connect_to(ctx(), 0, tcp_port, 1000));
    ASSERT_TRUE(tcp_connect_to(ctx(), *ip_from_text("127.0.0.1"), tcp_port, 1000));
    EXPECT_TRUE(st().link.linked());
    EXPECT_EQ(c("main_status_bar").line(0), "Connected to IP 127.0.0.1");
    EXPECT_TRUE(received().empty());
    EXPECT_FALSE(tcp_connect_to(ctx(), *ip_from_text("127.0.0.1"), 1, 1000));
    EXPECT_EQ(c("main_status_bar").line(0), "Unable to Connect to the Encoder/Decoder");
}

// The bound connect button links using the typed password. An operation then logs on, locks the
// main page and shows the upload panel; leaving its block logs off, closes the socket and unlocks
// the page.
TEST_F(Tcp, OperationPatternFromTheConnectButton) {
    tcp_unit();
    bind_comm_panel(ctx());
    c("edit_comm_password").setText("1234");
    c("btn_connect").click();
    ASSERT_TRUE(st().link.linked());
    {
        UnitOperation op(ctx(), "Reading", save_changed_blocks);
        ASSERT_TRUE(op.ready());
        EXPECT_EQ(op.session(), 1000);
        EXPECT_FALSE(c("pgcMain").enabled());
        EXPECT_TRUE(c("pnlULoad").visible());
        Bytes reply;
        send_command(ctx(), build_binary_frame(cmd::kProbe, {}, static_cast<std::uint32_t>(op.session()), 0), 1, reply, 0);
        EXPECT_EQ(engine().requests().back().value, 1000u);
    }
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(c("pnlULoad").visible());
    EXPECT_FALSE(tcp_is_open(ctx()));
    EXPECT_TRUE(engine().sessions().empty());
    EXPECT_EQ(received().back(), bin(cmd::kLogOff));
    // A refused log-on ends the operation, which still cleans up.
    c("edit_comm_password").setText("0000");
    {
        // A wrong password leaves the operation not ready, yet leaving its block still unlocks the
        // page and closes the socket.
        UnitOperation op(ctx(), "Reading", save_changed_blocks);
        EXPECT_FALSE(op.ready());
    }
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(tcp_is_open(ctx()));
}

// A command's settings reach the unit while the main page keeps showing the site; a moved address
// goes into them, and only in the window onto the page.
TEST_F(Tcp, GivenSettingsReachTheUnitAndLeaveThePageAlone) {
    tcp_unit();
    c("spin_comm_tcp_port").setPosition(1);  // the site's own: nothing listens there
    c("edit_comm_password").setText("0000");
    LinkSettings given;
    given.transport = Transport::Tcp;
    given.tcp_host = "127.0.0.1";
    given.tcp_port = tcp_port;
    given.password = "1234";
    // The given settings replace the page's port and password for operations, so the log-on
    // reaches the live port with password 1234 while the page still says port 1 and 0000.
    give_link_settings(ctx(), given);
    {
        UnitOperation op(ctx(), "Reading", save_changed_blocks);
        EXPECT_TRUE(op.ready());
        EXPECT_EQ(op.session(), 1000);
        // Dropped under the operation, the link reopens at the given address.
        tcp_close(ctx(), 10);
        Bytes reply;
        send_command(ctx(), build_binary_frame(cmd::kProbe, {}, 0, 0), 1, reply, 0);
        EXPECT_EQ(received().back(), bin(cmd::kProbe));
    }
    EXPECT_EQ(c("spin_comm_tcp_port").position(), 1);
    EXPECT_EQ(c("edit_comm_password").text(), "0000");

    // While given settings exist, a new address goes into them: the link settings change, keeping
    // the given password, and the IP edit box keeps its old text.
    set_unit_tcp_address(ctx(), "127.0.0.2", 6000);
    EXPECT_EQ(unit_link_settings(ctx()).tcp_host, "127.0.0.2");
    EXPECT_EQ(unit_link_settings(ctx()).tcp_port, 6000);
    EXPECT_EQ(unit_link_settings(ctx()).password, "1234");
    EXPECT_EQ(c("edit_comm_ip").text(), "127.0.0.1");

    // Once the given settings are cleared, the address goes to the page's fields instead, and the
    // link settings take the page's password again.
    st().link.given.reset();
    set_unit_tcp_address(ctx(), "127.0.0.3", 6001);
    EXPECT_EQ(c("edit_comm_ip").text(), "127.0.0.3");
    EXPECT_EQ(c("spin_comm_tcp_port").position(), 6001);
    EXPECT_EQ(unit_link_settings(ctx()).password, "0000");
}

// An operation reports holding and releasing the unit to its view, and shows nothing itself; a
// connect that fails reports nothing.
TEST_F(Tcp, OperationReportsToItsView) {
    // Recorder turns each view callback into text so the test can check the calls and their order.
    struct Recorder : UnitOperationView {
        std::vector<QString> seen;
        void holding(AppContext&, const QString& text) override { seen.push_back("holding " + text); }
        void released(AppContext&) override { seen.push_back("released"); }
    } view;
    tcp_unit();
    c("edit_comm_password").setText("1234");
    {
        // With a view supplied, the operation reports holding with its caption, keeps the upload
        // panel hidden and the main page enabled, and reports release when its block ends.
        UnitOperation op(ctx(), "Reading", save_changed_blocks, true, &view);
        EXPECT_TRUE(op.ready());
        EXPECT_EQ(view.seen, std::vector<QString>{"holding Reading"});
        EXPECT_FALSE(c("pnlULoad").visible());
        EXPECT_TRUE(c("pgcMain").enabled());
    }
    EXPECT_EQ(view.seen, (std::vector<QString>{"holding Reading", "released"}));

    view.seen.clear();
    c("spin_comm_tcp_port").setPosition(1);  // nothing listens there
    {
        UnitOperation op(ctx(), "Reading", save_changed_blocks, true, &view);
        // A connect that fails never holds the unit, so neither callback runs.
        EXPECT_FALSE(op.holding());
    }
    EXPECT_TRUE(view.seen.empty());
}

TEST_F(Tcp, IdleLinkIsDroppedAfterAnHour) {
    // Time runs at its normal pace, shifted by however much the test moves it on.
    std::uint32_t shift = 0;
    // Moving shift forward ages the link without waiting: 59 minutes keep it open, and two more,
    // 61 in all, pass the hour, so the next timer tick drops it.
    set_tick_source([&] {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count()) +
               shift;
    });
    tcp_unit();
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    // The timer runs only while linked. After the drop it stops and the last-exchange tick returns
    // to 0.
    EXPECT_TRUE(links(ctx()).gui_timer.isActive());
    EXPECT_NE(st().session.last_remote_exchange_tick, 0u);
    shift += 59 * 60000;
    gui_timer_tick(ctx());
    EXPECT_TRUE(tcp_is_open(ctx()));
    shift += 2 * 60000;
    gui_timer_tick(ctx());
    EXPECT_FALSE(tcp_is_open(ctx()));
    EXPECT_FALSE(st().link.linked());
    EXPECT_EQ(st().session.last_remote_exchange_tick, 0u);
    EXPECT_FALSE(links(ctx()).gui_timer.isActive());
    // Restoring the default source keeps the shifted clock from reaching later tests.
    set_tick_source({});
}

}  // namespace
}  // namespace ondrel
