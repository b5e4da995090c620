// Places the advanced firmware utility's form (panel_burn_firmware.ui) into its group on the Utilities
// page and binds its widgets to the view model.
#pragma once

#include "core/ops/app_context.h"

class QWidget;

namespace ondrel::ui {

// Finds the group "panel_burn_firmware" under window and fills it with the form; false when the
// window has no such group.
bool place_burn_firmware_panel(AppContext& ctx, QWidget* window);

}  // namespace ondrel::ui
