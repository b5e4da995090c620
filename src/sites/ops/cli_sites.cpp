// "site demo": a fresh application folder whose current site reaches a unit over TCP, so a newcomer
// can connect to the simulated unit at once.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "config/ip_text.h"
#include "link/ops/cli_transport.h"
#include "config/site_config.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

// The name serves as the site name and as the file name of the site's own file in Configs.
constexpr const char* kDemoSiteName = "Demo Unit";

const char* const kSummary = "Prepare a fresh application folder whose site reaches a unit over TCP.";

// Builds the demo configuration from scratch and writes it twice: as the site's file in Configs
// and as the root file in the application folder, whose presence means the folder already has its
// sites.
int demo_site(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("site demo", kSummary);
    args.option({"app-folder", "folder"}, "The application folder to prepare (created when missing).", "DIR")
        .option({"tcp"}, "Where the unit listens (default 127.0.0.1:59911).", "HOST:PORT", "127.0.0.1:59911")
        .option({"password"}, "The unit's password, remembered by the site.", "TEXT");
    if (auto status = args.parse(a, out, err)) return *status;
    // Unlike the other site commands, this one insists on an explicit folder, because it creates
    // one.
    if (!args.is_set("app-folder") || args.value_of("app-folder").isEmpty())
        return args.bad_usage(err, "--app-folder DIR is needed");
    // The address is checked before anything is created, so a bad --tcp leaves the disk untouched.
    auto address = parse_tcp_address(args.value_of("tcp").toStdString());
    if (!address)
        return args.bad_usage(err, "--tcp wants HOST:PORT, HOST a dotted IPv4 address and PORT a decimal number "
                                   "1..65535");
    const QString given = args.value_of("app-folder");
    // The trailing slash is needed because every path below is built by plain concatenation.
    const QString app = QDir(given).absolutePath() + "/";
    // A missing folder is fine, since mkpath creates it; only an existing non-folder is refused.
    if (QFileInfo::exists(given) && !QFileInfo(given).isDir()) return args.bad_usage(err, given.toStdString() + " is not a folder");
    std::string root = app.toStdString() + kDefaultSiteName + ".cfg";
    // An existing root file means the folder is already set up, so the command succeeds without
    // changing anything and can be run again.
    if (file_exists(root)) {
        out << "the application folder already has its sites; nothing changed\n";
        return kExitDone;
    }
    // Configs and Logs are created first; mkpath also succeeds when they already exist.
    if (!QDir().mkpath(app + "Configs") || !QDir().mkpath(app + "Logs"))
        return args.failed(err, "cannot create the folders in " + given.toStdString());
    auto lock = cli_lock_app_folder(args, app, err);
    if (!lock) return kExitFailed;
    auto cfg = std::make_unique<SiteConfig>();
    cfg->main_info.site_name = kDemoSiteName;
    // The name is set in both the main info and the system settings, as the import code does, so
    // the two agree.
    cfg->system_settings.set_site_name(kDemoSiteName);
    cfg->main_info.comm_device = "Ethernet TCP Port";
    cfg->main_info.ip_address = address->ip;
    cfg->main_info.tcp_port = address->port;
    if (args.is_set("password")) {
        // A password is stored only when one is given, and the remember-password option bit is set
        // with it.
        cfg->main_info.options |= MainInfoBlock::kOptionRememberPassword;
        cfg->main_info.password = args.value_of("password").toStdString();
    }
    std::string site = app.toStdString() + "Configs/" + kDemoSiteName + ".cfg";
    // The site file is saved before the root file. If either save fails the command fails, and a
    // site file that was already written stays on disk.
    if (!cfg->save(site) || !cfg->save(root))
        return args.failed(err, "cannot write the site files in " + given.toStdString());
    out << "demo site \"" << kDemoSiteName << "\" reaches " << address->host << ":" << address->port << "\n";
    return kExitDone;
}

const CliRegistration demo_command({"site demo", "--app-folder DIR [--tcp HOST:PORT] [--password TEXT]", kSummary,
                                    demo_site});

}  // namespace
}  // namespace ondrel
