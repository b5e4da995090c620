// The device link's costs, each against its natural yardstick:
//  - send_command round trip over TCP vs a bare socket ping-pong of the same sizes on the same loop;
//  - CPU time spent while waiting 2 s for a reply that never comes (it should be close to none);
//  - a paced 38,400-baud serial exchange vs the time its bytes need on the wire.
// Run: build/bench/link_bench (the ratios are printed as counters).
#include <benchmark/benchmark.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <ctime>
#include <memory>

#include "core/ops/event_pump.h"
#include "link/frames.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"
#include "sim_host.h"

namespace ondrel {
namespace {

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct TcpUnit {
    sim::UnitSimulator unit;
    AppContext ctx;
    explicit TcpUnit(sim::UnitOptions o = {}) : unit(std::move(o)) {
        quint16 port = unit.listen_tcp(0);
        select_transport(ctx, "Ethernet TCP Port");
        ctx.c("edit_comm_ip").setText("127.0.0.1");
        ctx.c("spin_comm_tcp_port").setPosition(port);
        ctx.c("Tondrel_dialog_wnd").setVisible(false);
        click_connect(ctx);
    }
    ~TcpUnit() { close_links(ctx); }
};

void BM_SendCommandRoundTrip(benchmark::State& state) {
    TcpUnit t;
    if (!t.ctx.state.link.linked()) state.SkipWithError("no link");
    Bytes reply;
    for (auto _ : state) {
        send_command(t.ctx, build_binary_frame(cmd::kProbe, {}, 0, 0), 0, reply, 2000, 0);
        if (reply.empty()) state.SkipWithError("no reply");
    }
}
BENCHMARK(BM_SendCommandRoundTrip)->UseRealTime()->MinTime(1.0);

// The same 32 bytes out and 32 bytes back, with nothing but the sockets and the event loop.
void BM_BareSocketPingPong(benchmark::State& state) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            static QByteArray pending;
            pending += peer->readAll();
            while (pending.size() >= 32) {
                peer->write(pending.left(32));
                pending.remove(0, 32);
            }
        });
    });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    EventPump::wait_until([&] { return client.state() == QAbstractSocket::ConnectedState && peer; }, 5000);
    QByteArray ping(32, 'p'), got;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { got += client.readAll(); });
    for (auto _ : state) {
        got.clear();
        client.write(ping);
        EventPump::wait_until([&] { return got.size() >= 32; }, 2000);
    }
}
BENCHMARK(BM_BareSocketPingPong)->UseRealTime()->MinTime(1.0);

void BM_WaitForAReplyThatNeverComes(benchmark::State& state) {
    sim::UnitOptions o;
    o.faults = {*sim::parse_fault("no-reply@0x50005")};
    TcpUnit t(o);
    Bytes reply;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double c0 = cpu_seconds();
        auto w0 = std::chrono::steady_clock::now();
        send_command(t.ctx, build_binary_frame(0x50005, {}, 0, 0), 0, reply, 2000);
        cpu += cpu_seconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
    state.counters["cpu_share_pct"] = 100 * cpu / wall;
}
BENCHMARK(BM_WaitForAReplyThatNeverComes)->UseRealTime()->Iterations(2);

void BM_Paced38400Exchange(benchmark::State& state) {
    sim::UnitOptions o;
    o.serial_baud = 38400;
    sim::UnitSimulator unit(o);
    sim::SerialOptions so;
    so.paced = true;
    set_serial_port_path(9, unit.open_serial(so));
    AppContext ctx;
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    select_transport(ctx, "Direct to COM9");
    set_serial_speed(ctx, 38400);
    serial_open(ctx);
    Bytes reply;
    Bytes frame = build_binary_frame(cmd::kQueryVersions, {}, 0, 0);
    for (auto _ : state) {
        send_command(ctx, frame, 0, reply, 2000, 1);
        if (reply.size() != 60) state.SkipWithError("no reply");
    }
    // Request and reply, ten bits a byte.
    double wire_ms = static_cast<double>(frame.size() + 32 + 60) * 10 * 1000 / 38400;
    state.counters["wire_ms"] = wire_ms;
    close_links(ctx);
}
BENCHMARK(BM_Paced38400Exchange)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace ondrel
