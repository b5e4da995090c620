// The site a command works on: --site, or the site last selected in the application folder.
#pragma once

#include <QString>
#include <optional>
#include <ostream>
#include <string>

#include "core/ops/cli_args.h"

namespace ondrel {

// The site of --site, or the site last selected in the folder (its root configuration file). The name
// must pass the site-name rule unchanged and its configuration file must exist; nullopt after a
// bad-usage message otherwise, or after a failure message when another process keeps the file locked
// (status, when given, tells which: kExitBadUsage or kExitFailed). No file is created or changed.
std::optional<std::string> cli_existing_site(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                             int* status = nullptr);
// The same for a command that offers --create-site (may_be_new): with it, a --site of a clean name that
// does not exist yet is accepted too.
std::optional<std::string> cli_site(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                    bool may_be_new, int* status = nullptr);

}  // namespace ondrel
