// "report tests": the test-compliance report of a site's log file (or of every site's), as text, CSV,
// JSON or PDF. Exit status: 0 when the report was made, whatever it found; with --fail-on-problems 1
// when it lists a problem (for a nightly job that mails the operator); 1 when a log cannot be read;
// 2 for bad usage.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <ostream>
#include <sstream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "sites/ops/cli_site_choice.h"
#include "logs/log_file_format.h"
#include "logs/ops/test_report_ops.h"
#include "logs/render/test_report_pdf.h"
#include "logs/test_report_writers.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

// The same summary goes to the argument parser and to the command's registration, so the help and
// the command list agree.
const char* const kSummary = "Report the weekly and monthly tests in a site's log: per week, per month, with problems.";

// True only for "--format=pdf", or for "--format" followed by a separate "pdf". It works on the
// raw arguments, before any parsing.
bool paints(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--format=pdf" || (args[i] == "--format" && i + 1 < args.size() && args[i + 1] == "pdf"))
            return true;
    return false;
}

// An empty path writes to the given stream. Otherwise QSaveFile writes a temporary file, and
// commit replaces the target only when the open, the write and the commit all succeeded. On
// failure, why gets the path and the file's error text.
bool write_out(const QString& path, const std::string& text, std::ostream& out, std::string& why) {
    if (path.isEmpty()) {
        out << text;
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        why = path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

// Checks all usage first (format, output path, dates, sources, folder and site), so bad usage
// returns before any log is read. It then makes each site's report and writes them in the chosen
// format.
int report_tests(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("report tests", kSummary);
    args.with_site()
        .flag({"all-sites"}, "Report every site of the folder (one line per site in text, one page per site in PDF).")
        .option({"from"}, "The period's first day (default: the log's first day).", "YYYY-MM-DD")
        .option({"to"}, "The period's last day (default: the log's last day).", "YYYY-MM-DD")
        .option({"sources"}, "The monitored sources, e.g. \"Channel 1,Channel 2,IP 10.0.0.5\" (default: those heard).",
                "LIST")
        .option({"format"}, "text, csv, json or pdf.", "FORMAT", "text")
        .option({"out"}, "Write the report into FILE instead of the standard output (needed for pdf).", "FILE")
        .flag({"fail-on-problems"}, "Exit 1 when the report lists any problem.");
    // parse gives a status when the run ends there; otherwise it gives nothing and the run goes
    // on.
    if (auto status = args.parse(a, out, err)) return *status;

    const QString format = args.value_of("format");
    if (format != "text" && format != "csv" && format != "json" && format != "pdf")
        return args.bad_usage(err, "unknown format '" + format.toStdString() + "' (text, csv, json or pdf)");
    // The output path is made absolute, so the folder check and the error messages name the full
    // path.
    const QString out_path = args.is_set("out") ? QFileInfo(args.value_of("out")).absoluteFilePath() : QString();
    // A PDF cannot go to the standard output, so it needs a file.
    if (format == "pdf" && out_path.isEmpty()) return args.bad_usage(err, "--format pdf needs --out FILE");
    if (!out_path.isEmpty() && QFileInfo(out_path).isDir()) return args.bad_usage(err, out_path.toStdString() + " is a folder");

    TestReportOptions options;
    // Each of --from and --to is parsed when given and stored in the matching option. A day that
    // does not parse is bad usage.
    for (const char* name : {"from", "to"}) {
        if (!args.is_set(name)) continue;
        auto day = parse_date_text(args.value_of(name).toStdString());
        if (!day)
            return args.bad_usage(err, "--" + std::string(name) + " '" + args.value_of(name).toStdString() +
                                           "' is not a date YYYY-MM-DD");
        (std::string(name) == "from" ? options.from : options.to) = day;
    }
    // Only a start after the end is refused; equal days give a one-day period.
    if (options.from && options.to && *options.from > *options.to)
        return args.bad_usage(err, "--from is after --to");
    if (args.is_set("sources")) {
        // Empty parts are skipped, and a source named twice is kept once in first-given order:
        // "Channel 1,,Channel 2,Channel 1" gives two sources.
        for (const QString& part : args.value_of("sources").split(',', Qt::SkipEmptyParts)) {
            auto name = source_name(part.toStdString());
            if (!name)
                return args.bad_usage(err, "'" + part.trimmed().toStdString() +
                                               "' is not a source (\"Channel N\" or \"IP A.B.C.D\")");
            if (std::find(options.sources.begin(), options.sources.end(), *name) == options.sources.end())
                options.sources.push_back(*name);
        }
        // A list made only of commas, such as ",,", leaves nothing and is refused.
        if (options.sources.empty()) return args.bad_usage(err, "--sources names no source");
    }

    // cli_app_folder writes its own error. Its path is joined directly with "Configs/" and
    // "Logs/".
    auto folder = cli_app_folder(args, err);
    if (!folder) return kExitBadUsage;
    std::vector<std::string> sites;
    if (args.is_set("all-sites")) {
        if (args.is_set("site")) return args.bad_usage(err, "--site and --all-sites do not go together");
        // An empty site list is a failed run, not bad usage.
        sites = list_sites(folder->toStdString() + "Configs/");
        if (sites.empty()) return args.failed(err, "no sites in " + folder->toStdString() + "Configs/");
    } else {
        auto site = cli_existing_site(args, *folder, err);
        if (!site) return kExitBadUsage;
        sites.push_back(*site);
    }

    // Each site's report; a log that cannot be read is reported and fails the run, the others are made.
    std::vector<TestReport> reports;
    bool unreadable = false;
    for (const auto& site : sites) {
        // Only the log path is taken from site_files; its other two arguments are left empty.
        const std::string log = site_files(site, {}, {}, folder->toStdString() + "Logs/").log;
        TestReportResult r = load_test_report(QString::fromStdString(log), options, site);
        // An unreadable log is reported and skipped. The other sites still get their reports, and
        // the run exits failed at the end.
        if (!r.report) {
            err << "ondrel-cli report tests: " << r.error << "\n";
            unreadable = true;
            continue;
        }
        reports.push_back(std::move(*r.report));
    }

    std::string why;
    if (format == "pdf") {
        QString error;
        // With no readable report, no PDF is drawn or written.
        if (!reports.empty() && !write_test_report_pdf(out_path, reports, QDateTime::currentDateTime(), &error))
            return args.failed(err, out_path.toStdString() + ": " + error.toStdString());
    } else {
        std::string text;
        if (format == "json") {
            // --all-sites gives one JSON of every report, even when that list is empty; a single
            // site gives its one report's JSON.
            text = args.is_set("all-sites") ? test_report_json(reports)
                                            : (reports.empty() ? std::string() : test_report_json(reports[0]));
        } else if (format == "csv") {
            text = test_report_csv(reports);
        } else if (args.is_set("all-sites")) {
            for (const auto& r : reports) text += test_report_summary_line(r) + "\n";
        } else if (!reports.empty()) {
            text = test_report_text(reports[0]);
        }
        // Output is skipped only for a single site whose log could not be read. With --all-sites
        // an empty text is still written.
        if (!(reports.empty() && !args.is_set("all-sites")) && !write_out(out_path, text, out, why))
            return args.failed(err, why);
    }
    // An unreadable log decides the exit status before problems are looked at. --fail-on-problems
    // checks only the reports that were made.
    if (unreadable) return kExitFailed;
    if (args.is_set("fail-on-problems"))
        for (const auto& r : reports)
            if (r.has_problems()) return kExitFailed;
    return kExitDone;
}

// A namespace-scope object, so it is constructed before main runs. It carries the command's name,
// usage line, summary, handler and paints.
const CliRegistration report_command({"report tests",
                                      "--app-folder DIR (--site NAME | --all-sites) [--from DATE] [--to DATE] "
                                      "[--sources LIST] [--format text|csv|json|pdf] [--out FILE] [--fail-on-problems]",
                                      kSummary, report_tests, paints});

}  // namespace
}  // namespace ondrel
