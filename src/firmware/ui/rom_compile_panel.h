// The compile selection of "Compile ROM File": a page of the message dialog with the check list of
// S-record files, the prompt and its "OK" / "CANCEL" buttons, bound to the view model.
#pragma once

#include "core/ops/app_context.h"

class QDialog;

namespace ondrel::ui {

// Adds the page to the message dialog's layout; false when the dialog has none.
bool place_rom_compile_panel(AppContext& ctx, QDialog* dialog);

}  // namespace ondrel::ui
