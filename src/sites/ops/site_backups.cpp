#include "sites/ops/site_backups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "config/file_io.h"
#include "config/site_config.h"

namespace ondrel {

std::string backup_folder(const AppContext& ctx) { return ctx.folders.configs_folder + "Backup/"; }

namespace {

// Backup names sort by their time: SITE_yyyyMMdd_HHmmss_zzz.cfg, with _NN behind when two copies fall
// in one millisecond. Older names without milliseconds count as backups too. The stamp's parts have
// their own lengths, so the backups of a site whose own name ends with a stamp (SITE_yyyyMMdd_HHmmss)
// are not this site's.
QRegularExpression backup_name_pattern(const QString& site) {
    return QRegularExpression("^" + QRegularExpression::escape(site) + R"(_\d{8}_\d{6}(_\d{3})?(_\d{2})?\.cfg$)");
}

// Keeps the newest backups of a site, removing the oldest beyond the limit.
void prune_backups(const QString& folder, const QString& site) {
    const QRegularExpression pattern = backup_name_pattern(site);
    QStringList names;
    for (const QString& name : QDir(folder).entryList({"*.cfg"}, QDir::Files, QDir::Name))
        if (pattern.match(name).hasMatch()) names << name;
    for (qsizetype i = 0; i + kBackupsKept < names.size(); ++i) QFile::remove(folder + names[i]);
}

}  // namespace

std::optional<std::string> backup_site_file(AppContext& ctx) {
    const std::string source = ctx.state.site_config_file;
    if (source.empty() || !file_exists(source)) return std::string();
    const QString folder = QString::fromStdString(backup_folder(ctx));
    std::string content;
    if (!QDir().mkpath(folder) || !read_whole_file(source, content, kMaxSiteFileBytes)) return std::nullopt;
    const QString base = QFileInfo(QString::fromStdString(source)).completeBaseName();
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_zzz");
    // Created only where no file is, so two writers at the same moment never share a copy.
    auto written = write_numbered_copy((folder + base + "_" + stamp).toStdString(), ".cfg", content.data(), content.size());
    if (written) prune_backups(folder, base);
    return written;
}

}  // namespace ondrel
