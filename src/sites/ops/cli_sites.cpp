// "site demo": a fresh application folder whose current site reaches a unit over TCP, so a newcomer
// can connect to the simulated unit at once.
#include <QDir>
#include <QString>
#include <memory>
#include <ostream>

#include "app/ops/cli_registry.h"
#include "config/ip_text.h"
#include "config/site_config.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

constexpr const char* kDemoSiteName = "Demo Unit";

int demo_site(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string folder, host = "127.0.0.1", password;
    long port = 59911;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--app-folder" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--tcp" && i + 1 < args.size()) {
            std::string v = args[++i];
            auto colon = v.rfind(':');
            host = v.substr(0, colon);
            port = colon == std::string::npos ? 0 : std::strtol(v.c_str() + colon + 1, nullptr, 10);
        } else if (args[i] == "--password" && i + 1 < args.size()) {
            password = args[++i];
        } else {
            err << "usage: ondrel-cli site demo --app-folder DIR [--tcp HOST:PORT] [--password TEXT]\n";
            return 2;
        }
    }
    auto ip = ip_from_text(host);
    if (folder.empty() || !ip || port < 1 || port > 65535) {
        err << "usage: ondrel-cli site demo --app-folder DIR [--tcp HOST:PORT]  (HOST as a dotted address)\n";
        return 2;
    }
    QString app = QDir(QString::fromStdString(folder)).absolutePath() + "/";
    std::string root = app.toStdString() + kDefaultSiteName + ".cfg";
    if (file_exists(root)) {
        out << "the application folder already has its sites; nothing changed\n";
        return 0;
    }
    if (!QDir().mkpath(app + "Configs") || !QDir().mkpath(app + "Logs")) {
        err << "ondrel-cli: cannot create the folders in " << folder << "\n";
        return 1;
    }
    auto cfg = std::make_unique<SiteConfig>();
    cfg->main_info.site_name = kDemoSiteName;
    cfg->system_settings.set_site_name(kDemoSiteName);
    cfg->main_info.comm_device = "Ethernet TCP Port";
    cfg->main_info.ip_address = *ip;
    cfg->main_info.tcp_port = static_cast<std::uint16_t>(port);
    if (!password.empty()) {
        cfg->main_info.options |= MainInfoBlock::kOptionRememberPassword;
        cfg->main_info.password = password;
    }
    std::string site = app.toStdString() + "Configs/" + kDemoSiteName + ".cfg";
    if (!cfg->save(site) || !cfg->save(root)) {
        err << "ondrel-cli: cannot write the site files in " << folder << "\n";
        return 1;
    }
    out << "demo site \"" << kDemoSiteName << "\" reaches " << host << ":" << port << "\n";
    return 0;
}

const CliRegistration demo_command({"site demo", "--app-folder DIR [--tcp HOST:PORT] [--password TEXT]",
                                    "Prepare a fresh application folder whose site reaches a unit over TCP.",
                                    demo_site});

}  // namespace
}  // namespace ondrel
