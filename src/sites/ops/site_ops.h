// The site database operations on the current site: its files, switching, the root configuration
// file and the write-back of changed blocks.
#pragma once

#include <QString>
#include <mutex>

#include "core/ops/app_context.h"
#include "link/ops/session.h"

namespace ondrel {

// Computes the three site file names from a name (empty: the root files) and shows the name.
void set_site_files(AppContext& ctx, const std::string& name);
// How a site file was found when loading it, which tells whether it is to be written anew.
enum class SiteFileLoad {
    Current,   // read as a configuration file: it needs no rewrite unless something changed
    Rewrite,   // missing, imported from an older file, or unreadable and kept aside: write it anew
    KeepAsIs,  // unreadable and could not be copied aside: it is the only copy, never write over it
};
// Loads a site file into the configuration; a file that cannot be read at all is copied aside first,
// because the defaults are written over it next. When that copy fails the operator is told.
SiteFileLoad load_site_file(AppContext& ctx, const std::string& path);
// Makes a site current: loads its file (defaults when missing), stores the name, and saves the file
// when it is not yet a configuration file or its content changed; an unchanged file is left untouched.
void switch_site(AppContext& ctx, const std::string& name);
// The root configuration file of the application folder: the folder's selected site and its settings.
std::string root_config_file(const AppFolders& folders);
// Rewrites the main information block of the root configuration file, unless it already holds it.
bool update_root_config_file(AppContext& ctx);
// The root configuration file is one for the whole folder: contexts of this process running at once on
// threads of their own (the fleet's sites) hold this while they read or write it. Recursive, since
// starting or switching a site rewrites it inside a caller's turn.
std::recursive_mutex& root_config_file_mutex();
// Writes the changed blocks into the current site's file; reports a failure to the operator.
bool save_changed_blocks(AppContext& ctx);

// The operator's consent before the defaults that stand in for a file's missing or damaged blocks go
// into a unit or a site as its own: shows which blocks and what would happen (what_happens), and asks.
// True when there are no such blocks or the operator accepted them.
bool accept_default_blocks(AppContext& ctx, const SiteConfig& cfg, const QString& file, const QString& what_happens,
                           const QString& title);

// True when a site file of that name exists, ignoring case, so site names stay distinct on every platform.
bool site_exists_ignoring_case(const AppContext& ctx, const QString& name);

// Connects the site panel's buttons and list to the accept Tag the site operations wait on.
void wire_site_panel(AppContext& ctx);

// Connects the main page's site buttons (select, delete, add, modify, export, import) to their handlers.
void bind_site_buttons(AppContext& ctx);

// The handlers of the site buttons.
void click_select_site(AppContext& ctx, bool delete_mode);
void click_add_site(AppContext& ctx, bool modify);

}  // namespace ondrel
