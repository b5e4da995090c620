// "bootloader version|ping|reset|dump|program": the unit's boot loader driven from the command line
// for a site, over the transport options (Ethernet through the network card, or the serial port).
#include <QFileInfo>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "firmware/bootloader_commands.h"
#include "firmware/firmware_package.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/flash_page_ops.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace firmware;

// The link the transport options chose (TCP: the Main page's address and port, set from --tcp).
BootLoaderLink chosen_link(AppContext& ctx) {
    return ctx.state.link.is_tcp() ? tcp_link_of(unit_link_settings(ctx)) : BootLoaderLink{};
}

int version(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("bootloader version", "Puts the unit into its boot loader and prints the boot loader's version.");
    args.with_site().with_transport();
    if (auto r = args.parse(argv, out, err)) return *r;
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        if (!enter_boot_loader(ctx, chosen_link(ctx))) {
            err << "the boot loader does not answer\n";
            return false;
        }
        std::uint32_t v = boot_loader_version(ctx);
        if (v == 0) {
            err << "the boot loader did not report a version\n";
            return false;
        }
        out << version_text(v) << "\n";
        return true;
    });
}

int ping(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("bootloader ping", "Asks whether the boot loader is there (over TCP: the ping result).");
    args.with_site().with_transport();
    if (auto r = args.parse(argv, out, err)) return *r;
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        Bytes reply;
        if (ctx.state.link.is_tcp()) {
            init_flash_page(ctx);
            Button1Click(ctx);
            const QStringList lines = ctx.c("mmoRXtx").lines();
            if (lines.isEmpty()) {
                err << "no reply\n";
                return false;
            }
            out << lines.last().toStdString() << "\n";
            return true;
        }
        if (!serial_is_open(ctx) && !serial_open(ctx)) {
            ctx.op->message(serial_open_failure_message(ctx), kCommErrorTitle, Operator::Icon::Error);
            return false;
        }
        text_exchange(ctx, Bytes{kSoh, 'P', 'I', 'N', 'G', kEot}, 0, reply, 2000);
        out << (reply.empty() ? "no reply" : "PING answered") << "\n";
        return !reply.empty();
    });
}

int reset(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("bootloader reset", "Resets the unit out of its boot loader (Ethernet).");
    args.with_site().with_transport();
    if (auto r = args.parse(argv, out, err)) return *r;
    if (!args.is_set("tcp") && (args.is_set("serial") || args.is_set("modem")))
        return args.bad_usage(err, "the boot loader is reset over --tcp");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        BootLoaderLink link = tcp_link_of(unit_link_settings(ctx));
        ctx.state.link.transport = Transport::Tcp;
        if (!tcp_connect_to(ctx, link.ip, static_cast<std::uint16_t>(link.port), 5000)) return false;
        bool ok = reset_boot_loader(ctx);
        tcp_close(ctx, 10);
        out << (ok ? "reset" : "no reply to the reset") << "\n";
        return ok;
    });
}

int dump(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("bootloader dump", "Dumps memory into a file, as the Flash page's Memory Dump does.");
    args.with_site().with_transport();
    args.option({"address"}, "The first address (default 0x30000).", "A", "0x30000");
    args.option({"length"}, "How many bytes (default 0x10000).", "N", "0x10000");
    args.option({"out"}, "The output file.", "FILE");
    args.option({"interface"}, "app (the unit's running application, the default, as on the Flash page), card (the "
                               "network card), ethernet or serial (the boot loader, which the unit is put into for "
                               "serial).", "KIND");
    if (auto r = args.parse(argv, out, err)) return *r;
    auto address = CliArgs::number(args.value_of("address"));
    auto length = CliArgs::number(args.value_of("length"));
    if (!address || !length || *length == 0 || *length > 0x1000000) return args.bad_usage(err, "bad --address or --length");
    if (!args.is_set("out")) return args.bad_usage(err, "--out FILE is needed");
    MemDumpInterface kind = MemDumpInterface::OndrelApplication;
    const QString k = args.value_of("interface");
    if (k == "app") kind = MemDumpInterface::OndrelApplication;
    else if (k == "card") kind = MemDumpInterface::TorvelApplication;
    else if (k == "ethernet") kind = MemDumpInterface::BootLoaderEthernet;
    else if (k == "serial") kind = MemDumpInterface::BootLoaderSerial;
    else if (!k.isEmpty()) return args.bad_usage(err, "--interface is app, card, ethernet or serial");
    const QString file = QFileInfo(args.value_of("out")).absoluteFilePath();
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        qint64 n = memory_dump_to(ctx, file, kind, static_cast<std::uint32_t>(*address), static_cast<std::uint32_t>(*length));
        out << file.toStdString() << ": " << n << " bytes\n";
        return n == static_cast<qint64>(*length);
    });
}

