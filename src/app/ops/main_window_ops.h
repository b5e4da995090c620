// Handlers of the main window itself: page changes and the changed-configuration notice.
#pragma once

#include "app/ops/app_context.h"

namespace ondrel {

// pgcMainChange: writes pending changes, then fills or empties the log memo for the new page.
void pgc_main_change(AppContext& ctx, int new_index);
// dblclick_config_changed: offers to program the unit now.
void dblclick_config_changed(AppContext& ctx);

}  // namespace ondrel
