// The system-wide abort's contacts over a fleet of 1,024 simulated units on loopback addresses:
//  - one pass over 1,024 answering units, beside a bare client that connects, sends the same frame and
//    waits for 32 bytes back with the same number of connections in flight;
//  - one pass over 1,024 units of which 100 are silent (argument: the pass's time limit in ms; a
//    silent unit holds its connection for twice the limit);
//  - the whole run of the utility (three passes, 4, 10 and 30 s) over 1,024 units of which 100 are
//    silent, with two bounds of units in flight (argument: the bound; the run's own is 256).
//    Its goal is the sum of the three pass limits plus a few seconds.
// Run: build/bench/abort_bench (wall time per pass or run).
#include <benchmark/benchmark.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>
#include <deque>
#include <memory>

#include "alerts/abort_list.h"
#include "alerts/ops/abort_contacts.h"
#include "alerts/ops/abort_utility.h"
#include "core/ops/app_context.h"
#include "core/ops/event_pump.h"
#include "fleet_sim.h"
#include "link/command_codes.h"
#include "link/frames.h"

namespace ondrel {
namespace {

constexpr std::size_t kFleetSize = 1024;

std::vector<ContactTarget> fleet_of(sim::FleetSimulator& fleet, std::size_t silent) {
    std::vector<ContactTarget> targets;
    for (std::size_t i = 0; i < kFleetSize; ++i) {
        // The silent units are spread through the list.
        const bool quiet = silent && i % (kFleetSize / silent) == 0 && i / (kFleetSize / silent) < silent;
        const auto a = fleet.add_unit({quiet ? sim::FleetBehaviour::Silent : sim::FleetBehaviour::Answering});
        targets.push_back({i, a.ip, a.port});
    }
    return targets;
}

void BM_AbortPass1024Answering(benchmark::State& state) {
    sim::FleetSimulator fleet;
    const auto targets = fleet_of(fleet, 0);
    const Bytes frame = build_binary_frame(cmd::kProbe, {}, 0, 0);
    for (auto _ : state) {
        std::size_t replied = 0;
        contact_units(targets, frame, abort_contact_limits(4000), abort_run_limits().max_in_flight, [] { return false; },
                      nullptr, [&](const ContactResult& r) { replied += r.replied; });
        if (replied != kFleetSize) state.SkipWithError("a unit did not answer");
    }
    state.counters["units/s"] = benchmark::Counter(static_cast<double>(kFleetSize * state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AbortPass1024Answering)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same work with nothing but sockets: connect, send the frame, read 32 bytes, close.
void BM_BareClient1024(benchmark::State& state) {
    sim::FleetSimulator fleet;
    const auto targets = fleet_of(fleet, 0);
    const Bytes frame = build_binary_frame(cmd::kProbe, {}, 0, 0);
    const int bound = abort_run_limits().max_in_flight;
    for (auto _ : state) {
        std::size_t next = 0, done = 0;
        std::deque<std::unique_ptr<QTcpSocket>> sockets;
        std::function<void()> start = [&] {
            auto s = std::make_unique<QTcpSocket>();
            QTcpSocket* raw = s.get();
            QObject::connect(raw, &QTcpSocket::connected, raw, [raw, &frame] {
                raw->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
            });
            QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw, &done] {
                if (raw->bytesAvailable() >= 32 && raw->state() == QAbstractSocket::ConnectedState) {
                    raw->abort();
                    ++done;
                }
            });
            const ContactTarget& t = targets[next++];
            // The address number keeps the first octet in its low byte.
            raw->connectToHost(QHostAddress(qbswap(t.ip)), t.port);
            sockets.push_back(std::move(s));
        };
        while (done < targets.size()) {
            while (next < targets.size() && next - done < static_cast<std::size_t>(bound)) start();
            const std::size_t before = done;
            EventPump::wait_until([&] { return done != before; }, 5000);
            if (done == before) {
                state.SkipWithError("the bare client stalled");
                break;
            }
        }
    }
}
BENCHMARK(BM_BareClient1024)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AbortPass1024With100Silent(benchmark::State& state) {
    sim::FleetSimulator fleet;
    const auto targets = fleet_of(fleet, 100);
    const Bytes frame = build_binary_frame(cmd::kProbe, {}, 0, 0);
    for (auto _ : state) {
        std::size_t replied = 0;
        contact_units(targets, frame, abort_contact_limits(static_cast<int>(state.range(0))),
                      abort_run_limits().max_in_flight, [] { return false; }, nullptr,
                      [&](const ContactResult& r) { replied += r.replied; });
        if (replied != kFleetSize - 100) state.SkipWithError("unexpected number of answers");
    }
}
BENCHMARK(BM_AbortPass1024With100Silent)->Arg(250)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AbortRun1024With100Silent(benchmark::State& state) {
    sim::FleetSimulator fleet;
    const auto targets = fleet_of(fleet, 100);
    AppContext ctx;
    declare_abort_components(ctx.vm);
    for (const ContactTarget& t : targets) abort_units(ctx).list.add(AbortUnit{t.ip, t.port, "", ""});
    const AbortRunLimits kept = abort_run_limits();
    abort_run_limits().max_in_flight = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<AbortUnitResult> results;
        run_system_wide_abort(ctx, false, 0, kFleetSize - 1, &results);
        std::size_t replied = 0;
        for (const auto& r : results) replied += r.contacted;
        if (replied != kFleetSize - 100) state.SkipWithError("unexpected number of answers");
    }
    abort_run_limits() = kept;
    state.counters["pass_limits_s"] = (kept.pass_ms[0] + kept.pass_ms[1] + kept.pass_ms[2]) / 1000.0;
}
BENCHMARK(BM_AbortRun1024With100Silent)
    ->Arg(64)
    ->Arg(256)
    ->UseRealTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace ondrel
