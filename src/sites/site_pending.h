// Whether a site has changes not yet programmed into its unit: the window's "configuration changed"
// notice, kept per site in a small file beside the site's configuration file (NAME.cfg.pending), so
// the fleet knows it for every site and the notice shows again when the site is opened. The
// configuration file itself is left as it is, so every version reads it as before.
#pragma once

#include <string>

namespace ondrel {

// The marker file of a configuration file: its path with ".pending" added.
std::string pending_changes_file(const std::string& config_file);
bool has_pending_changes(const std::string& config_file);
// Writes the marker (atomically, owner-only) or removes it. True when the marker is as asked.
bool set_pending_changes(const std::string& config_file, bool pending);
// A renamed site takes its marker along.
bool move_pending_changes(const std::string& from_config_file, const std::string& to_config_file);

}  // namespace ondrel
