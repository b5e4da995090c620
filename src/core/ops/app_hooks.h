// The calls that go up to the layers above, each set by the layer that provides it as its source
// file is loaded. A folder below the application starts and ends a context of its own as the window
// does (a command, a fleet run) and refills the window after it changed the configuration (a site
// switch, an import, a retrieve); the closing question programs the unit through the transfer.
#pragma once

#include <functional>

#include "core/ops/app_context.h"

namespace ondrel {

// Set by the application's start-up (src/app/ops/startup.cpp). Calling one that no layer set
// throws std::bad_function_call.
struct AppHooks {
    // FormCreate: folders, start-up clean-up, the root and current site files, the pages.
    std::function<void(AppContext&)> form_create;
    // FormDestroy: closes the links and writes back what changed.
    std::function<void(AppContext&)> form_destroy;
    // Fills the pages, the caption, the status bar and the About text from the configuration.
    std::function<void(AppContext&, bool setup)> build_pages;
};
AppHooks& app_hooks();

// The configuration programming run when the operator answers Yes to programming now; set by the
// transfer subsystem when it is present.
extern void (*program_configuration_hook)(AppContext& ctx);

}  // namespace ondrel
