/*
 * Reads the status of a fleet's sites from the application folder's Configs and Logs folders and
 * changes nothing there. load_fleet_sites checks each name and reads the site's main information
 * block for its link. It then calls refresh_file_times, which a run also calls after a backup.
 * That function re-reads the newest dated backup in Configs/Backup, whether the configuration
 * holds unprogrammed changes, the log file's time and the test report's problem count over five
 * weeks.
 */
#include "fleet/ops/fleet_sites.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "config/config_container.h"
#include "config/main_info.h"
#include "logs/ops/test_report_ops.h"
#include "logs/test_report_calendar.h"
#include "sites/site_names.h"
#include "sites/site_pending.h"

namespace ondrel {
namespace {

constexpr int kTestReportWeeks = 5;

// The application folder is joined as it stands, so its path must already end in a separator.
std::string configs_folder(const QString& app_folder) { return app_folder.toStdString() + "Configs/"; }
std::string logs_folder(const QString& app_folder) { return app_folder.toStdString() + "Logs/"; }

// The newest of the site's dated backups (NAME_yyyyMMdd_HHmmss_zzz[_NN].cfg, local time).
std::optional<std::int64_t> last_retrieve(const QString& app_folder, const std::string& site) {
    const QDir backups(QString::fromStdString(configs_folder(app_folder)) + "Backup");
    if (!backups.exists()) return std::nullopt;
    const QString name = QString::fromStdString(site);
    static const QRegularExpression stamp("^(\\d{8}_\\d{6}_\\d{3})(_\\d+)?\\.cfg$");
    std::optional<std::int64_t> newest;
    // The pattern also lists other sites whose names start with this one and an underscore; the
    // stamp match on what follows the prefix rejects those whose remainder is not a date stamp,
    // and a malformed or impossible stamp is skipped rather than ending the search.
    for (const QString& file : backups.entryList({name + "_*.cfg"}, QDir::Files)) {
        const auto m = stamp.match(file.mid(name.size() + 1));
        if (!m.hasMatch()) continue;
        const QDateTime t = QDateTime::fromString(m.captured(1), "yyyyMMdd_HHmmss_zzz");
        if (!t.isValid()) continue;
        const std::int64_t s = t.toSecsSinceEpoch();
        // Milliseconds are dropped, so backups from the same second compare equal and either one
        // counts.
        if (!newest || s > *newest) newest = s;
    }
    return newest;
}

}  // namespace

void refresh_file_times(const QString& app_folder, FleetSiteStatus& site) {
    site.config_retrieved = last_retrieve(app_folder, site.site);
    site.changes_pending = has_pending_changes(site_files(site.site, {}, configs_folder(app_folder), {}).config);
    const QFileInfo log(QString::fromStdString(site_files(site.site, {}, {}, logs_folder(app_folder)).log));
    // Both are cleared first so that a log file deleted since the last call leaves no stale time
    // or count behind.
    site.log_downloaded.reset();
    site.test_problems.reset();
    if (!log.exists()) return;
    site.log_downloaded = log.lastModified().toSecsSinceEpoch();
    // The 5 weeks ending today, by the PC's calendar.
    const QDate today = QDate::currentDate();
    TestReportOptions period;
    period.to = days_from_civil(today.year(), static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    // The range counts both ends: with 5 weeks, from is 34 days before to, which makes 35 days
    // including today.
    period.from = *period.to - (kTestReportWeeks * 7 - 1);
    const TestReportResult r = load_test_report(log.absoluteFilePath(), period, site.site);
    // A log the report cannot load leaves test_problems empty, which the window shows as a dash.
    if (r.report) site.test_problems = static_cast<int>(r.report->all_problems().size());
}

std::optional<std::vector<FleetSiteStatus>> load_fleet_sites(const QString& app_folder,
                                                            const std::vector<std::string>& names, std::string& why) {
    const std::string configs = configs_folder(app_folder);
    // A name given twice is loaded twice, and the first bad name ends the whole load with no
    // partial list.
    std::vector<std::string> chosen = names.empty() ? list_sites(configs) : names;
    std::vector<FleetSiteStatus> sites;
    for (const std::string& name : chosen) {
        // The name becomes a file name: only a name the site-name rule keeps as it is stays in the folder.
        if (clean_site_name(name) != name) {
            why = "'" + name + "' is not a site name";
            return std::nullopt;
        }
        const std::string file = site_files(name, {}, configs, {}).config;
        MainInfoBlock main_info;
        if (!file_exists(file) || !is_config_file(file) || !read_main_info(file, main_info)) {
            why = "no site \"" + name + "\" in " + configs;
            return std::nullopt;
        }
        FleetSiteStatus s;
        s.site = name;
        s.link = link_settings_of(main_info);
        refresh_file_times(app_folder, s);
        sites.push_back(std::move(s));
    }
    return sites;
}

}  // namespace ondrel
