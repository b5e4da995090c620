/*
 * Builds the root configuration file path: application folder plus default site name.
 */
#include "core/app_state.h"

#include "sites/site_names.h"

namespace ondrel {

std::string AppFolders::root_config_file() const { return app_folder + kDefaultSiteName + ".cfg"; }

}  // namespace ondrel
