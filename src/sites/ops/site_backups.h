// The dated copies of a site's file, kept before a retrieve or an import overwrites it.
#pragma once

#include <optional>
#include <string>

#include "core/ops/app_context.h"

namespace ondrel {

// The copy of the site file kept before a retrieve overwrites it: Configs/Backup/<site>_<date>.cfg,
// owner-only, never over another copy; the newest kBackupsKept copies of a site are kept. Returns the
// path written, empty when there was nothing to copy, nothing when the copy could not be made.
inline constexpr int kBackupsKept = 20;
std::optional<std::string> backup_site_file(AppContext& ctx);
// The folder of those copies (under the configuration folder; never listed as a site).
std::string backup_folder(const AppContext& ctx);

}  // namespace ondrel
