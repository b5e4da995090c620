// "site export", "site import" and "site import-legacy-db": the configuration exchange of the main
// page's EXPORT and IMPORT buttons, and the upgrade of an older program's site database.
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "sites/ops/cli_site_choice.h"
#include "core/ops/app_folder.h"
#include "core/ops/app_hooks.h"
#include "config/file_io.h"
#include "config/site_config.h"
#include "sites/export_path.h"
#include "sites/legacy_site_db.h"
#include "sites/ops/import_export.h"
#include "sites/ops/legacy_upgrade.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

// Each summary serves both the parser's help and the registration at the end of the file, so a
// command describes itself the same way in both places.
const char* const kExportSummary = "Write a site's configuration file to FILE (its name's extension becomes .cfg).";
const char* const kImportSummary =
    "Replace a site's configuration with FILE (a configuration file or an older one), keeping the site's name; "
    "a KXsites.dat imports every unit it lists as a site of its own.";
const char* const kImportDbSummary =
    "Import every unit of an older program's site database (KXsites.dat) as a site of its own.";

// The path as given, made absolute against the current folder before anything changes folder.
QString absolute(const std::string& path) { return QFileInfo(QString::fromStdString(path)).absoluteFilePath(); }

// Prints one describe line per unit, then fails when any unit is not Imported. For example, 5
// units with 3 imported prints five lines and fails with "2 of 5 units were not imported"; an
// empty unit list counts as done.
int report_units(const CliArgs& args, const LegacyUpgradeResult& result, std::ostream& out, std::ostream& err) {
    for (const LegacyUnitOutcome& u : result.units) out << describe(u) << "\n";
    const std::size_t missed = result.units.size() - result.imported();
    if (missed)
        return args.failed(err, std::to_string(missed) + " of " + std::to_string(result.units.size()) +
                                    " units were not imported");
    return kExitDone;
}

// Copies the site's file from Configs to the export path byte for byte, with no window and no
// pending edits involved, so only what is already in the site file is exported.
int export_site(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("site export", kExportSummary);
    args.with_site().flag({"yes"}, "Replace an existing FILE.");
    args.positional("FILE", "Where to write; the part of its name from the first full stop on becomes .cfg.")
        .positional_count(1, 1);
    if (auto status = args.parse(a, out, err)) return *status;
    auto folder = cli_app_folder(args, err);
    if (!folder) return kExitBadUsage;
    // Stays kExitBadUsage unless cli_existing_site raises it to kExitFailed for a locked file;
    // either value is returned as it is.
    int refused = kExitBadUsage;
    auto site = cli_existing_site(args, *folder, err, &refused);
    if (!site) return refused;
    // The path is made absolute before config_export_path rewrites its extension; nullopt means
    // the name gives no usable export path.
    const auto target = config_export_path(absolute(args.positional(0)).toStdString());
    // Names of two characters or fewer are refused as well, the same limit import_config_from
    // applies.
    if (!target || args.positional(0).size() <= 2)
        return args.bad_usage(err, "'" + args.positional(0) + "' is not a usable file name");
    const QFileInfo target_info(QString::fromStdString(*target));
    if (target_info.exists() && !target_info.isFile())
        return args.bad_usage(err, *target + " is not a file");
    const std::string source = folder->toStdString() + "Configs/" + *site + ".cfg";
    // Canonical paths compare the real files, so a target that reaches the site's own file through
    // another spelling or a link is refused instead of being copied onto itself. The source is
    // known to exist here, so an empty canonical path of a missing target never matches it.
    if (target_info.canonicalFilePath() == QFileInfo(QString::fromStdString(source)).canonicalFilePath())
        return args.bad_usage(err, *target + " is the site's own file");
    // Replacing a file needs --yes. This check comes after the same-file check, so --yes can never
    // make the site's own file the target.
    if (target_info.exists() && !args.is_set("yes"))
        return args.failed(err, *target + " exists; give --yes to replace it");
    std::string content;
    // When the read fails because another process holds the file, the message names that holder;
    // any other failure just names the file.
    if (!read_whole_file(source, content, kMaxSiteFileBytes)) {
        if (auto conflict = take_lock_conflict()) return args.failed(err, describe_lock_conflict(*conflict));
        return args.failed(err, "cannot read " + source);
    }
    // The whole content, bounded by kMaxSiteFileBytes on the read, is written in a single call.
    if (!write_file_atomically(*target, content.data(), content.size()))
        return args.failed(err, "cannot write " + *target);
    out << "exported site \"" << *site << "\" to " << *target << "\n";
    return kExitDone;
}

