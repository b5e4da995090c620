// Uploading a two-minute audio message (1,919,280 bytes in 727 chunks) to the stand-in unit over the
// loopback, beside a bare replay of the same chunk frames on a plain socket. The upload includes the
// conversion by sox and the 200 ms pause after the end command; BM_ConvertOnly measures
// the conversion alone, so the chunk exchange's own cost is the upload minus both.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "core/ops/app_context.h"
#include "core/ops/event_pump.h"
#include "link/frames.h"
#include "link/ops/session.h"
#include "link/reply_parser.h"
#include "pages/ops/audio_upload.h"
#include "sim_host.h"
#include "sites/ops/site_ops.h"

namespace {

using namespace ondrel;

class YesOperator : public Operator {
public:
    void message(const QString&, const QString&, Icon) override {}
    bool ask_ok_cancel(const QString&, const QString&) override { return true; }
    bool ask_yes_no(const QString&, const QString&) override { return true; }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
};

QCoreApplication& qt() {
    static int argc = 1;
    static char name[] = "audio_upload_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

struct Bench {
    Bench() {
        qt();
        unit = std::make_unique<sim::UnitSimulator>();
        port = unit->listen_tcp(0);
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
        bind_audio_upload(ctx);
        wav = dir.filePath("two_minutes.wav");
        QProcess::execute("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "120", "sine", "440"});
    }

    QTemporaryDir dir;
    YesOperator op;
    AppContext ctx;
    std::unique_ptr<sim::UnitSimulator> unit;
    quint16 port = 0;
    QString wav;
};

Bench& bench() {
    static Bench b;
    return b;
}

void BM_UploadTwoMinutes(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        if (!click_upload_audio(b.ctx, b.wav).done) state.SkipWithError("the upload failed");
    }
    state.SetBytesProcessed(state.iterations() * 727 * kAudioChunkBytes);
}
BENCHMARK(BM_UploadTwoMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ConvertOnly(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        if (!convert_audio(b.ctx, b.wav)) state.SkipWithError("the conversion failed");
    }
}
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The frames one upload sent, rebuilt from what the unit received: the audio commands only, or the
// whole session (with the version query and the log-on before them).
std::vector<Bytes> upload_frames(bool whole_session) {
    Bench& b = bench();
    b.unit->engine().clear_requests();
    click_upload_audio(b.ctx, b.wav);
    std::vector<Bytes> frames;
    for (const auto& r : b.unit->engine().requests())
        if (whole_session || r.code == 0x20021 || r.code == 0x20022)
            frames.push_back(build_binary_frame(r.code, r.payload, r.value, r.scrambled ? 1 : 0));
    return frames;
}

void bare_replay(benchmark::State& state, bool whole_session) {
    Bench& b = bench();
    const std::vector<Bytes> frames = upload_frames(whole_session);
    Bytes buffer, reply;
    for (auto _ : state) {
        QTcpSocket sock;
        sock.connectToHost("127.0.0.1", b.port);
        EventPump::wait_until([&] { return sock.state() == QAbstractSocket::ConnectedState; }, 5000);
        for (const Bytes& f : frames) {
            buffer.clear();
            ReplyParseState parse;
            parse.reset(frame_sequence_word(f));
            sock.write(reinterpret_cast<const char*>(f.data()), static_cast<qint64>(f.size()));
            const bool got = EventPump::wait_until(
                [&] {
                    QByteArray in = sock.readAll();
                    buffer.insert(buffer.end(), in.begin(), in.end());
                    return parse_binary_reply(buffer, parse, reply);
                },
                5000);
            if (!got) {
                state.SkipWithError("no reply");
                break;
            }
        }
        sock.close();
    }
    state.SetBytesProcessed(state.iterations() * 727 * kAudioChunkBytes);
    state.counters["frames"] = static_cast<double>(frames.size());
}

void BM_BareReplay(benchmark::State& state) { bare_replay(state, false); }
BENCHMARK(BM_BareReplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Every frame of the upload's session on a plain socket: the yardstick for the upload minus the
// conversion and the pause.
void BM_BareReplayWholeSession(benchmark::State& state) { bare_replay(state, true); }
BENCHMARK(BM_BareReplayWholeSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same frames through the application's own exchange (send_command on an open link): the part of
// the upload's cost that belongs to the link layer rather than to the upload itself.
void BM_SendCommandReplay(benchmark::State& state) {
    Bench& b = bench();
    const std::vector<Bytes> frames = upload_frames(false);
    Bytes reply;
    for (auto _ : state) {
        click_connect(b.ctx);
        for (const Bytes& f : frames) {
            send_command(b.ctx, f, 0, reply, 0);
            if (b.ctx.state.last_reply_code != 1) {
                state.SkipWithError("refused");
                break;
            }
        }
        click_disconnect(b.ctx);
    }
    state.SetBytesProcessed(state.iterations() * 727 * kAudioChunkBytes);
}
BENCHMARK(BM_SendCommandReplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
