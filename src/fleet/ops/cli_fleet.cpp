// "fleet status", "fleet set-time" and "fleet backup": every site of the application folder (or those
// of --sites) at once, for a nightly job. The folder is held once for the whole run. TCP sites are
// asked for their versions and clock concurrently (--jobs at a time), then set or backed up --jobs at a
// time; serial and modem sites are listed and not contacted. Exit status: 0 when every site was handled, 1 when any failed (each is
// listed), 2 for bad usage.
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "fleet/fleet_report.h"
#include "fleet/ops/fleet_run.h"
#include "fleet/ops/fleet_sites.h"

namespace ondrel {
namespace {

// Upper bound of --jobs, checked together with the lower bound of 1 before the request is built.
constexpr int kMaxJobs = 1024;

// Labs and the command-line tests shorten the reply time-out for a whole program.
FleetQueryLimits query_limits() {
    FleetQueryLimits limits;
    bool ok = false;
    const int reply = qEnvironmentVariableIntValue("ONDREL_FLEET_REPLY_MS", &ok);
    // The variable can only shorten the reply time-out: a non-number, zero or a negative value is
    // ignored, and a value above the default leaves the default.
    if (ok && reply > 0) limits.reply_ms = std::min(limits.reply_ms, reply);
    return limits;
}

const char* const kStatusSummary =
    "Show every site's unit: reachable or not, versions, clock offset, last retrieve and log download.";
const char* const kSetTimeSummary = "Set the clock of every unit whose clock is off by more than --max-offset seconds.";
const char* const kBackupSummary = "Retrieve every TCP site's configuration and download its new log records.";
const char* const kUsage = "--app-folder DIR [--sites NAME,...] [--jobs N] [--format text|csv|json]";

// Parses and checks the options, loads the chosen sites, holds the folder, runs the request,
// writes the report to out and lists each failed site on err; returns the exit status.
int run_fleet(FleetAction action, const char* command, const char* summary, const std::vector<std::string>& a,
              std::ostream& out, std::ostream& err) {
    CliArgs args(command, summary);
    args.option({"app-folder", "folder"}, "The application folder holding Configs/ and Logs/.", "DIR")
        .option({"sites"}, "Only these sites (names separated by commas; default: every site).", "NAME,...")
        .option({"jobs"}, "Units contacted at once, 1 to 1024 (clocks set or units backed up: at most 64 at once).", "N", "8")
        .option({"format"}, "The report's form: text, csv or json.", "FORMAT", "text");
    // --max-offset exists only for set-time; its default is 5 seconds.
    if (action == FleetAction::SetTime)
        args.option({"max-offset"}, "Set clocks off by more than this many seconds.", "S", "5");
    // A status from parsing ends the command with that status.
    if (auto status = args.parse(a, out, err)) return *status;

    FleetRequest request;
    request.action = action;
    const auto jobs = CliArgs::number(args.value_of("jobs"));
    if (!jobs || *jobs < 1 || *jobs > kMaxJobs) return args.bad_usage(err, "--jobs takes a number from 1 to 1024");
    // The range check above makes the cast exact.
    request.jobs = static_cast<int>(*jobs);
    if (action == FleetAction::SetTime) {
        const auto limit = CliArgs::number(args.value_of("max-offset"));
        // The limit is capped at 366 days of seconds (31,622,400), which keeps the cast to int in
        // range.
        if (!limit || *limit > 86400 * 366) return args.bad_usage(err, "--max-offset takes a number of seconds");
        request.max_offset_s = static_cast<int>(*limit);
    }
    const auto format = fleet_format_of(args.value_of("format").toStdString());
    if (!format) return args.bad_usage(err, "--format takes text, csv or json");
    if (args.is_set("sites")) {
        // Empty parts are skipped and each name is trimmed, so "a,,b" names two sites and "--sites
        // ," names none.
        for (const QString& n : args.value_of("sites").split(',', Qt::SkipEmptyParts))
            request.sites.push_back(n.trimmed().toStdString());
        if (request.sites.empty()) return args.bad_usage(err, "--sites names no site");
    }

    // Usage problems come first: the folder and the named sites are checked before the folder is
    // locked, and a lock that cannot be taken exits with failure rather than bad usage.
    auto folder = cli_app_folder(args, err);
    if (!folder) return kExitBadUsage;
    std::string why;
    auto sites = load_fleet_sites(*folder, request.sites, why);
    if (!sites) return args.bad_usage(err, why);
    auto lock = cli_lock_app_folder(args, *folder, err);
    if (!lock) return kExitFailed;

    FleetObserver progress;
    // Progress goes to err, only as a site's action begins, so the report on out stays whole.
    progress.on_step = [&err, action](const FleetSiteStatus& s, FleetStep step) {
        if (step != FleetStep::Acting) return;
        err << (action == FleetAction::SetTime ? "setting the clock of " : "backing up ") << s.site << "\n";
    };
    run_fleet_request(*folder, request, *sites, progress, query_limits());

    // The report is written in full before any failure is listed, so a failed run still reports
    // every site.
    write_fleet_report(out, *sites, *format);
    int failed = 0;
    for (const FleetSiteStatus& s : *sites) {
        if (!site_failed(s)) continue;
        ++failed;
        // A failed action gives its outcome text; otherwise the site was unreachable, as in "site:
        // unreachable: connection refused".
        err << s.site << ": " << (s.action_failed ? s.action : "unreachable: " + s.reason) << "\n";
    }
    if (failed > 0) {
        // Three failures end with "3 sites failed".
        err << failed << (failed == 1 ? " site" : " sites") << " failed\n";
        return kExitFailed;
    }
    return kExitDone;
}

int status_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_fleet(FleetAction::Status, "fleet status", kStatusSummary, a, out, err);
}
int set_time_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_fleet(FleetAction::SetTime, "fleet set-time", kSetTimeSummary, a, out, err);
}
int backup_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_fleet(FleetAction::Backup, "fleet backup", kBackupSummary, a, out, err);
}

// Each command is registered at static initialisation; set-time's usage adds its --max-offset
// option.
const CliRegistration status_registration({"fleet status", kUsage, kStatusSummary, status_command});
const CliRegistration set_time_registration({"fleet set-time", std::string(kUsage) + " [--max-offset S]",
                                             kSetTimeSummary, set_time_command});
const CliRegistration backup_registration({"fleet backup", kUsage, kBackupSummary, backup_command});

}  // namespace
}  // namespace ondrel
