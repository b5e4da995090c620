// Handlers of the main window itself: page changes, the changed-configuration notice and the About panel.
#pragma once

#include "core/ops/app_context.h"

namespace ondrel {

// pgcMainChange: writes pending changes, then fills or empties the log memo for the new page.
void pgc_main_change(AppContext& ctx, int new_index);
// dblclick_config_changed: offers to program the unit now.
void dblclick_config_changed(AppContext& ctx);
// The About panel: shown over the whole window with the program caption and the board information of
// the last retrieve; OK hides it again.
void click_about(AppContext& ctx);
void click_close_about(AppContext& ctx);

}  // namespace ondrel
