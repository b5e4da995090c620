/*
 * Implements the configuration EXPORT and IMPORT of the main page and the conversion of a
 * KXsites.dat database. click_import_config asks the operator for a file, remembers its folder on
 * the button, and passes the choice to export_config_to or import_config_from. import_config_from
 * splits on the file name: import_site_database runs the legacy upgrade into new sites, while
 * import_site_file backs up the current site's file, overwrites it, reloads it and saves it under
 * the site's own name. Every path reports problems through ctx.op when there is one and stays
 * silent otherwise.
 */
#include "sites/ops/import_export.h"

#include <QFileInfo>
#include <memory>

#include "core/ops/qt_text.h"
#include "core/ops/app_hooks.h"
#include "core/ops/config_changed_notice.h"
#include "config/config_container.h"
#include "config/legacy_file.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "sites/export_path.h"
#include "sites/legacy_site_db.h"
#include "sites/ops/site_ops.h"
#include "sites/ops/site_backups.h"
#include "sites/site_pending.h"

namespace ondrel {
namespace {

using text::local8::q;
using text::local8::s;

// Does nothing without an operator, so callers without a window learn of errors only from return
// values.
void file_error(AppContext& ctx, const QString& text = kConfigFileErrorMessage) {
    if (ctx.op) ctx.op->message(text, kConfigFileErrorTitle, Operator::Icon::Error);
}

// The folder a file dialog opens in: where the operator chose a file last, else the configuration folder.
QString dialog_folder(AppContext& ctx, const char* button) {
    // click_import_config sets the button's InitialDir after each choice, so the next dialog opens
    // where the last file was chosen.
    const QString last = ctx.c(button).property("InitialDir").toString();
    return last.isEmpty() ? q(ctx.folders.configs_folder) : last;
}

// The read is bounded by kMaxSiteFileBytes; a larger source fails the read and nothing is written.
bool copy_file_whole(const std::string& from, const std::string& to) {
    std::string content;
    return read_whole_file(from, content, kMaxSiteFileBytes) &&
           write_file_atomically(to, content.data(), content.size());
}

// Reads a configuration file without opening it for writing, noting its missing and damaged blocks.
// False for a file that is not a configuration file (an older one, say).
bool read_config_only(const std::string& path, SiteConfig& cfg) {
    ConfigFileHandle h;
    // A full configuration file has its blocks loaded, and the handle is closed again because the
    // file is only inspected here.
    if (open_for_reading(path, h)) {
        cfg.load_blocks(h);
        close_config_file(h);
        return true;
    }
    // A header-only file is accepted too and loaded as such; anything else, an older file
    // included, gives false.
    if (!is_header_only_config_file(path)) return false;
    cfg.load_header_only();
    return true;
}

bool import_site_database(AppContext& ctx, const std::string& database, LegacyUpgradeResult* units) {
    // Declining the question imports nothing and leaves the connection as it is; without an
    // operator nothing is asked.
    if (ctx.op && !ctx.op->ask_ok_cancel(kImportMultipleQuestion, kImportMultipleTitle)) return false;
    click_disconnect(ctx);
    ctx.c("lblWait").setCaption(kImportingWait);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
    // archive is false here: an import from the window leaves the database and the unit files
    // where they are.
    LegacyUpgradeResult result = upgrade_legacy_site_config(ctx, database, false);
    // units is filled even when the database is unreadable, so a caller can still inspect the
    // result.
    if (units) *units = result;
    if (!result.readable) {
        file_error(ctx);
        return false;
    }
    const std::size_t imported = result.imported();
    const std::size_t skipped = result.units.size() - imported;
    if (ctx.op)
        ctx.op->message(QString("%1 Encoder/Decoder configuration(s) were imported.").arg(imported) +
                            (skipped ? QString("\n%1 could not be imported.").arg(skipped) : QString()),
                        kImportMultipleTitle, skipped ? Operator::Icon::Warning : Operator::Icon::Information);
    // Success means at least one unit became a site. For example, 4 units with 1 imported returns
    // true, with a warning that 3 could not be imported.
    return imported > 0;
}

bool import_site_file(AppContext& ctx, const std::string& file) {
    // A file that would give only defaults is refused before anything of the site is touched.
    if (!importable_config_file(file)) {
        file_error(ctx);
        return false;
    }
    {
        // Defaults standing in for blocks the file lacks would replace the site's configuration: the
        // operator sees which first.
        auto incoming = std::make_unique<SiteConfig>();
        // Only a file that reads as a current configuration is checked for missing blocks; an
        // older file passes straight on. Declining returns before the backup, so nothing has
        // changed.
        if (read_config_only(file, *incoming) &&
            !accept_default_blocks(ctx, *incoming, q(file),
                                   "Importing it would replace the site's configuration with their defaults.",
                                   "Import Configuration - Blocks Missing"))
            return false;
    }
    SiteConfig& cfg = ctx.cfg();
    const std::string site_file = ctx.state.site_config_file;
    // The current file is backed up before it is overwritten; if the backup fails, nothing is
    // imported.
    if (!backup_site_file(ctx)) {
        file_error(ctx, "The current configuration could not be copied to\n" + q(backup_folder(ctx)) +
                            "\n\nNothing was imported.");
        return false;
    }
    // Importing the site's own file skips the copy and only reloads it; the canonical comparison
    // also catches links and other spellings.
    if (QFileInfo(q(file)).canonicalFilePath() != QFileInfo(q(site_file)).canonicalFilePath() &&
        !copy_file_whole(file, site_file)) {
        file_error(ctx, "The configuration could not be written to\n" + q(site_file) + "\n\nNothing was imported.");
        return false;
    }
    // The link is dropped before the reload, so the session does not keep running on settings that
    // the import replaces.
    click_disconnect(ctx);
    ctx.state.site_switching = true;
    // The site's name is taken before the load because the loaded file brings a name of its own,
    // and the import keeps the site's name.
    const std::string name = ctx.state.site_name;
    load_site_file(ctx, site_file);
    cfg.main_info.site_name = name;
    cfg.system_settings.set_site_name(name);
    app_hooks().build_pages(ctx, false);
    apply_comm_device(ctx);
    ctx.state.site_switching = false;
    // The reloaded configuration is saved back so that the site file carries the site's name and
    // any defaults the operator accepted.
    const bool saved = cfg.save(site_file);
    // The operator accepted those defaults: they are the site's configuration now.
    if (saved) cfg.load_gaps.clear();
    if (!saved && ctx.op)
        ctx.op->message("The configuration could not be saved to\n" + q(site_file), "Save Error",
                        Operator::Icon::Error);
    // The imported communications settings are the site's now.
    update_root_config_file(ctx);
    // The change flag and notice are cleared even when the save failed; the pending-changes mark
    // is cleared only after a successful save.
    cfg.config_changed = false;
    show_config_changed_notice(ctx, false);
    if (saved) set_pending_changes(ctx.state.site_config_file, false);
    return saved;
}

}  // namespace

// Current and header-only files need no more checks. An older file must open and also convert in a
// throwaway configuration, so a version too old to import is refused.
bool importable_config_file(const std::string& path) {
    if (is_config_file(path) || is_header_only_config_file(path)) return true;
    LegacyFileHandle h;
    if (!open_legacy(path, h)) return false;
    close_legacy(h);
    return std::make_unique<SiteConfig>()->import_legacy(path);
}

// Pending edits are written to the site file before the copy; a target that is the site's own file
// returns true after that save alone.
bool export_config_to(AppContext& ctx, const QString& chosen) {
    const auto target = config_export_path(s(chosen));
    if (!target) {
        file_error(ctx);
        return false;
    }
    // The export carries the edits not yet written to the site file.
    save_changed_blocks(ctx);
    const std::string& site_file = ctx.state.site_config_file;
    if (QFileInfo(q(*target)).canonicalFilePath() == QFileInfo(q(site_file)).canonicalFilePath()) return true;
    if (!copy_file_whole(site_file, *target)) {
        file_error(ctx, "The configuration could not be exported to\n" + q(*target));
        return false;
    }
    return true;
}

bool import_config_from(AppContext& ctx, const QString& chosen, LegacyUpgradeResult* units) {
    const QFileInfo info(chosen);
    // Names of two characters or fewer, and anything that is not an existing regular file, are
    // refused.
    if (chosen.size() <= 2 || !info.isFile()) {
        file_error(ctx);
        return false;
    }
    const std::string file = s(info.absoluteFilePath());
    // The database path is chosen by exact file name only, not by the file's content.
    if (info.fileName() == kLegacySiteDbName) return import_site_database(ctx, file, units);
    return import_site_file(ctx, file);
}

// The pages stay disabled through the dialog and the operation and are enabled again at the end
// whatever happened; a cancelled dialog (an empty choice) leaves InitialDir as it was.
void click_import_config(AppContext& ctx, bool export_config) {
    Component& pages = ctx.c("pgcMain");
    pages.setEnabled(false);
    const char* button = export_config ? "btn_export_config" : "btn_import_config";
    const QString folder = dialog_folder(ctx, button);
    QString chosen;
    if (ctx.op)
        chosen = export_config ? ctx.op->choose_save_file(kExportConfigTitle, kExportConfigFilter, folder)
                               : ctx.op->choose_open_file(kImportConfigTitle, kImportConfigFilter, folder);
    if (!chosen.isEmpty()) {
        ctx.c(button).setProperty("InitialDir", QFileInfo(chosen).absolutePath());
        if (export_config)
            export_config_to(ctx, chosen);
        else
            import_config_from(ctx, chosen);
    }
    // Restores the wait label, hides the wait window that import_site_database may have shown, and
    // clears site_switching in case an import returned early.
    ctx.c("lblWait").setCaption(kWaitUploading);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.state.site_switching = false;
    pages.setEnabled(true);
}

}  // namespace ondrel
