// The notice that the configuration changed and is not yet in the unit ("panel_config_changed").
#pragma once

#include "core/ops/app_context.h"

namespace ondrel {

// Shows or hides the changed-configuration notice.
void show_config_changed_notice(AppContext& ctx, bool visible);

}  // namespace ondrel