// Checks the input file before it touches the application folder, then takes the folder lock and
// runs the window's import path without a window: form_create, switch_site, import_config_from,
// form_destroy. The site must be made current first because import_config_from works on the
// context's current site.
int import_site(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("site import", kImportSummary);
    // --yes is handed to the CliOperator; by its help text it confirms the site-database import,
    // which otherwise asks OK or Cancel.
    args.with_site().flag({"yes"}, "Confirm the import of a site database (KXsites.dat).");
    cli_allow_defaults_option(args);
    args.positional("FILE", "The configuration file, or a KXsites.dat.").positional_count(1, 1);
    if (auto status = args.parse(a, out, err)) return *status;
    const auto allowed = cli_allowed_defaults(args, err);
    if (!allowed) return kExitBadUsage;
    const QString file = absolute(args.positional(0));
    const QFileInfo info(file);
    // Size and kind limits are checked first, so an oversized or unsuitable input is refused
    // before it is parsed.
    const std::string refusal = input_file_refusal(file.toStdString(), kMaxSiteFileBytes);
    if (!refusal.empty()) return args.bad_usage(err, args.positional(0) + ": " + refusal);
    if (!info.isReadable()) return args.bad_usage(err, args.positional(0) + ": no readable file");
    // Only the exact file name KXsites.dat is treated as a database, the same test
    // import_config_from uses to pick its path.
    const bool database = info.fileName() == kLegacySiteDbName;
    if (database ? !read_legacy_site_db(file.toStdString()) : !importable_config_file(file.toStdString()))
        return args.bad_usage(err, args.positional(0) +
                                       (database ? ": not a site database" : ": not a configuration file"));
    auto folder = cli_app_folder(args, err);
    if (!folder) return kExitBadUsage;
    int refused = kExitBadUsage;
    auto site = cli_existing_site(args, *folder, err, &refused);
    if (!site) return refused;
    // The lock is held until the function returns, so it covers the import and form_destroy.
    auto lock = cli_lock_app_folder(args, *folder, err);
    if (!lock) return kExitFailed;
    // The import runs on the site as the window would: started, the site made current, closed again.
    auto ctx = std::make_unique<AppContext>();
    CliOperator op(out, err, args.is_set("yes"));
    op.allowed_defaults = *allowed;
    ctx->op = &op;
    set_app_folder(*ctx, *folder);
    app_hooks().form_create(*ctx);
    switch_site(*ctx, *site);
    LegacyUpgradeResult units;
    const bool ok = import_config_from(*ctx, file, &units);
    app_hooks().form_destroy(*ctx);
    // For a database, a run that imported nothing but still listed units is reported unit by unit;
    // a bare failure comes only when the call failed and no unit was listed, as after a declined
    // confirmation or an unreadable database.
    if (database) return ok || !units.units.empty() ? report_units(args, units, out, err) : kExitFailed;
    // An error message shown through the operator also counts as failure, even when the import
    // call itself reported success.
    if (!ok || op.failure_shown) return kExitFailed;
    out << "imported " << args.positional(0) << " into site \"" << *site << "\"\n";
    return kExitDone;
}

// Needs no current site, unlike site import: it checks the database, makes Configs, locks the
// folder and turns each listed unit into a new site file.
int import_legacy_db(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("site import-legacy-db", kImportDbSummary);
    args.option({"app-folder", "folder"}, "The application folder the sites are made in.", "DIR")
        .flag({"archive"}, "Move the database and each imported unit's file into Configs/archive afterwards, as "
                           "the application's first start does.");
    args.positional("DB", "The site database (default: KXsites.dat in the application folder); the units' "
                          "files lie in Configs beside it.", "[DB]")
        .positional_count(0, 1);
    if (auto status = args.parse(a, out, err)) return *status;
    auto folder = cli_app_folder(args, err);
    if (!folder) return kExitBadUsage;
    // Without DB, the database is looked for directly in the application folder, whose path
    // already ends in a separator.
    const std::string db = args.positionals().isEmpty() ? folder->toStdString() + kLegacySiteDbName
                                                        : absolute(args.positional(0)).toStdString();
    if (!QFileInfo(QString::fromStdString(db)).isFile()) return args.bad_usage(err, db + ": no such file");
    if (!read_legacy_site_db(db)) return args.bad_usage(err, db + ": not a site database");
    // Configs must exist before the conversion saves each unit's site file into it; mkpath also
    // succeeds when the folder is already there.
    if (!QDir().mkpath(*folder + "Configs")) return args.failed(err, "cannot create " + folder->toStdString() + "Configs");
    auto lock = cli_lock_app_folder(args, *folder, err);
    if (!lock) return kExitFailed;
    auto ctx = std::make_unique<AppContext>();
    set_app_folder(*ctx, *folder);
    const LegacyUpgradeResult result = upgrade_legacy_site_config(*ctx, db, args.is_set("archive"));
    // A failed archive move is only a warning on err; the exit status still comes from the unit
    // results.
    if (args.is_set("archive") && !result.archived)
        err << "ondrel-cli site import-legacy-db: " << db << " could not be moved into " << legacy_archive_folder(*ctx)
            << "\n";
    return report_units(args, result, out, err);
}

// Each registration pairs the command words with their usage line, summary and handler.
const CliRegistration export_command({"site export", "--app-folder DIR [--site NAME] [--yes] FILE", kExportSummary,
                                      export_site});
const CliRegistration import_command({"site import", "--app-folder DIR [--site NAME] [--yes] [--allow-defaults BLOCK,...] FILE", kImportSummary,
                                      import_site});
const CliRegistration import_db_command({"site import-legacy-db", "--app-folder DIR [--archive] [DB]",
                                         kImportDbSummary, import_legacy_db});

}  // namespace
}  // namespace ondrel
