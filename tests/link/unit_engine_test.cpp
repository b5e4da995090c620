// The stand-in unit's engine and modem on their own, and its TCP side under a flood.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpSocket>

#include "link/frames.h"
#include "link/reply_codes.h"
#include "link/reply_parser.h"
#include "core/ops/event_pump.h"
#include "sim_host.h"
#include "sim_modem.h"
#include "support/app_fixture.h"
#include "unit_engine.h"

namespace ondrel::sim {
namespace {

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::vector<Output> feed(UnitEngine& u, const Bytes& bytes, Channel ch = Channel::Serial, int conn = 0) {
    std::vector<Output> out;
    u.receive(conn, ch, bytes, out);
    return out;
}

TEST(UnitEngine, FaultOptionsAreParsed) {
    auto f = parse_fault("error=-7@0x30001*2");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, FaultKind::ErrorCode);
    EXPECT_EQ(f->value, -7);
    EXPECT_EQ(f->code, 0x30001u);
    EXPECT_EQ(f->times, 2);
    EXPECT_EQ(parse_fault("drop-first")->times, 1);
    EXPECT_EQ(parse_fault("delay=250")->value, 250);
    for (const char* bad : {"error", "delay=x", "no-reply=3", "sideways", "noise=5@zz"}) EXPECT_FALSE(parse_fault(bad)) << bad;
}

TEST(UnitEngine, BinaryFramesInPiecesAndTextFramesOnTheSerialSide) {
    UnitEngine u;
    Bytes probe = build_binary_frame_at(cmd::kProbe, {}, 0, 0, 0x111);
    Bytes versions = build_binary_frame_at(cmd::kQueryVersions, {}, 0, 0, 0x222);
    Bytes stream = text("\xff\x01noise");
    stream.insert(stream.end(), probe.begin(), probe.end());
    stream.insert(stream.end(), versions.begin(), versions.end());
    std::vector<Output> out;
    for (std::uint8_t b : stream) u.receive(0, Channel::Serial, Bytes{b}, out);
    ASSERT_EQ(out.size(), 2u);
    Bytes buffer = out[1].bytes, reply;
    ReplyParseState st;
    st.reset(0x222);
    ASSERT_TRUE(parse_binary_reply(buffer, st, reply));
    EXPECT_EQ(reply_code_of(reply), 1);
    EXPECT_EQ(reply_payload(reply).size(), 60u);
    // Text frames: a good checksum is answered, a bad one refused.
    EXPECT_EQ(feed(u, text("\x01SCFG|XRTCTIME|AB0153\x04"))[0].bytes, Bytes{kNak});  // no handler: error
    auto ok = feed(u, text("\x01PING\x04"));
    EXPECT_EQ(ok[0].bytes, Bytes{kAck});
    EXPECT_EQ(feed(u, text("\x01SCFG|BAUD|07F7\x04"))[0].bytes, Bytes{kNak});
    EXPECT_EQ(u.requests().back().code, cmd::kSerialSpeed);
    // TCP never carries text frames.
    EXPECT_TRUE(feed(u, text("\x01PING\x04"), Channel::Tcp, 7).empty());
}

TEST(UnitEngine, FaultsShapeTheReply) {
    UnitOptions o;
    o.faults = {*parse_fault("noise=10@0x50002"), *parse_fault("close-after=2"), *parse_fault("delay=40@0")};
    UnitEngine u(o);
    auto a = feed(u, build_binary_frame_at(cmd::kProbe, {}, 0, 0, 5), Channel::Tcp, 1);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].delay_ms, 40);
    EXPECT_FALSE(a[0].close);
    auto b = feed(u, build_binary_frame_at(cmd::kQueryVersions, {}, 0, 0, 6), Channel::Tcp, 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(b[0].close);
    EXPECT_EQ(b[0].bytes.size(), 10u + 3u + 32u + 60u);
    EXPECT_EQ(Bytes(b[0].bytes.begin() + 10, b[0].bytes.begin() + 13), (Bytes{0x9A, 0x45, 0x7A}));
}

