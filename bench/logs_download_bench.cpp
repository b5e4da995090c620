// Downloading 10,000 log records from the stand-in unit over the loopback, beside a bare replay of
// the same requests on a plain socket (no session code, no view model, no log file). The difference
// is what the download itself costs on top of the exchanges.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "core/ops/app_context.h"
#include "core/ops/event_pump.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_parser.h"
#include "log_handlers.h"
#include "logs/ops/log_ops.h"
#include "sim_host.h"
#include "sites/ops/site_ops.h"

namespace {

using namespace ondrel;

// The number of records seeded into the unit's event log; every download must store exactly this
// many, or BM_DownloadLog reports an error.
constexpr std::size_t kRecords = 10000;

// Shows nothing, answers false to both questions and returns empty file names, so a download never
// waits on a dialog.
class SilentOperator : public Operator {
public:
    void message(const QString&, const QString&, Icon) override {}
    bool ask_ok_cancel(const QString&, const QString&) override { return false; }
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
};

// Made once on the first call and never destroyed; argc and argv are static because
// QCoreApplication needs them to stay valid while it lives.
QCoreApplication& qt() {
    static int argc = 1;
    static char name[] = "logs_download_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// One fixture shared by both benchmarks: a unit simulator listening on the loopback, and an
// application context pointed at that unit.
struct Bench {
    Bench() {
        qt();
        unit = std::make_unique<sim::UnitSimulator>();
        sim::seed_event_log(sim::event_log(unit->engine()), kRecords);
        // The returned port is the one that both the context's link settings and BM_BareReplay
        // connect to.
        port = unit->listen_tcp(0);
        // All the application's folders sit inside the temporary directory and are removed with
        // it.
        const std::string folder = dir.path().toStdString() + "/";
        ctx.op = &op;
        ctx.folders.app_folder = folder;
        ctx.folders.configs_folder = folder + "Configs/";
        ctx.folders.logs_folder = folder + "Logs/";
        QDir().mkpath(QString::fromStdString(ctx.folders.configs_folder));
        QDir().mkpath(QString::fromStdString(ctx.folders.logs_folder));
        set_site_files(ctx, "bench");
        select_transport(ctx, "Ethernet TCP Port");
        ctx.c("edit_comm_ip").setText("127.0.0.1");
        ctx.c("spin_comm_tcp_port").setPosition(port);
    }
    // Deletes the previous run's site log file, so every iteration starts from the same state
    // before the download writes it again.
    LogDownloadResult download() {
        QFile::remove(QString::fromStdString(ctx.state.site_log_file));
        return click_get_log(ctx);
    }

    QTemporaryDir dir;
    SilentOperator op;
    AppContext ctx;
    std::unique_ptr<sim::UnitSimulator> unit;
    quint16 port = 0;
};

// Built on first use only, so the simulator, its seeded log and the listening port are set up once
// for both benchmarks and for download_frames.
Bench& bench() {
    static Bench b;
    return b;
}

void BM_DownloadLog(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        LogDownloadResult r = b.download();
        // Checked inside the timed loop, so a short download cannot pass for a fast one.
        if (r.records_written != kRecords) state.SkipWithError("the download did not store every record");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
}
// Ten iterations timed by wall clock, because the download spends its time waiting on the socket,
// which CPU time would not count.
BENCHMARK(BM_DownloadLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The frames one download sent, rebuilt from what the unit received.
std::vector<Bytes> download_frames() {
    Bench& b = bench();
    // Emptying the unit's request record first leaves only this download's requests in it.
    b.unit->engine().clear_requests();
    b.download();
    std::vector<Bytes> frames;
    for (const auto& r : b.unit->engine().requests())
        frames.push_back(build_binary_frame(r.code, r.payload, r.value, r.scrambled ? 1 : 0));
    return frames;
}

void BM_BareReplay(benchmark::State& state) {
    Bench& b = bench();
    // Captured once, outside the timed loop, by running one real download through the fixture.
    const std::vector<Bytes> frames = download_frames();
    Bytes buffer, reply;
    for (auto _ : state) {
        // A new socket each iteration, so connecting is part of the timed work, as it is in each
        // replay.
        QTcpSocket sock;
        sock.connectToHost("127.0.0.1", b.port);
        EventPump::wait_until([&] { return sock.state() == QAbstractSocket::ConnectedState; }, 5000);
        for (const Bytes& f : frames) {
            buffer.clear();
            // Reset for each frame with that frame's sequence word, so each reply is parsed
            // against its own request.
            ReplyParseState parse;
            parse.reset(frame_sequence_word(f));
            sock.write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
            // Each poll appends whatever has arrived and tries the parse again; wait_until keeps
            // polling until the parse succeeds or the 5000 limit passes.
            bool got = EventPump::wait_until(
                [&] {
                    QByteArray in = sock.readAll();
                    buffer.insert(buffer.end(), in.begin(), in.end());
                    return parse_binary_reply(buffer, parse, reply);
                },
                5000);
            if (!got) {
                state.SkipWithError("no reply");
                // A missing reply ends this iteration's frames, and the error marks the whole run.
                break;
            }
        }
        sock.close();
    }
    // Items are counted in records, as in BM_DownloadLog, so the two rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
    // Reports how many request frames one download took.
    state.counters["requests"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_BareReplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
