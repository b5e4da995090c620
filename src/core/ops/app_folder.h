// The application folder a context works in, and the folders under it.
#pragma once

#include <QString>

#include "core/ops/app_context.h"

namespace ondrel {

// Sets the folders from the application folder (ending with '/').
void set_app_folder(AppContext& ctx, const QString& app_folder);

}  // namespace ondrel