int program(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("bootloader program", "Programs a binary image at a flash address (then reads it back to verify), or "
                                       "an S-record file over the serial port.");
    args.with_site().with_transport();
    args.option({"address"}, "The flash address of a binary image (0x2000 or above).", "A");
    args.option({"file"}, "The image (.bin) or S-record file (.mot).", "F");
    args.flag({"no-verify"}, "Do not read the programmed flash back.");
    args.option({"boot-loader"}, "S-record files: e0102, v0100 or v0200 (default).", "GEN", "v0200");
    args.flag({"dsp"}, "S-record files: a DSP file.");
    args.flag({"sram"}, "S-record files: an SRAM file.");
    if (auto r = args.parse(argv, out, err)) return *r;
    if (!args.is_set("file")) return args.bad_usage(err, "--file F is needed");
    const QString file = QFileInfo(args.value_of("file")).absoluteFilePath();
    if (!QFileInfo::exists(file)) return args.bad_usage(err, "no file " + file.toStdString());
    const bool srec = file.endsWith(".mot", Qt::CaseInsensitive);
    if (srec) {
        if (args.is_set("tcp") || args.is_set("modem")) return args.bad_usage(err, "S-record files go over --serial");
        const QString gen = args.value_of("boot-loader").toLower();
        const int generation = gen == "e0102" ? 0 : gen == "v0100" ? 1 : gen == "v0200" ? 2 : -1;
        if (generation < 0) return args.bad_usage(err, "--boot-loader is e0102, v0100 or v0200");
        return run_for_site(args, out, err, [&](AppContext& ctx) {
            init_flash_page(ctx);
            FlashProgramRequest request;
            request.options.boot_loader = static_cast<firmware::BootLoaderGeneration>(generation);
            request.options.program_dsp = args.is_set("dsp");
            request.options.program_sram = args.is_set("sram");
            request.verify = !args.is_set("no-verify");
            if (!load_srecord_file(ctx, file, request.options)) return false;
            int result = program_flash(ctx, request);
            if (result == 0) out << "programmed " << file.toStdString() << "\n";
            return result == 0;
        });
    }
    auto address = args.is_set("address") ? CliArgs::number(args.value_of("address")) : std::nullopt;
    if (!address || *address < kFirstFlashAddress || *address > kLastFlashAddress)
        return args.bad_usage(err, "--address A is needed, 0x2000 to 0x1FFFFF");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        BootLoaderLink link = chosen_link(ctx);
        if (!enter_boot_loader(ctx, link)) {
            err << "the boot loader does not answer\n";
            return false;
        }
        ProgramResult r = program_image(ctx, static_cast<std::uint32_t>(*address), link, &ctx.c("barUload"), file,
                                        !args.is_set("no-verify"));
        if (!r.ok) {
            err << r.failure.toStdString() << "\n";
            return false;
        }
        out << "programmed " << file.toStdString() << (args.is_set("no-verify") ? "" : " and verified") << "\n";
        return true;
    });
}

const CliRegistration version_command({"bootloader version", "--app-folder DIR [--site NAME] TRANSPORT", "Print the boot loader's version.", version});
const CliRegistration ping_command({"bootloader ping", "--app-folder DIR [--site NAME] TRANSPORT", "Check that the unit's boot loader answers.", ping});
const CliRegistration reset_command({"bootloader reset", "--app-folder DIR [--site NAME] --tcp HOST:PORT", "Reset the unit out of its boot loader.", reset});
const CliRegistration dump_command({"bootloader dump", "--out FILE [--address A] [--length N] --app-folder DIR [--site NAME] TRANSPORT", "Read the unit's memory through its boot loader into a file.", dump});
const CliRegistration program_command({"bootloader program", "--address A --file F [--no-verify]",
                                       "Program an image or an S-record file through the boot loader.", program});

}  // namespace
}  // namespace ondrel
