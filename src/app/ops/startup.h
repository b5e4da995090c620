// Start-up, first showing and closing of the main window.
#pragma once

#include <QString>

#include "core/ops/app_context.h"
#include "core/ops/app_folder.h"
#include "core/ops/app_hooks.h"
#include "core/ops/app_texts.h"
#include "core/ops/config_changed_notice.h"

namespace ondrel {

// FormCreate: folders, start-up clean-up, the root and current site files, the pages.
void form_create(AppContext& ctx);
// FormShow: the first showing.
void form_show(AppContext& ctx);
// FormCloseQuery: true when the window may close. May ask to program the unit first.
bool form_close_query(AppContext& ctx);
// FormDestroy: writes back what changed.
void form_destroy(AppContext& ctx);
// Fills the pages, the caption, the status bar and the About text from the configuration.
void build_pages(AppContext& ctx, bool setup);
// Applies the "Show Debug" check box to the debug-only controls.
void apply_debug_mode(AppContext& ctx, bool debug);

}  // namespace ondrel
