// "firmware upgrade": the guided upgrade without windows, through the same pages the operator walks:
// progress on the error stream, the information box on the output stream.
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "config/ip_text.h"
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"

namespace ondrel {
namespace {

using namespace firmware;

// --select names, by FirmwareKind.
constexpr std::array<const char*, kFirmwareKinds> kSelectNames = {"boot", "dsp", "app", "fips", "card"};

std::optional<std::array<bool, kFirmwareKinds>> parse_select(const QString& text) {
    std::array<bool, kFirmwareKinds> chosen{};
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toLower();
        auto it = std::find_if(kSelectNames.begin(), kSelectNames.end(), [&](const char* n) { return name == n; });
        if (it == kSelectNames.end()) return std::nullopt;
        chosen[static_cast<std::size_t>(it - kSelectNames.begin())] = true;
    }
    return chosen;
}

// Progress of both bars, a line whenever the total moves or the file bar passes another tenth.
void report_progress(AppContext& ctx, std::ostream& err) {
    Component& total = ctx.c("pbarUpgradeProgress");
    Component& file = ctx.c("pbarFileUpload");
    // The pair is held by a shared_ptr because the lambda is copied into two connections, and both
    // copies must compare against the same last-printed pair. (-1, -1) differs from any
    // non-negative position, so the first change prints.
    auto last = std::make_shared<std::pair<int, int>>(-1, -1);
    auto print = [&ctx, &total, &file, &err, last] {
        // The file bar in tenths, from 0 to 10: position 350 of max 1000 gives 3. A zero max gives
        // 0 instead of dividing by zero.
        const int tenth = file.max() > 0 ? file.position() * 10 / file.max() : 0;
        if (total.position() == last->first && tenth == last->second) return;
        *last = {total.position(), tenth};
        err << "progress " << total.position() << "/" << total.max() << "  "
            << ctx.c("lblFileProgress").caption().toStdString() << " " << file.position() << "/" << file.max() << "\n";
    };
    // Each connection uses its own component as context, so it ends with that component. The
    // lambda holds ctx, both components and err by reference, so they must stay alive while the
    // bars can change.
    QObject::connect(&total, &Component::changed, &total, print);
    QObject::connect(&file, &Component::changed, &file, print);
}

// "ondrel-cli firmware reboot" for the same folder, site and transport.
std::string reboot_command_line(const CliArgs& args) {
    // Only the options the operator actually set are copied, in this order, so the reboot reaches
    // the same unit the same way.
    std::string line = "ondrel-cli firmware reboot";
    for (const char* option : {"app-folder", "site", "tcp", "serial"})
        if (args.is_set(option)) {
            std::string value = args.value_of(option).toStdString();
            // A value with a space, tab or quote is wrapped in single quotes, so "/my units"
            // becomes '/my units'.
            if (value.find_first_of(" \t'\"") != std::string::npos) value = "'" + value + "'";
            line += std::string(" --") + option + " " + value;
        }
    return line;
}

// All option checks happen before run_for_site, so a usage error never touches the unit. The
// callback reports success as a bool, and run_for_site turns that into the exit status returned at
// the end.
int upgrade(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("firmware upgrade",
                 "The guided firmware upgrade: reads the unit's versions, chooses the files the package has newer "
                 "(or those of --select), keeps the unit's configuration and log, programs the network card over "
                 "FTP and the mainboard files through the boot loader, resets the unit and checks the versions it "
                 "then reports.");
    args.with_site().with_transport();
    args.option({"select"}, "Program exactly these kinds: boot, dsp, app, fips, card (comma-separated).", "KINDS");
    args.option({"package"}, "The firmware package (default: the upgrade files of the application folder, else "
                             "the application's own).", "FILE");
    args.flag({"no-backup"}, "Do not retrieve the configuration and download the log first.");
    args.option({"card-address"}, "The network card's IP address when the unit is reached over --serial "
                                  "(default: the site's).", "HOST");
    args.option({"ftp-port"}, "The network card's FTP port (default 21).", "PORT");
    // parse hands back an exit status when it has already answered, such as for help or a parse
    // error; otherwise the command goes on.
    if (auto r = args.parse(argv, out, err)) return *r;
    std::optional<std::array<bool, kFirmwareKinds>> chosen;
    if (args.is_set("select")) {
        chosen = parse_select(args.value_of("select"));
        if (!chosen) return args.bad_usage(err, "--select takes boot, dsp, app, fips and card");
    }
    QString package;
    if (args.is_set("package")) {
        package = QFileInfo(args.value_of("package")).absoluteFilePath();
        if (!QFileInfo(package).isFile()) return args.bad_usage(err, "no file " + package.toStdString());
    }
    if (args.is_set("ftp-port")) {
        bool ok = false;
        const int port = args.value_of("ftp-port").toInt(&ok);
        if (!ok || port < 1 || port > 65535) return args.bad_usage(err, "--ftp-port is 1 to 65535");
        // The port is written into the shared card FTP settings before the run, so the card's FTP
        // transfer during the upgrade uses it.
        card_ftp().port = port;
    }
    // The address is only checked here; the text itself is passed on unchanged when the links are
    // filled in.
    if (args.is_set("card-address") && !ip_from_text(args.value_of("card-address").toStdString()))
        return args.bad_usage(err, "--card-address is a dotted IPv4 address");
    // The transport options include a modem, but the upgrade refuses it before connecting.
    if (args.is_set("modem")) return args.bad_usage(err, "the firmware cannot be upgraded over a modem");
    // Set inside the callback and read after run_for_site returns, to decide whether to print the
    // reboot hint.
    bool left_in_boot_loader = false;
    const int status = run_for_site(args, out, err, [&](AppContext& ctx) {
        UpgradeState& up = upgrade_state(ctx);
        up.package_file = package;
        up.backup = args.is_set("no-backup") ? UpgradeBackup::Never : UpgradeBackup::Always;
        start_upgrade(ctx);
        // If start_upgrade did not bring up the upgrade panel, there is nothing to walk through,
        // and the run fails without closing anything.
        if (!ctx.c("pnlUpgradeFirmware").visible()) return false;
        ClickContinueUpgrade(ctx);  // the link page, filled from the site's link
        // The links are taken as the page shows them, and only the card address is overridden from
        // the command line.
        UpgradeLinkRequest links = shown_upgrade_links(ctx);
        if (args.is_set("card-address")) links.card_address = args.value_of("card-address");
        if (!check_upgrade_links(ctx, links)) {
            close_upgrade(ctx);
            return false;
        }
        // Every chosen kind is checked against the package before anything is selected. The first
        // missing one ends the run with the upgrade closed.
        if (chosen) {
            const std::array<bool, kFirmwareKinds> available = upgrade_kinds_available(ctx);
            for (std::size_t k = 0; k < kFirmwareKinds; ++k) {
                if ((*chosen)[k] && !available[k]) {
                    err << "the package holds no " << kSelectNames[k] << " file\n";
                    close_upgrade(ctx);
                    return false;
                }
            }
            choose_upgrade_files(ctx, *chosen);
        }
        // Progress is hooked up before the flash run starts, because ClickStartFlashUpgrade
        // carries out the whole programming.
        report_progress(ctx, err);
        const UpgradeRunResult r = ClickStartFlashUpgrade(ctx);
        // The information box is copied to the output stream before close_upgrade, while its lines
        // are still there.
        for (const QString& line : ctx.c("mmoUpgradeInfo").lines()) out << line.toStdString() << "\n";
        close_upgrade(ctx);
        left_in_boot_loader = r.left_in_boot_loader;
        // A run counts as done only if it both started and completed.
        return r.ran && r.completed;
    });
    // The last word of a failed run: a unit left in its boot loader answers nothing else until it is
    // restarted.
    if (status != kExitDone && left_in_boot_loader)
        err << "The unit may still be in its boot loader and answers no other command until it is restarted: run "
            << reboot_command_line(args) << ", then run the upgrade again.\n";
    return status;
}

// Registers the command under "firmware upgrade" with its usage line, summary and entry point
// upgrade.
const CliRegistration upgrade_command({"firmware upgrade", "--app-folder DIR --site NAME (--tcp HOST:PORT | --serial N|PATH) [--select KINDS] [--package FILE] [--no-backup] --yes",
                                       "Upgrade the unit's firmware from a package, the guided way (backup, order, reset, version check).", upgrade});

}  // namespace
}  // namespace ondrel
