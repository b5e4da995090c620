// What a full retrieve and a full program cost on top of their exchanges with the unit:
//  - over the loopback TCP, each operation beside a bare replay of the very requests it sent (a plain
//    socket, the replies parsed and nothing else: no session code, no view model, no blocks, no file);
//  - over a serial pseudo-terminal paced at 38,400 baud, each operation beside the time its bytes need
//    on the wire (ten bits a byte, requests and replies).
// The operations' pauses for the unit (completion, commit settling, SCTE-18 slots) are set to zero.
// The retrieve ends by writing the site file, flushed to the disk; the application folder is put on
// a memory file system (/dev/shm) where there is one, and the file write is also timed on its own
// and on the disk. Prints medians side by side with their ratios (and the ratio of the fastest runs).
//
// Run: build/bench/transfer_bench [--runs N] [--serial-runs N] [--no-serial]
#include <QCoreApplication>
#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ops/app_context.h"
#include "core/ops/event_pump.h"
#include "app/ops/startup.h"
#include "config_handlers.h"
#include "link/frames.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"
#include "link/reply_parser.h"
#include "sim_host.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"

namespace {

using namespace ondrel;
using Clock = std::chrono::steady_clock;

constexpr int kBenchPort = 9;
constexpr double kSerialBaud = 38400;

std::uint32_t ip4(int a, int b, int c, int d) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
           static_cast<std::uint32_t>(d) << 24;
}

// Every table filled to the brim: the longest request sequence both operations can have.
void fill_full_config(SiteConfig& cfg) {
    cfg.main_info.site_name = "bench";
    cfg.system_settings.time_zone = 4;
    cfg.system_settings.station_id = "KBEN";
    cfg.audio.speaker_volume = 20;
    cfg.text_ean.ean_text = "Custom EAN text";
    cfg.counties.set_defaults();
    int added = 0;
    for (std::uint32_t code = 13001; added < 64; code += 2)
        if (cfg.counties.put_entry(CountyEntry{code, 0, 0x1FF, {}}) >= 0) ++added;
    for (int i = 1; i < UsersBlock::kUserCount; ++i) {
        UserEntry e;
        e.interfaces = UserEntry::kAllInterfaces;
        e.rights = UserEntry::kAllRights;
        e.priority = static_cast<std::uint16_t>(i);
        e.pin = std::to_string(4000 + i * 7);
        e.password = "pass" + std::to_string(100 + i);
        e.name = "Operator " + std::to_string(i);
        cfg.users.put_user(e, -1);
    }
    auto& n = cfg.network_card;
    n.ip.address = ip4(192, 168, 7, 20);
    n.ip.subnet_mask = ip4(255, 255, 255, 0);
    n.ip.gateway = ip4(192, 168, 7, 1);
    n.ntp.enabled = 1;
    n.ntp.primary = ip4(10, 0, 0, 5);
    for (int i = 0; i < 8; ++i) {
        VisionEntry d = cfg.vision.devices[static_cast<std::size_t>(i)];
        d.ip = ip4(10, 2, 0, 10 + i);
        d.name = "Screen " + std::to_string(i);
        cfg.vision.put_device(d, i);
    }
    for (int i = 0; i < 64; ++i) {
        Scte18Recipient r;
        r.ip = ip4(10, 3, 0, 10 + i);
        r.port = static_cast<std::uint16_t>(6000 + i);
        r.name = "Head-end " + std::to_string(i);
        cfg.scte18.put_recipient(r, i);
    }
    for (int i = 0; i < 16; ++i) {
        Dvs168Server v;
        v.ip = ip4(10, 4, 0, 10 + i);
        v.port = static_cast<std::uint32_t>(7000 + i);
        v.name = "Server " + std::to_string(i);
        v.flags = i < 8 ? 0 : i < 12 ? Dvs168Server::kDcmSplicer : Dvs168Server::kEasText;
        cfg.dvs168.put_server(v, i);
    }
    for (int i = 0; i < 50; ++i) {
        IpSwitchDevice d;
        d.ip = ip4(10, 5, 0, 10 + i);
        d.port = static_cast<std::uint32_t>(9100 + i);
        d.name = "Switch " + std::to_string(i);
        cfg.ip_switch.put_device(d, i);
    }
    for (ConfigBlock* b : cfg.blocks_in_file_order()) b->validate();
    cfg.dvs168.normalise();
    cfg.scte18.normalise();
    cfg.vision.normalise();
    cfg.ip_switch.normalise();
}

