// A modal panel of the message dialog: shown, announced to the operator seam, and waited for until its
// accept button's Tag is not 0 (the operator's answer); the Tag is returned.
#pragma once

#include "app/ops/app_context.h"

namespace ondrel {

int run_dialog_panel(AppContext& ctx, const QString& panel, const QString& accept);

}  // namespace ondrel
