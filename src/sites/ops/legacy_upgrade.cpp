#include "sites/ops/legacy_upgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "config/config_container.h"
#include "config/legacy_file.h"
#include "core/ops/event_pump.h"
#include "core/ops/qt_text.h"
#include "sites/legacy_site_db.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

using text::local8::q;
using text::local8::s;

bool opens_as_legacy_file(const std::string& path) {
    LegacyFileHandle h;
    if (!open_legacy(path, h)) return false;
    close_legacy(h);
    return true;
}

// Moves a file into the folder under its own name, replacing a file there; the original is removed
// only once the copy is complete.
bool move_into(const std::string& file, const std::string& folder) {
    const QFileInfo from(q(file));
    const std::string target = folder + s(from.fileName());
    if (QFileInfo(q(target)).canonicalFilePath() == from.canonicalFilePath()) return true;
    std::string content;
    // Bounded by the longest site file: a file padded past it is left where it is.
    if (!read_whole_file(file, content, kMaxSiteFileBytes) ||
        !write_file_atomically(target, content.data(), content.size()))
        return false;
    return QFile::remove(from.filePath());
}

// Loads a unit's file into the configuration: a current file as it is, an older one through the import.
// False when it is neither.
bool load_unit_file(SiteConfig& cfg, const std::string& path) {
    if (is_config_file(path) || is_header_only_config_file(path)) return cfg.load(path);
    return opens_as_legacy_file(path) && cfg.import_legacy(path);
}

}  // namespace

std::size_t LegacyUpgradeResult::imported() const {
    std::size_t n = 0;
    for (const auto& u : units) n += u.kind == LegacyUnitOutcome::Kind::Imported;
    return n;
}

std::string legacy_archive_folder(const AppContext& ctx) { return ctx.folders.configs_folder + "archive/"; }

LegacyUpgradeResult upgrade_legacy_site_config(AppContext& ctx, const std::string& database_file, bool archive) {
    LegacyUpgradeResult result;
    if (!QFileInfo(q(database_file)).isFile()) return result;
    result.found = true;
    const auto records = read_legacy_site_db(database_file);
    result.readable = records.has_value();
    // The legacy files lie in "Configs" beside the database; that is read before the database moves.
    const std::string legacy_folder = s(QFileInfo(q(database_file)).absolutePath()) + "/Configs/";
    const std::string archive_folder = legacy_archive_folder(ctx);
    if (archive) {
        QDir().mkpath(q(archive_folder));
        result.archived = move_into(database_file, archive_folder);
    }
    if (!records || records->empty()) return result;

    // The units are converted in a configuration of their own, so the current site's unsaved edits stay.
    auto cfg = std::make_unique<SiteConfig>();
    for (const LegacySiteRecord& rec : *records) {
        LegacyUnitOutcome unit;
        unit.index = rec.index;
        unit.legacy_file = legacy_folder + legacy_unit_file_name(rec);
        unit.site_name = legacy_unit_site_name(rec);
        if (site_exists_ignoring_case(ctx, q(unit.site_name)))
            unit.site_name = site_name_with_clash_suffix(unit.site_name, rec.index);
        if (!file_exists(unit.legacy_file)) {
            unit.kind = LegacyUnitOutcome::Kind::FileMissing;
        } else if (site_exists_ignoring_case(ctx, q(unit.site_name))) {
            unit.kind = LegacyUnitOutcome::Kind::NameTaken;
        } else if (!load_unit_file(*cfg, unit.legacy_file)) {
            unit.kind = LegacyUnitOutcome::Kind::FileUnreadable;
        } else {
            cfg->main_info.tcp_port = rec.tcp_port;
            cfg->main_info.ip_address = rec.ip_address;
            cfg->main_info.telephone = rec.telephone.substr(0, kMaxSiteNameLength);
            cfg->main_info.site_name = unit.site_name;
            cfg->system_settings.set_site_name(unit.site_name);
            const std::string target = ctx.folders.configs_folder + unit.site_name + ".cfg";
            if (!cfg->save(target)) {
                unit.kind = LegacyUnitOutcome::Kind::SaveFailed;
            } else if (archive) {
                // A unit's file leaves its place only once its site is written.
                move_into(unit.legacy_file, archive_folder);
            }
        }
        result.units.push_back(unit);
        EventPump::process_pending();
    }
    return result;
}

std::string describe(const LegacyUnitOutcome& unit) {
    const std::string file = s(QFileInfo(q(unit.legacy_file)).fileName());
    switch (unit.kind) {
        case LegacyUnitOutcome::Kind::Imported:
            return "imported\t" + file + "\t" + unit.site_name;
        case LegacyUnitOutcome::Kind::FileMissing:
            return "skipped\t" + file + "\tthe file is missing";
        case LegacyUnitOutcome::Kind::FileUnreadable:
            return "skipped\t" + file + "\tnot a configuration file";
        case LegacyUnitOutcome::Kind::NameTaken:
            return "skipped\t" + file + "\tthe sites " + unit.site_name.substr(0, unit.site_name.rfind('~')) +
                   " and " + unit.site_name + " exist already";
        case LegacyUnitOutcome::Kind::SaveFailed:
            return "failed\t" + file + "\tcannot write the site " + unit.site_name;
    }
    return {};
}

}  // namespace ondrel
