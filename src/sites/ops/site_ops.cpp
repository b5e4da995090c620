/*
 * The site operations: the main page's site buttons open the message dialog's site panel, wait for
 * the answer the accept button's Tag carries, and then select, delete, add or rename sites. Each
 * handler first disconnects, disables the main pages and writes back changed blocks, and every
 * path ends by hiding the panel again. Making a site current goes through set_site_files, which
 * stores the three file paths in ctx.state, and then load_site_file, whose result decides whether
 * switch_site writes the file anew. The root configuration file is rewritten under a process-wide
 * recursive mutex, and a site's pending-changes marker follows its file when it is removed or
 * renamed.
 */
#include "sites/ops/site_ops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "config/config_block.h"
#include "config/ip_text.h"
#include "core/ops/app_hooks.h"
#include "core/ops/dialog_panel.h"
#include "core/ops/qt_text.h"
#include "link/ops/session.h"
#include "sites/ops/import_export.h"
#include "sites/site_names.h"
#include "sites/site_pending.h"

namespace ondrel {

// The same path site_files gives for an empty name, e.g. app_folder "/opt/x/" gives
// "/opt/x/default_ondrel_config.cfg".
std::string root_config_file(const AppFolders& folders) { return folders.app_folder + kDefaultSiteName + ".cfg"; }

namespace {

using text::local8::q;
using text::local8::s;

const QString kDeleteQuestion =
    "Deleting an Ondrel System will Remove All of\nthe Configuration and Log Files for that System.\nSelect \"OK\" "
    "to Continue, or Cancel to Abort.";
const QString kDeleteTitle = "Delete Ondrel System";
const QString kAddError =
    "The Ondrel System Could Not be Added.  Verify that a\nValid Name is Entered, Duplicate Names Are Not Allowed.";
const QString kAddErrorTitle = "ADD Ondrel System Error";
const QString kExpertFlashName = "EXPERT FLASH MODE REQUEST";

// Delete lets several sites be chosen at once; Entry shows the name edit instead of the list.
enum class SitePanelMode { Delete, Select, Entry };

// Shows the site panel of the message dialog and waits until the operator accepts (1) or cancels (-1).
int show_site_panel(AppContext& ctx, SitePanelMode mode, const QString& name) {
    auto& accept = ctx.c("btn_site_accept");
    auto& cancel = ctx.c("btn_site_cancel");
    auto& list = ctx.c("list_sites");
    auto& edit = ctx.c("edit_site_name");
    accept.setCaption(mode == SitePanelMode::Delete ? "DELETE" : "ACCEPT");
    cancel.setCaption(mode == SitePanelMode::Delete ? "EXIT" : "CANCEL");
    // Only the delete panel allows several rows; selected_names reads the list according to this
    // setting.
    list.setMultiSelect(mode == SitePanelMode::Delete);
    if (mode == SitePanelMode::Entry) {
        edit.setText(name);
        ctx.c("label_site_title").setCaption(name.isEmpty() ? "Add a New Varnix System" : "Modify an Varnix System");
        list.setVisible(false);
        edit.setVisible(true);
        ctx.c("label_site_name").setVisible(true);
    } else {
        ctx.c("label_site_title")
            .setCaption(mode == SitePanelMode::Delete ? "Delete Varnix Systems" : "Select an Varnix System");
        QStringList names;
        // The list is rebuilt on every showing, so sites added or removed since the last one
        // appear as they are now.
        for (const auto& n : list_sites(ctx.folders.configs_folder)) names << q(n);
        // Selection and item index are cleared, so a choice left from an earlier showing is never
        // read back as the answer.
        list.setSelected({});
        list.setLines(names);
        list.setItemIndex(-1);
        edit.setVisible(false);
        ctx.c("label_site_name").setVisible(false);
        list.setVisible(true);
    }
    // hide_site_panel puts it away once the answer is dealt with.
    return run_dialog_panel(ctx, "pnlSites", "btn_site_accept", DialogPanelOptions::kept_shown());
}

// Re-enables pgcMain, which every click handler disables before showing the panel.
void hide_site_panel(AppContext& ctx) {
    ctx.c("pnlSites").setVisible(false);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.c("pgcMain").setEnabled(true);
}

QStringList selected_names(AppContext& ctx) {
    auto& list = ctx.c("list_sites");
    // In single-select mode the current item is the answer; when it is -1, the selected rows are
    // used instead.
    QList<int> rows = list.multiSelect() ? list.selected() : QList<int>{list.itemIndex()};
    if (!list.multiSelect() && rows.value(0, -1) < 0) rows = list.selected();
    QStringList names;
    // Rows outside the list are dropped, e.g. item index -1 with nothing selected gives an empty
    // list, which the handlers treat as no choice.
    for (int r : rows)
        if (r >= 0 && r < list.lines().size()) names << list.lines()[r];
    return names;
}

// Removal failures are not checked, so a site without logs is removed the same way; its pending
// marker goes too.
void remove_site_files(const SiteFiles& files) {
    QFile::remove(q(files.config));
    QFile::remove(q(files.log));
    QFile::remove(q(files.com_log));
    set_pending_changes(files.config, false);
}

SiteFiles files_of(const AppContext& ctx, const std::string& name) {
    return site_files(name, ctx.folders.app_folder, ctx.folders.configs_folder, ctx.folders.logs_folder);
}

// Moves a log file to its new name; the old one is removed only when the copy is complete.
void move_log(const std::string& from, const std::string& to) {
    if (!QFile::exists(q(from))) return;
    // QFile::copy does not write over an existing file, so the target is removed first; when the
    // copy fails, the old log stays where it was.
    QFile::remove(q(to));
    if (QFile::copy(q(from), q(to))) QFile::remove(q(from));
}

// Copies an unreadable site file to NAME.cfg.unreadable-DATE (owner-only, never over another copy).
bool keep_copy_aside(const std::string& path) {
    std::string content;
    // A file longer than any site file is not copied (it stays as the only copy, left alone).
    if (!read_whole_file(path, content, kMaxSiteFileBytes)) return false;
    const std::string stamp =
        s(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    // The first name has no suffix and later ones add "-2", "-3" and so on; only Exists moves to
    // the next name, any other result ends the loop, and the result is true only for Written.
    for (int n = 1; n < 100; ++n) {
        std::string aside = path + ".unreadable-" + stamp + (n > 1 ? "-" + std::to_string(n) : std::string());
        NewFileResult r = write_new_file(aside, content.data(), content.size());
        if (r != NewFileResult::Exists) return r == NewFileResult::Written;
    }
    return false;
}

// True when the root configuration file already holds this main information block, so that
// rewriting it would change nothing but the scrambling.
bool root_file_holds(const std::string& root, const MainInfoBlock& wanted) {
    if (!is_config_file(root)) return false;
    ConfigFileHandle h;
    if (!open_for_update(root, h)) return false;
    MainInfoBlock stored;
    load_block(stored, h);
    close_config_file(h);
    // The wanted block is validated on a copy, leaving the caller's block as it is.
    MainInfoBlock validated = wanted;
    validated.validate();
    return stored == validated;
}

}  // namespace

// The folder listing is compared name by name, so "Plant" matches an existing "plant.cfg" even
// where the file system tells the two apart.
bool site_exists_ignoring_case(const AppContext& ctx, const QString& name) {
    QDir dir(q(ctx.folders.configs_folder));
    for (const QString& f : dir.entryList({"*.cfg"}, QDir::Files))
        if (f.compare(name + ".cfg", Qt::CaseInsensitive) == 0) return true;
    return false;
}

void set_site_files(AppContext& ctx, const std::string& name) {
    // An empty name gives the root files in the application folder.
    SiteFiles f = files_of(ctx, name);
    ctx.state.site_name = name;
    ctx.state.site_config_file = f.config;
    ctx.state.site_log_file = f.log;
    ctx.state.site_com_log_file = f.com_log;
    ctx.c("label_curr_site").setCaption(q(name));
    ctx.c("main_status_bar").setLine(1, "System: " + q(name));
}

SiteFileLoad load_site_file(AppContext& ctx, const std::string& path) {
    take_lock_conflict();  // one met earlier is not this file's
    // The lock conflict is checked before this result, because a load that met a lock may still
    // report success.
    const bool read = ctx.cfg().load(path);
    // Another process kept the file locked past the wait: what was read is not the file, and nothing
    // is written over it.
    if (auto conflict = take_lock_conflict()) {
        if (ctx.op)
            ctx.op->message("The configuration file cannot be read now:\n" + q(describe_lock_conflict(*conflict)),
                            "Load Error", Operator::Icon::Error);
        return SiteFileLoad::KeepAsIs;
    }
    if (read) return SiteFileLoad::Current;
    // A file that is neither a configuration file nor an importable older one is kept aside before the
    // defaults are written over it, so an operator can still recover it.
    if (!file_exists(path) || is_config_file(path) || !ctx.cfg().main_info.site_name.empty())
        return SiteFileLoad::Rewrite;
    if (keep_copy_aside(path)) return SiteFileLoad::Rewrite;
    if (ctx.op)
        ctx.op->message("The configuration file\n" + q(path) +
                            "\ncannot be read, and no copy of it could be kept.\n\nThe file is left as it is; the "
                            "default configuration is used.",
                        "Load Error", Operator::Icon::Error);
    return SiteFileLoad::KeepAsIs;
}

void switch_site(AppContext& ctx, const std::string& name) {
    // The paths are set first, because the load below reads ctx.state.site_config_file.
    set_site_files(ctx, name);
    click_disconnect(ctx);
    ctx.state.site_switching = true;
    ctx.state.gui_loading = true;
    SiteConfig& cfg = ctx.cfg();
    const SiteFileLoad load = load_site_file(ctx, ctx.state.site_config_file);
    // With an empty name, the name the file holds is kept.
    if (!name.empty()) {
        // The blocks are marked changed only when their name differs, so a file that already
        // carries the name is not rewritten.
        if (cfg.main_info.site_name != name) {
            cfg.main_info.changed = true;
            cfg.config_changed = true;
        }
        if (cfg.system_settings.site_name() != name) {
            cfg.system_settings.changed = true;
            cfg.config_changed = true;
        }
        cfg.main_info.site_name = name;
        cfg.system_settings.set_site_name(name);
    }
    // The pages show the new site (the communications fields among them).
    app_hooks().build_pages(ctx, false);
    apply_comm_device(ctx);
    ctx.state.site_switching = false;
    ctx.state.gui_loading = false;
    // Runs on every switch; root_file_holds keeps an unchanged root file from being written.
    update_root_config_file(ctx);
    // A file with missing or damaged blocks is not rewritten whole on a switch: that would store their
    // defaults as the site's own, and the file would no longer show that they are missing.
    const bool save = load == SiteFileLoad::Rewrite ||
                      (load == SiteFileLoad::Current && cfg.config_changed && cfg.load_gaps.empty());
    if (save && !cfg.save(ctx.state.site_config_file) && ctx.op)
        ctx.op->message("The configuration could not be saved to\n" + q(ctx.state.site_config_file), "Save Error",
                        Operator::Icon::Error);
    // The notice shows again for a site left with changes not yet programmed.
    ctx.c("panel_config_changed").setVisible(has_pending_changes(ctx.state.site_config_file));
}

bool accept_default_blocks(AppContext& ctx, const SiteConfig& cfg, const QString& file, const QString& what_happens,
                           const QString& title) {
    // Without an operator, a file with gaps is never accepted.
    if (cfg.load_gaps.empty()) return true;
    auto names = [](const std::vector<std::string>& list) {
        QStringList l;
        for (const auto& n : list) l << q(n);
        return l.join(", ");
    };
    QString text = "The configuration file\n" + file + "\n";
    // gap_names(false) are the missing blocks and gap_names(true) the damaged ones; both are
    // shown, and all of them go to the operator.
    if (!cfg.gap_names(false).empty()) text += "lacks the blocks: " + names(cfg.gap_names(false)) + "\n";
    if (!cfg.gap_names(true).empty()) text += "holds damaged blocks: " + names(cfg.gap_names(true)) + "\n";
    text += "\n" + what_happens + "\n\nSelect \"OK\" to use the defaults, or Cancel to Abort this Operation.";
    return ctx.op && ctx.op->accept_default_blocks(cfg.gap_names(), text, title);
}

std::recursive_mutex& root_config_file_mutex() {
    // A function-local static is built once, on the first call, even when several threads call at
    // the same time.
    static std::recursive_mutex m;
    return m;
}

bool update_root_config_file(AppContext& ctx) {
    std::lock_guard<std::recursive_mutex> hold(root_config_file_mutex());
    if (root_file_holds(root_config_file(ctx.folders), ctx.cfg().main_info)) {
        // The file already matches, so nothing is left to write for the root file.
        ctx.cfg().main_info.changed = false;
        return true;
    }
    ConfigFileHandle closed;
    bool keep = ctx.cfg().main_info.changed;
    bool ok = save_block(ctx.cfg().main_info, closed, root_config_file(ctx.folders), true);
    // On failure the changed flag is put back as it was before save_block, so a later save still
    // writes the block.
    if (!ok) ctx.cfg().main_info.changed = keep;
    return ok;
}

bool save_changed_blocks(AppContext& ctx) {
    // A field still being edited is committed first, so its value counts as a change.
    ctx.vm.finish_pending_edits();
    SiteConfig& cfg = ctx.cfg();
    if (!cfg.config_changed) return true;
    SiteConfig::SaveChangedHooks hooks;
    hooks.before_main_info = [&] {
        store_comm_settings(ctx);
        // Changed is set before the root update, which clears it when the root file already holds
        // the block, and set again after it, so save_changed still writes main_info into the site
        // file.
        ctx.cfg().main_info.changed = true;
        update_root_config_file(ctx);
        ctx.cfg().main_info.changed = true;
        ctx.c("label_curr_site").setCaption(q(cfg.main_info.site_name));
    };
    bool ok = cfg.save_changed(ctx.state.site_config_file, hooks);
    if (!ok && ctx.op)
        ctx.op->message("The configuration changes could not be saved to\n" + q(ctx.state.site_config_file) +
                            "\n\nThe changes are kept and will be saved again later.",
                        "Save Error", Operator::Icon::Error);
    return ok;
}

void wire_site_panel(AppContext& ctx) {
    Component* accept = &ctx.c("btn_site_accept");
    // Tag 1 accepts and -1 cancels; a double click in the list accepts too. The accept button is
    // the context of each connection, so the connections end with it.
    QObject::connect(accept, &Component::clicked, accept, [accept] { accept->setTag(1); });
    QObject::connect(&ctx.c("btn_site_cancel"), &Component::clicked, accept, [accept] { accept->setTag(-1); });
    QObject::connect(&ctx.c("list_sites"), &Component::doubleClicked, accept, [accept] { accept->setTag(1); });
}

void click_select_site(AppContext& ctx, bool delete_mode) {
    click_disconnect(ctx);
    ctx.c("pgcMain").setEnabled(false);
    // Changes are written before the panel opens, while the site they belong to is still current.
    save_changed_blocks(ctx);
    int choice = show_site_panel(ctx, delete_mode ? SitePanelMode::Delete : SitePanelMode::Select, {});
    QStringList names = selected_names(ctx);
    if (choice > 0 && !names.isEmpty()) {
        if (!delete_mode) {
            switch_site(ctx, s(names.first()));
        } else if (!ctx.op || ctx.op->ask_ok_cancel(kDeleteQuestion, kDeleteTitle)) {
            bool current_deleted = false;
            for (const QString& n : names) {
                remove_site_files(files_of(ctx, s(n)));
                if (s(n) == ctx.state.site_name) current_deleted = true;
            }
            // When the current site is among those deleted, the site named kDefaultSiteName
            // becomes current.
            if (current_deleted) switch_site(ctx, kDefaultSiteName);
        }
    }
    hide_site_panel(ctx);
}

void click_add_site(AppContext& ctx, bool modify) {
    click_disconnect(ctx);
    ctx.c("pgcMain").setEnabled(false);
    save_changed_blocks(ctx);
    const std::string current = ctx.state.site_name;
    int choice = show_site_panel(ctx, SitePanelMode::Entry, modify ? q(current) : QString());
    std::string name;
    // The panel is shown again after each rejected name until a valid name is entered or the
    // operator cancels.
    while (choice > 0) {
        name = clean_site_name(s(ctx.c("edit_site_name").text()));
        if (q(name).compare(kExpertFlashName, Qt::CaseInsensitive) == 0) {
            ctx.c("btn_flash_firmware").setVisible(true);
            // The name is cleared, so the check at the end makes no site change.
            name.clear();
            break;
        }
        // A change of case only is allowed for the current site, e.g. "Plant" to "PLANT", although
        // site_exists_ignoring_case finds plant.cfg.
        bool renamed_in_place = modify && q(name).compare(q(current), Qt::CaseInsensitive) == 0;
        if (!name.empty() && (renamed_in_place || !site_exists_ignoring_case(ctx, q(name)))) break;
        if (ctx.op) ctx.op->message(kAddError, kAddErrorTitle, Operator::Icon::Error);
        ctx.c("edit_site_name").setText({});
        choice = run_dialog_panel(ctx, "pnlSites", "btn_site_accept", DialogPanelOptions::kept_shown());
        name.clear();
    }
    // A name equal to the current one needs nothing; when adding, the new site starts as the
    // current configuration under the new name.
    if (choice > 0 && !name.empty() && name != current) {
        SiteFiles old_files = files_of(ctx, current);
        SiteFiles new_files = files_of(ctx, name);
        ctx.cfg().main_info.site_name = name;
        // The new file is complete before anything of the old site is removed.
        if (ctx.cfg().save(new_files.config)) {
            if (modify) {
                move_log(old_files.log, new_files.log);
                move_log(old_files.com_log, new_files.com_log);
                // The old file is removed only when the paths differ, since with equal paths that
                // would delete the file just saved.
                if (old_files.config != new_files.config) {
                    move_pending_changes(old_files.config, new_files.config);
                    QFile::remove(q(old_files.config));
                }
            }
            set_site_files(ctx, name);
            update_root_config_file(ctx);
        } else {
            // The name is put back, so memory matches the site that is still current.
            ctx.cfg().main_info.site_name = current;
            if (ctx.op)
                ctx.op->message("The configuration could not be saved to\n" + q(new_files.config), "Save Error",
                                Operator::Icon::Error);
        }
    }
    hide_site_panel(ctx);
}

void bind_site_buttons(AppContext& ctx) {
    // The lambdas keep this pointer, so the context has to outlive the buttons.
    AppContext* c = &ctx;
    auto bind = [&](const char* name, std::function<void()> f) {
        Component* b = &ctx.c(name);
        QObject::connect(b, &Component::clicked, b, std::move(f));
    };
    bind("btn_select_site", [c] { click_select_site(*c, false); });
    bind("btn_delete_site", [c] { click_select_site(*c, true); });
    bind("btn_add_site", [c] { click_add_site(*c, false); });
    bind("btn_change_site", [c] { click_add_site(*c, true); });
    // True exports and false imports.
    bind("btn_export_config", [c] { click_import_config(*c, true); });
    bind("btn_import_config", [c] { click_import_config(*c, false); });
}

}  // namespace ondrel
