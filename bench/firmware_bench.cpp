// The firmware paths' costs, each beside its yardstick:
//  - checking and loading a large S-record file (over 8 MB of records) vs srec_info on the same file;
//  - programming a 512 KiB image over loopback TCP vs a bare replay of the same requests on a socket;
//  - programming an image over a serial pseudo-terminal paced at 38,400 baud vs its bytes' wire time.
// Run: build/bench/firmware_bench (ratios and wire times are printed as counters).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "core/ops/event_pump.h"
#include "bootloader_handlers.h"
#include "firmware/bootloader_commands.h"
#include "firmware/firmware_image.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/srecord.h"
#include "link/frames.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"
#include "sim_host.h"

namespace ondrel {
namespace {

using namespace firmware;

QTemporaryDir& temp() {
    static QTemporaryDir d;
    return d;
}

// Over 8 MB of S2 records of 32 data bytes.
QString big_srecord_file() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = temp().path() + "/big.mot";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("S00600004844521B\r\n");
    Bytes data(32);
    for (std::uint32_t a = 0x2000; a < 0xFFFFE0 && f.size() < 8'500'000; a += 32) {
        for (std::size_t i = 0; i < 32; ++i) data[i] = static_cast<std::uint8_t>(a + i * 7);
        f.write((format_srecord(2, a, data) + "\r\n").c_str());
    }
    f.write("S804000000FB\r\n");
    return path;
}

void BM_CheckAndLoadSRecordFile(benchmark::State& state) {
    const QString path = big_srecord_file();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        auto lines = split_lines(std::string_view(all.constData(), static_cast<std::size_t>(all.size())));
        SRecordFileCheck c = check_srecord_file(lines, {});
        if (!c.ok) state.SkipWithError(c.why.c_str());
        benchmark::DoNotOptimize(c);
    }
    state.counters["MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_CheckAndLoadSRecordFile)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SrecInfoSameFile(benchmark::State& state) {
    const QString tool = QStandardPaths::findExecutable("srec_info");
    if (tool.isEmpty()) {
        state.SkipWithError("srec_info is not installed (scripts/install-deps.sh)");
        return;
    }
    const QString path = big_srecord_file();
    for (auto _ : state) {
        QProcess p;
        p.start(tool, {path, "-motorola"});
        p.waitForFinished(120000);
        if (p.exitCode() != 0) state.SkipWithError("srec_info failed");
    }
}
BENCHMARK(BM_SrecInfoSameFile)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr std::size_t kTcpImage = 512 * 1024;

QString image_file(std::size_t size) {
    const QString path = temp().path() + "/image" + QString::number(size) + ".bin";
    if (!QFile::exists(path)) {
        Bytes image = make_synthetic_image("Eas+", 0x80010, size);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    }
    return path;
}

void BM_ProgramImageTcp(benchmark::State& state) {
    sim::UnitSimulator unit;
    const quint16 port = unit.listen_tcp(0);
    AppContext ctx;
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    BootLoaderLink link{0x0100007F, port};
    if (!enter_boot_loader(ctx, link)) state.SkipWithError("no boot loader");
    const QString path = image_file(kTcpImage);
    for (auto _ : state) {
        ProgramResult r = program_image(ctx, 0x30000, link, nullptr, path, false);
        if (!r.ok) state.SkipWithError(r.failure.toStdString().c_str());
    }
    close_links(ctx);
}
BENCHMARK(BM_ProgramImageTcp)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same erase, blocks and header as frames on a bare socket, each waiting for its reply.
void BM_BareReplayTcp(benchmark::State& state) {
    sim::UnitSimulator unit;
    sim::boot_loader(unit.engine()).active = true;
    const quint16 port = unit.listen_tcp(0);
    Bytes image = make_synthetic_image("Eas+", 0x80010, kTcpImage);
    std::vector<QByteArray> frames;
    auto add = [&](CommandCode code, const Bytes& payload) {
        Bytes f = build_binary_frame(code, payload, 0, 0);
        frames.emplace_back(reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size()));
    };
    add(btl::kErase, *erase_payload(0x30000, kTcpImage));
    for (const auto& b : image_blocks(0x30000, image.size(), kEthernetBlock))
        add(btl::kProgram, *program_payload(b.address, ByteSpan(image).subspan(b.offset, b.length)));
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, port);
    EventPump::wait_until([&] { return sock.state() == QAbstractSocket::ConnectedState; }, 5000);
    QByteArray got;
    QObject::connect(&sock, &QTcpSocket::readyRead, [&] { got += sock.readAll(); });
    for (auto _ : state) {
        for (const auto& f : frames) {
            got.clear();
            sock.write(f);
            // A reply without payload is its 32-byte header.
            EventPump::wait_until([&] { return got.size() >= 32; }, 30000);
            if (got.size() < 32) state.SkipWithError("no reply");
        }
    }
}
BENCHMARK(BM_BareReplayTcp)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr std::size_t kSerialImage = 8 * 1024;

void BM_ProgramImageSerialPaced38400(benchmark::State& state) {
    sim::UnitSimulator unit;
    sim::SerialOptions so;
    so.paced = true;
    const QString tty = unit.open_serial(so);
    set_serial_port_path(7, tty);
    AppContext ctx;
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    select_transport(ctx, "Direct to COM7");
    if (!enter_boot_loader(ctx, {})) state.SkipWithError("no boot loader");
    const QString path = image_file(kSerialImage);
    for (auto _ : state) {
        ProgramResult r = program_image(ctx, 0x30000, {}, nullptr, path, false);
        if (!r.ok) state.SkipWithError(r.failure.toStdString().c_str());
    }
    // The bytes both ways: the erase and program commands with their ACKs, every record with its
    // ACK, the end record with its ACK; ten bits a byte.
    std::size_t bytes = 0;
    Bytes image = make_synthetic_image("Eas+", 0x80010, kSerialImage);
    for (std::uint32_t a : serial_erase_addresses(0x30000, kSerialImage)) bytes += serial_erase(a)->size() + 1;
    bytes += std::string(kSerialProgram).size() + 1;
    for (const auto& b : image_blocks(0x30000, image.size(), kSerialRecordBytes))
        bytes += program_record(b.address, ByteSpan(image).subspan(b.offset, b.length))->size() + 1;
    bytes += std::string(kSerialEnd).size() + 1;
    state.counters["wire_ms"] = static_cast<double>(bytes) * 10 * 1000 / 38400;
    close_links(ctx);
    set_serial_port_path(7, {});
}
BENCHMARK(BM_ProgramImageSerialPaced38400)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ondrel