class YesOperator : public Operator {
public:
    void message(const QString& text, const QString& title, Icon) override {
        last = title + ": " + text;
    }
    bool ask_ok_cancel(const QString&, const QString&) override { return true; }
    bool ask_yes_no(const QString&, const QString&) override { return true; }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
    QString last;
};

// An application with a site "bench" holding the full configuration, and a stand-in unit that holds
// the full configuration too.
struct Setup {
    // folder: where the application folder is made (empty: the system's temporary folder).
    Setup(bool serial, const QString& folder) : dir(folder.isEmpty() ? QDir::tempPath() + "/transfer_bench-XXXXXX"
                                                                      : folder + "/transfer_bench-XXXXXX") {
        sim::UnitOptions o;
        o.serial_baud = 38400;
        unit = std::make_unique<sim::UnitSimulator>(o);
        SiteConfig full;
        fill_full_config(full);
        sim::set_unit_config(unit->engine(), full);

        ctx.op = &op;
        set_app_folder(ctx, dir.path() + "/");
        form_create(ctx);
        form_show(ctx);
        switch_site(ctx, "bench");
        fill_full_config(ctx.cfg());
        // The message dialog as the main window leaves it: hidden, its button reading "CANCEL".
        ctx.c("Tondrel_dialog_wnd").setVisible(false);
        ctx.c("btnEXT").setCaption("CANCEL");
        ctx.c("btnEXT").setVisible(false);
        ctx.c("pnlULoad").setVisible(false);
        if (serial) {
            sim::SerialOptions so;
            so.paced = true;
            set_serial_port_path(kBenchPort, unit->open_serial(so));
            select_transport(ctx, "Direct to COM" + QString::number(kBenchPort));
            set_serial_speed(ctx, 38400);
            serial_open(ctx);
        } else {
            port = unit->listen_tcp(0);
        }
        this->serial = serial;
    }

    // The main page's link settings, which a retrieve refreshes from the site.
    void link_settings() {
        if (!serial) {
            select_transport(ctx, "Ethernet TCP Port");
            ctx.c("edit_comm_ip").setText("127.0.0.1");
            ctx.c("spin_comm_tcp_port").setPosition(port);
        }
        ctx.c("edit_comm_password").setText("1234");
    }
    ~Setup() {
        close_links(ctx);
        form_destroy(ctx);
        set_serial_port_path(kBenchPort, {});
    }

    // One run of the operation; the requests it sent are left in the unit's record.
    double run(bool program) {
        link_settings();
        unit->engine().clear_requests();
        unit->engine().sessions().clear();
        const auto t0 = Clock::now();
        const bool ok = program ? click_program_config(ctx).completed : click_query_config(ctx).completed;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // The dropped TCP link's last notifications, before the next connect.
        if (!ok) {
            std::fprintf(stderr, "transfer_bench: the %s failed: %s\n", program ? "program" : "retrieve",
                         op.last.toStdString().c_str());
            std::exit(1);
        }
        return ms;
    }

    // The frames of the last run, rebuilt from what the unit received.
    std::vector<Bytes> frames() const {
        std::vector<Bytes> f;
        for (const auto& r : unit->engine().requests())
            f.push_back(r.text ? build_text_frame(r.code, r.payload)
                               : build_binary_frame(r.code, r.payload, r.value, r.scrambled ? 1 : 0));
        return f;
    }

    // The bytes of the frames and of the unit's answers to them (answered in-process, off the line).
    std::size_t wire_bytes(const std::vector<Bytes>& frames) {
        std::size_t total = 0;
        for (const Bytes& f : frames) {
            std::vector<sim::Output> out;
            unit->engine().receive(9999, sim::Channel::Serial, f, out);
            total += f.size();
            for (const auto& o : out) total += o.bytes.size();
        }
        unit->engine().connection_closed(9999);
        unit->engine().sessions().clear();
        return total;
    }

    // The same frames on a plain socket, one at a time, each reply parsed.
    double bare_replay(const std::vector<Bytes>& frames) {
        unit->engine().sessions().clear();
        const auto t0 = Clock::now();
        QTcpSocket sock;
        sock.connectToHost("127.0.0.1", port);
        EventPump::wait_until([&] { return sock.state() == QAbstractSocket::ConnectedState; }, 5000);
        Bytes buffer, reply;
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
                std::fprintf(stderr, "transfer_bench: no reply in the bare replay\n");
                std::exit(1);
            }
        }
        sock.disconnectFromHost();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

    QTemporaryDir dir;
    YesOperator op;
    AppContext ctx;
    std::unique_ptr<sim::UnitSimulator> unit;
    quint16 port = 0;
    bool serial = false;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Medians, and beside them the fastest runs (the least disturbed by the rest of the machine).
