/*
 * Works out which site a command-line command acts on, either from --site or from the site name in
 * the application folder's root configuration file, and checks it before the caller touches any
 * files. cli_existing_site is cli_site with may_be_new false. The status starts as bad usage and
 * is raised to failed only when a lock conflict is taken, so a caller that returns the status
 * after nullopt reports the right kind of refusal.
 */
#include "sites/ops/cli_site_choice.h"

#include "config/config_container.h"
#include "config/file_io.h"
#include "config/main_info.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

// Plain concatenation adds "Configs/" with no separator of its own, so app_folder must already end
// in one.
std::string configs_folder_of(const QString& app_folder) { return app_folder.toStdString() + "Configs/"; }

}  // namespace

std::optional<std::string> cli_existing_site(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                             int* status) {
    return cli_site(args, app_folder, err, false, status);
}

std::optional<std::string> cli_site(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                    bool may_be_new, int* status) {
    // Bad usage is the default outcome, and only the locked lambda changes it to kExitFailed, so
    // every nullopt return leaves a status that fits.
    if (status) *status = kExitBadUsage;
    // Another process holding a site or root file past the bounded wait: said, with the holder.
    auto locked = [&] {
        auto conflict = take_lock_conflict();
        if (!conflict) return false;
        args.failed(err, describe_lock_conflict(*conflict));
        if (status) *status = kExitFailed;
        return true;
    };
    std::string name;
    if (args.is_set("site")) {
        name = args.value_of("site").toStdString();
    } else {
        MainInfoBlock root;
        // The root file is found through site_files with only the application folder filled in; a
        // failed read that is not a lock means no site was ever selected there.
        if (!read_main_info(site_files({}, app_folder.toStdString(), {}, {}).config, root)) {
            if (locked()) return std::nullopt;
            args.bad_usage(err, "no site was selected in " + app_folder.toStdString() + "; give --site NAME");
            return std::nullopt;
        }
        // A root file whose site name is empty selects the default site.
        name = root.site_name.empty() ? std::string(kDefaultSiteName) : root.site_name;
    }
    // The name becomes a file name: only a name the site-name rule keeps as it is can stay inside
    // the application folder.
    if (clean_site_name(name) != name) {
        args.bad_usage(err, "'" + name +
                                "' is not a site name (2 to 31 printable characters without \" ' . / : \\ and `)");
        return std::nullopt;
    }
    // The site's own file is looked up under the Configs folder, never beside the root file.
    const std::string file = site_files(name, {}, configs_folder_of(app_folder), {}).config;
    if (!file_exists(file)) {
        // A missing file is accepted only for a new site: the caller allows it, --create-site is
        // given, and the name came from --site rather than from the root file.
        if (may_be_new && args.is_set("create-site") && args.is_set("site")) return name;
        args.bad_usage(err, "no site \"" + name + "\" in " + configs_folder_of(app_folder) +
                                (may_be_new ? " (--create-site makes it)" : ""));
        return std::nullopt;
    }
    // A file that exists but does not read as a configuration may be held by another process, so
    // it is called "not a configuration file" only when no lock conflict is pending.
    if (!is_config_file(file)) {
        if (!locked()) args.bad_usage(err, file + ": not a configuration file");
        return std::nullopt;
    }
    return name;
}

}  // namespace ondrel
