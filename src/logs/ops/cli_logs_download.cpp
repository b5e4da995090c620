// "logs download": downloads a site's new event log records into its log file, as "DOWNLOAD" on the
// " Logs " page does; meant for unattended runs (a nightly job). The site's configuration file gives
// the transport unless one is named. Exit status: 0 when records were stored or there was nothing
// new, 1 when the connect or the download failed or was stopped, 2 for bad arguments.
#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "app/ops/cli_registry.h"
#include "link/comm_device.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/cli_transport.h"
#include "link/ops/session.h"
#include "logs/log_file_format.h"
#include "logs/ops/log_ops.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

const char* const kUsage =
    "usage: ondrel-cli logs download [--folder DIR] [--site NAME] [--filter KIND] [--log FILE]\n"
    "                                [--tcp HOST:PORT | --serial N|PATH | --modem PORT --dial NUMBER]\n"
    "  --folder DIR   the program folder holding Configs/ and Logs/ (default: the current folder)\n"
    "  --site NAME    the site (default: the site last selected)\n"
    "  --filter KIND  all, alert-activity, alert-rx-tx, alert-status or system-status (default: all)\n"
    "  --log FILE     append to this file instead of the site's log file\n"
    "  the transport defaults to the one stored in the site's configuration\n";

// Information goes to the standard output, warnings and errors to the error stream; questions are
// answered no and file dialogs cancelled.
class CliOperator : public Operator {
public:
    CliOperator(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    void message(const QString& text, const QString& title, Icon icon) override {
        QString one_line = QString(text).replace('\n', ' ');
        if (icon == Icon::Information) {
            out_ << one_line.toStdString() << "\n";
        } else {
            err_ << title.toStdString() << ": " << one_line.toStdString() << "\n";
            errors = true;
        }
    }
    bool ask_ok_cancel(const QString&, const QString&) override { return false; }
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
    bool errors = false;

private:
    std::ostream& out_;
    std::ostream& err_;
};


std::optional<int> filter_arg(const std::string& s) {
    static const char* const kNames[] = {"all", "alert-activity", "alert-rx-tx", "alert-status", "system-status"};
    for (int i = 0; i < 5; ++i) {
        QString item = QString::fromLatin1(kLogFilterItems[static_cast<std::size_t>(i)].data(),
                                           static_cast<qsizetype>(kLogFilterItems[static_cast<std::size_t>(i)].size()));
        if (s == kNames[i] || QString::fromStdString(s).compare(item, Qt::CaseInsensitive) == 0) return i;
    }
    return std::nullopt;
}


int download(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string folder = ".", site, filter_text, log_file, tcp, serial, modem, dial;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* target = a == "--folder" ? &folder
                              : a == "--site" ? &site
                              : a == "--filter" ? &filter_text
                              : a == "--log" ? &log_file
                              : a == "--tcp" ? &tcp
                              : a == "--serial" ? &serial
                              : a == "--modem" ? &modem
                              : a == "--dial" ? &dial
                                              : nullptr;
        if (!target) {
            err << "ondrel-cli: unexpected argument '" << a << "'\n" << kUsage;
            return 2;
        }
        if (i + 1 >= args.size()) {
            err << "ondrel-cli: '" << a << "' needs a value\n" << kUsage;
            return 2;
        }
        *target = args[++i];
    }
    if ((!tcp.empty()) + (!serial.empty()) + (!modem.empty()) > 1 || modem.empty() != dial.empty()) {
        err << "ondrel-cli: name one transport (--modem with --dial)\n" << kUsage;
        return 2;
    }
    int filter = 0;
    if (!filter_text.empty()) {
        auto f = filter_arg(filter_text);
        if (!f) {
            err << "ondrel-cli: unknown filter '" << filter_text << "'\n" << kUsage;
            return 2;
        }
        filter = *f;
    }
    if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
        err << "ondrel-cli: " << folder << ": no such folder\n";
        return 2;
    }

    auto ctx = std::make_unique<AppContext>();
    CliOperator op(out, err);
    ctx->op = &op;
    QString app_folder = QDir(QString::fromStdString(folder)).absolutePath() + "/";
    ctx->folders.app_folder = app_folder.toStdString();
    ctx->folders.configs_folder = ctx->folders.app_folder + "Configs/";
    ctx->folders.logs_folder = ctx->folders.app_folder + "Logs/";

    // The site: named, or the one the root configuration file remembers.
    if (site.empty()) {
        SiteConfig root;
        if (root.load(ctx->folders.root_config_file())) site = root.main_info.site_name;
        if (site.empty()) site = kDefaultSiteName;
    }
    set_site_files(*ctx, site);
    const bool have_site_file = QFileInfo::exists(QString::fromStdString(ctx->state.site_config_file));
    if (have_site_file && !ctx->cfg().load(ctx->state.site_config_file)) {
        err << "ondrel-cli: " << ctx->state.site_config_file << ": not a configuration file\n";
        return 2;
    }
    if (!have_site_file && tcp.empty() && serial.empty() && modem.empty()) {
        err << "ondrel-cli: no site \"" << site << "\" in " << ctx->folders.configs_folder
            << " and no transport named\n";
        return 2;
    }
    ctx->cfg().config_changed = false;
    if (!log_file.empty()) ctx->state.site_log_file = QFileInfo(QString::fromStdString(log_file)).absoluteFilePath().toStdString();
    // As the application keeps them: a connect refreshes the board information in the site's file,
    // which the application creates at start-up when it is missing.
    QDir().mkpath(QString::fromStdString(ctx->folders.configs_folder));
    if (!have_site_file) {
        ctx->cfg().main_info.site_name = site;
        ctx->cfg().system_settings.set_site_name(site);
        ctx->cfg().save(ctx->state.site_config_file);
    }
    QDir().mkpath(QFileInfo(QString::fromStdString(ctx->state.site_log_file)).absolutePath());

    show_comm_settings(*ctx);
    apply_comm_device(*ctx);
    if (!CliTransport{tcp, serial, modem, dial, 0}.apply(*ctx, err)) return 2;
    // The page as the operator would have it: the download filter chosen.
    bind_logs_page(*ctx);
    ctx->c("radbtn_log_filter").setItemIndex(filter);

    LogDownloadResult r = click_get_log(*ctx);
    close_links(*ctx);
    using Outcome = LogDownloadResult::Outcome;
    switch (r.outcome) {
        case Outcome::Completed:
            out << r.records_written << (r.records_written == 1 ? " record" : " records") << " written to "
                << ctx->state.site_log_file << "\n";
            return op.errors ? 1 : 0;
        case Outcome::NoNewLogs: return 0;
        case Outcome::NotConnected:
            if (!op.errors) {
                QString why = reply_message(*ctx, ctx->state.last_reply_code);
                err << (why.isEmpty() ? ctx->c("main_status_bar").line(0) : why).toStdString() << "\n";
            }
            return 1;
        case Outcome::Failed:
        case Outcome::Aborted: return 1;
    }
    return 1;
}

const CliRegistration download_command(
    {"logs download",
     "[--folder DIR] [--site NAME] [--filter KIND] [--log FILE] [--tcp HOST:PORT | --serial N|PATH | --modem PORT "
     "--dial NUMBER]",
     "Download a site's new event log records into its log file (for unattended runs).", download});

}  // namespace
}  // namespace ondrel