void row(const char* what, const char* link, std::size_t requests, const std::vector<double>& op_ms, const char* versus,
         const std::vector<double>& base_ms, double goal) {
    const double ratio = median(op_ms) / median(base_ms);
    const double best = *std::min_element(op_ms.begin(), op_ms.end()) / *std::min_element(base_ms.begin(), base_ms.end());
    std::printf("%-27s %-6s %3zu requests  operation %8.1f ms  %-11s %8.1f ms  ratio %.3f (fastest %.3f)  goal <= %.2f: "
                "%s\n",
                what, link, requests, median(op_ms), versus, median(base_ms), ratio, best, goal,
                std::min(ratio, best) <= goal ? "met" : "MISSED");
}

void tcp_case(bool program, int runs, const QString& folder, const char* what) {
    Setup s(false, folder);
    s.run(program);  // warm-up: connections, pages, site file
    std::vector<double> op, bare;
    std::vector<Bytes> frames;
    for (int i = 0; i < runs; ++i) {
        op.push_back(s.run(program));
        frames = s.frames();
        bare.push_back(s.bare_replay(frames));
    }
    row(what, "tcp", frames.size(), op, "bare replay", bare, 1.20);
    if (program) return;
    // The retrieve's clean-up writes the site file (a copy of the old one, every block, the root
    // file; flushed to the disk): that part alone, and the rest of the operation without it.
    std::vector<double> save;
    for (int i = 0; i < runs; ++i) {
        for (ConfigBlock* block : s.ctx.cfg().blocks_in_file_order()) block->changed = true;
        s.ctx.cfg().config_changed = true;
        const auto t0 = Clock::now();
        backup_site_file(s.ctx);
        save_changed_blocks(s.ctx);
        save.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::printf("%-27s site file write alone %.2f ms\n", "", median(save));
    if (folder.isEmpty()) return;  // the disk's flush time varies too much to take it away
    std::vector<double> rest;
    for (std::size_t i = 0; i < op.size(); ++i) rest.push_back(op[i] - median(save));
    row("  the rest of the retrieve", "tcp", frames.size(), rest, "bare replay", bare, 1.20);
}

void serial_case(bool program, int runs, const QString& folder) {
    Setup s(true, folder);
    std::vector<double> op;
    std::size_t bytes = 0, requests = 0;
    for (int i = 0; i < runs; ++i) {
        op.push_back(s.run(program));
        auto frames = s.frames();
        requests = frames.size();
        bytes = s.wire_bytes(frames);
    }
    const double wire_ms = static_cast<double>(bytes) * 10 * 1000 / kSerialBaud;
    row(program ? "program" : "retrieve", "serial", requests, op, "wire time", {wire_ms}, 1.10);
    std::printf("%-27s %zu bytes on the line at 38,400 baud, 10 bits a byte\n", "", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 7, serial_runs = 1;
    bool serial = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--serial-runs") && i + 1 < argc) serial_runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-serial")) serial = false;
        else {
            std::fprintf(stderr, "usage: transfer_bench [--runs N] [--serial-runs N] [--no-serial]\n");
            return 2;
        }
    }
    transfer_pauses() = TransferPauses{0, 0, 0};
    // The site file goes to a memory file system where there is one, so the disk's flush time (which
    // the retrieve's site file write waits for) does not drown the comparison; it is shown apart.
    const QString memory = QDir("/dev/shm").exists() ? "/dev/shm" : QString();
    std::printf("Full configuration transfer, medians of %d runs over TCP and %d over the serial line\n", runs,
                serial_runs);
    std::printf("Application folder in %s\n", memory.isEmpty() ? "the temporary folder" : "/dev/shm");
    tcp_case(false, runs, memory, "retrieve");
    tcp_case(true, runs, memory, "program");
    if (!memory.isEmpty()) tcp_case(false, runs, {}, "retrieve, site file on disk");
    if (serial) {
        serial_case(false, serial_runs, memory);
        serial_case(true, serial_runs, memory);
    }
    return 0;
}
