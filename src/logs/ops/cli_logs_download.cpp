// "logs download": downloads a site's new event log records into its log file, as "DOWNLOAD" on the
// " Logs " page does; meant for unattended runs (a nightly job). The site's configuration file gives
// the transport unless one is named. Exit status: 0 when records were stored or there was nothing
// new, 1 when the connect or the download failed or was stopped, 2 for bad arguments.
#include <QFileInfo>
#include <optional>
#include <ostream>

#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "logs/log_file_format.h"
#include "logs/ops/log_ops.h"

namespace ondrel {
namespace {

const char* const kSummary = "Download a site's new event log records into its log file (for unattended runs).";

std::optional<LogFilterKind> filter_arg(const QString& s) {
    static const char* const kNames[] = {"all", "alert-activity", "alert-rx-tx", "alert-status", "system-status"};
    for (int i = 0; i < 5; ++i) {
        const auto& item = kLogFilterItems[static_cast<std::size_t>(i)];
        if (s == kNames[i] ||
            s.compare(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())), Qt::CaseInsensitive) == 0)
            return static_cast<LogFilterKind>(i);
    }
    return std::nullopt;
}

int download(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("logs download", kSummary);
    args.with_site()
        .with_transport()
        .option({"filter"}, "all, alert-activity, alert-rx-tx, alert-status or system-status.", "KIND", "all")
        .option({"log"}, "Append to this file instead of the site's log file.", "FILE");
    if (auto status = args.parse(a, out, err)) return *status;
    auto filter = filter_arg(args.value_of("filter"));
    if (!filter) return args.bad_usage(err, "unknown filter '" + args.value_of("filter").toStdString() + "'");
    // Taken before the run, which works in the application folder.
    const QString log_file = args.is_set("log") ? QFileInfo(args.value_of("log")).absoluteFilePath() : QString();
    if (args.is_set("log") && QFileInfo(log_file).isDir())
        return args.bad_usage(err, log_file.toStdString() + " is a folder");

    return run_for_site(
        args, out, err,
        [&](AppContext& ctx) {
            if (!log_file.isEmpty()) ctx.state.site_log_file = log_file.toStdString();
            bind_logs_page(ctx);
            const LogDownloadResult r = download_log(ctx, {*filter});
            using Outcome = LogDownloadResult::Outcome;
            if (r.outcome == Outcome::Completed)
                out << r.records_written << (r.records_written == 1 ? " record" : " records") << " written to "
                    << ctx.state.site_log_file << "\n";
            return r.outcome == Outcome::Completed || r.outcome == Outcome::NoNewLogs;
        },
        CliSiteOptions{.needs_unit = false});
}

const CliRegistration download_command({"logs download",
                                        "--app-folder DIR [--site NAME] [--filter KIND] [--log FILE] [TRANSPORT]",
                                        kSummary, download});

}  // namespace
}  // namespace ondrel
