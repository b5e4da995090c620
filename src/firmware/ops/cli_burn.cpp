// "firmware program" and "firmware reboot": the advanced firmware utility from the command line, for a
// site over the transport options.
#include <QFileInfo>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "firmware/ops/burn_firmware.h"

namespace ondrel {
namespace {

QString kind_names() {
    QStringList names;
    for (const auto& k : kBurnKinds) names << k.cli_name;
    return names.join(", ");
}

int program(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("firmware program",
                 "Programs one kind of firmware from the firmware package or from a file, as the Advanced Firmware "
                 "Upgrade panel does: the mainboard kinds through the unit's boot loader (binary images over TCP "
                 "or serial, S-record files over serial), the network card's application by FTP over TCP.");
    args.with_site().with_transport();
    args.positional("KIND", "app (the encoder/decoder application), card (the network card), fips, dsp or boot (the "
                            "boot loader).", "KIND");
    args.positional_count(1, 1);
    args.flag({"from-package"}, "Take the firmware from the firmware package (the application's own, or an "
                                "upgrade file in the application folder).");
    args.option({"file"}, "Take the firmware from this file (.bin; .mot S-records over --serial).", "FILE");
    args.flag({"no-verify"}, "Do not read a programmed binary image back from the flash.");
    args.option({"boot-loader"}, "S-record files: e0102, v0100 or v0200 (default).", "GEN", "v0200");
    args.option({"ftp-port"}, "The network card's FTP port (default 21).", "PORT", "21");
    if (auto r = args.parse(argv, out, err)) return *r;
    const auto kind = burn_kind_of(QString::fromStdString(args.positional(0)));
    if (!kind) return args.bad_usage(err, "KIND is one of " + kind_names().toStdString());
    if (args.is_set("from-package") == args.is_set("file"))
        return args.bad_usage(err, "give either --from-package or --file FILE");
    if (args.is_set("modem")) return args.bad_usage(err, "firmware is not programmed over a modem");
    QString file;
    if (args.is_set("file")) {
        file = QFileInfo(args.value_of("file")).absoluteFilePath();
        if (!QFileInfo(file).isFile()) return args.bad_usage(err, "no file " + file.toStdString());
        const bool srecord = QFileInfo(file).suffix().toUpper().contains("MOT");
        if (srecord && *kind == kNetworkCardKind) return args.bad_usage(err, "the network card takes a binary file");
        if (srecord && args.is_set("tcp")) return args.bad_usage(err, "S-record files go over --serial");
    }
    if (*kind == kNetworkCardKind && (args.is_set("serial")))
        return args.bad_usage(err, "the network card is programmed over --tcp");
    const QString gen = args.value_of("boot-loader").toLower();
    const int generation = gen == "e0102" ? 0 : gen == "v0100" ? 1 : gen == "v0200" ? 2 : -1;
    if (generation < 0) return args.bad_usage(err, "--boot-loader is e0102, v0100 or v0200");
    const auto ftp_port = CliArgs::number(args.value_of("ftp-port"));
    if (!ftp_port || *ftp_port < 1 || *ftp_port > 65535) return args.bad_usage(err, "--ftp-port is 1 to 65535");
    card_ftp().port = static_cast<int>(*ftp_port);
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        BurnRequest request;
        request.kind = *kind;
        request.from_package = args.is_set("from-package");
        request.file = file;
        request.verify = !args.is_set("no-verify");
        request.boot_loader = static_cast<firmware::BootLoaderGeneration>(generation);
        if (!program_firmware(ctx, request)) return false;
        out << "programmed " << kBurnKinds[static_cast<std::size_t>(*kind)].name << " firmware from "
            << (file.isEmpty() ? std::string("the package") : file.toStdString()) << "\n";
        return true;
    });
}

int reboot(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("firmware reboot", "Reboots the unit, running or in its boot loader: the unit's reset, and over TCP "
                                    "the boot loader's reset, over serial the reset as text.");
    args.with_site().with_transport();
    if (auto r = args.parse(argv, out, err)) return *r;
    if (args.is_set("modem")) return args.bad_usage(err, "the unit is not rebooted over a modem");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        if (!reboot_hardware(ctx)) return false;
        out << "reset\n";
        return true;
    });
}

const CliRegistration program_command({"firmware program", "KIND (--from-package | --file FILE) --app-folder DIR [--site NAME] TRANSPORT [--no-verify]",
                                       "Program one kind of firmware (app, card, fips, dsp, boot) into the unit.", program});
const CliRegistration reboot_command({"firmware reboot", "--app-folder DIR [--site NAME] TRANSPORT", "Reboot the unit's hardware.", reboot});

}  // namespace
}  // namespace ondrel