TEST(UnitEngine, SpeedChangeTakesEffectAfterTheReply) {
    UnitEngine u;
    auto out = feed(u, text("\x01SCFG|BAUD|7\x04"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, Bytes{kAck});
    EXPECT_EQ(out[0].then_serial_baud, 38400u);
    EXPECT_EQ(u.serial_baud(), 38400u);
}

// The reply code of the one binary reply to a frame sent on a connection.
std::int32_t ask(UnitEngine& u, CommandCode code, const Bytes& payload, std::uint32_t value, int conn,
                 int scramble = 0) {
    static std::uint32_t tick = 0x100;
    ++tick;
    auto out = feed(u, build_binary_frame_at(code, payload, value, scramble, tick), Channel::Tcp, conn);
    if (out.empty()) return kReplyNoReply;
    Bytes buffer = out[0].bytes, reply;
    ReplyParseState st;
    st.reset(sequence_word_for(tick, scramble != 0));
    if (!parse_binary_reply(buffer, st, reply)) return kReplyNoReply;
    return reply_code_of(reply);
}

std::int32_t log_on(UnitEngine& u, int conn) {
    return ask(u, cmd::kLogOn, build_password_block("1234", 0x55, {}), 0, conn, 1);
}

// A client killed mid-operation never logs off: its sessions go with its connection, or after an idle
// time, so the unit does not refuse everyone with "no more sessions".
TEST(UnitEngine, SessionsEndWithTheirConnectionOrWhenIdle) {
    UnitOptions o;
    o.max_sessions = 2;
    o.session_idle_seconds = 600;
    UnitEngine u(o);
    std::int64_t now = 0;
    u.set_clock([&] { return now; });

    const std::int32_t first = log_on(u, 1);
    EXPECT_GE(first, 1000);
    EXPECT_GE(log_on(u, 2), 1000);
    EXPECT_EQ(log_on(u, 3), reply::kNoSessions);
    u.connection_closed(1);
    EXPECT_GE(log_on(u, 3), 1000) << "the closed connection's session is gone";
    EXPECT_EQ(u.sessions().count(first), 0u);

    // Connections 2 and 3 go quiet; a request carrying session 3 keeps it alive.
    const std::int32_t third = *u.sessions().rbegin();
    now += 400'000;
    ask(u, cmd::kProbe, {}, static_cast<std::uint32_t>(third), 3);
    now += 300'000;
    EXPECT_GE(log_on(u, 4), 1000) << "the idle session of connection 2 has expired";
    EXPECT_EQ(u.sessions().count(third), 1u);
    EXPECT_EQ(u.sessions().size(), 2u);
}

TEST(UnitEngine, RequestHistoryCanBeBounded) {
    UnitOptions o;
    o.request_history_limit = 10;
    UnitEngine u(o);
    for (int i = 0; i < 100; ++i) ask(u, cmd::kProbe, {}, 0, 1);
    EXPECT_LE(u.requests().size(), 10u);
    EXPECT_GE(u.requests().size(), 5u);
}

// One client sends requests as fast as it can and never reads the replies; another is served at once,
// and the unit does not pile up replies for the flooder.
TEST(UnitSimulatorTcp, AFloodingClientDoesNotStopTheOthers) {
    ondrel::testing::qt_app();
    UnitSimulator unit;
    const quint16 port = unit.listen_tcp(0);
    ASSERT_NE(port, 0);
    QTcpSocket flooder;
    flooder.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(EventPump::wait_until([&] { return flooder.state() == QAbstractSocket::ConnectedState; }, 5000));
    const Bytes probe = build_binary_frame_at(cmd::kProbe, {}, 0, 0, 0x123);
    QByteArray flood;
    for (int i = 0; i < 256 * 1024; ++i) flood.append(reinterpret_cast<const char*>(probe.data()), static_cast<qsizetype>(probe.size()));
    flooder.write(flood);  // 8 MiB of requests, pushed into the network while the unit is not looking
    // Until the network takes no more: the rest waits in the socket for the unit to read.
    while (flooder.bytesToWrite() > 0 && flooder.waitForBytesWritten(100)) {
    }

    QTcpSocket other;
    other.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(EventPump::wait_until([&] { return other.state() == QAbstractSocket::ConnectedState; }, 5000));
    const Bytes versions = build_binary_frame_at(cmd::kQueryVersions, {}, 0, 0, 0x456);
    QElapsedTimer served;
    served.start();
    other.write(reinterpret_cast<const char*>(versions.data()), static_cast<qint64>(versions.size()));
    Bytes reply;
    ASSERT_TRUE(EventPump::wait_until(
        [&] {
            QByteArray got = other.readAll();
            reply.insert(reply.end(), got.begin(), got.end());
            Bytes buffer = reply, out;
            ReplyParseState st;
            st.reset(0x456);
            return parse_binary_reply(buffer, st, out);
        },
        5000));
    EXPECT_LT(served.elapsed(), 1000);
    EventPump::wait_until([] { return false; }, 500);
    EXPECT_LT(unit.unsent_tcp_bytes(), 1024 * 1024);
}

TEST(SimModem, CommandsDialDataAndEscape) {
    ModemOptions o;
    o.guard_ms = 100;
    o.dial_delay_ms = 20;
    SimModem m(o);
    auto s = m.receive(text("ATE0\r"), 0);
    EXPECT_EQ(s.to_dte, text("ATE0\r\r\nOK\r\n"));  // echo was on for this line
    s = m.receive(text("ATDT 555-1234\r"), 10);
    EXPECT_EQ(s.wake_after_ms, 20);
    s = m.wake(30);
    EXPECT_TRUE(s.call_started);
    EXPECT_EQ(s.to_dte, text("\r\nCONNECT 57600\r\n"));
    // Data passes; "+" inside data stays data.
    s = m.receive(text("a+b"), 40);
    EXPECT_EQ(s.to_unit, text("a+b"));
    // The escape: silence, "+++", silence.
    s = m.receive(text("+++"), 300);
    EXPECT_TRUE(s.to_unit.empty());
    s = m.wake(350);
    EXPECT_TRUE(s.to_dte.empty());
    s = m.wake(401);
    EXPECT_EQ(s.to_dte, text("\r\nOK\r\n"));
    EXPECT_TRUE(m.call_up());
    s = m.receive(text("ATH\r"), 500);
    EXPECT_TRUE(s.call_ended);
    EXPECT_FALSE(m.call_up());
    EXPECT_EQ(m.commands(), (std::vector<std::string>{"ATE0", "ATDT555-1234", "ATH"}));
}

TEST(SimModem, EscapeWithoutGuardTimeIsData) {
    ModemOptions o;
    o.guard_ms = 100;
    o.dial_delay_ms = 0;
    SimModem m(o);
    m.receive(text("ATDT1\r"), 0);
    m.wake(0);
    auto s = m.receive(text("+++"), 50);  // too soon after the call started
    EXPECT_EQ(s.to_unit, text("+++"));
    m.receive(text("+++"), 500);
    s = m.receive(text("x"), 520);  // data within the guard time after it
    EXPECT_EQ(s.to_unit, text("+++x"));
}

}  // namespace
}  // namespace ondrel::sim
