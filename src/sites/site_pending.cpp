/*
 * The marker's presence alone is the flag; its text is only for a person who opens it.
 */
#include "sites/site_pending.h"

#include <unistd.h>

#include <cerrno>

#include "config/file_io.h"

namespace ondrel {
namespace {

constexpr char kMarkerText[] = "The configuration was changed and not yet programmed into the unit.\n";

}  // namespace

std::string pending_changes_file(const std::string& config_file) { return config_file + ".pending"; }

bool has_pending_changes(const std::string& config_file) {
    return !config_file.empty() && file_exists(pending_changes_file(config_file));
}

bool set_pending_changes(const std::string& config_file, bool pending) {
    if (config_file.empty()) return false;
    const std::string marker = pending_changes_file(config_file);
    // An existing marker is left as it is; sizeof minus 1 leaves out the array's terminating NUL.
    if (pending) return file_exists(marker) || write_file_atomically(marker, kMarkerText, sizeof kMarkerText - 1);
    // A marker that is already absent counts as removed.
    return ::unlink(marker.c_str()) == 0 || errno == ENOENT;
}

bool move_pending_changes(const std::string& from_config_file, const std::string& to_config_file) {
    if (!has_pending_changes(from_config_file)) return true;
    // The new marker is written before the old one is removed, so a failure never leaves the site
    // without one.
    return set_pending_changes(to_config_file, true) && set_pending_changes(from_config_file, false);
}

}  // namespace ondrel
