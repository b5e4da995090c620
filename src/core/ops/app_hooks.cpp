/*
 * Keeps the upward hook table as a function-local static, beside the programming hook.
 */
#include "core/ops/app_hooks.h"

namespace ondrel {

AppHooks& app_hooks() {
    static AppHooks hooks;
    return hooks;
}

void (*program_configuration_hook)(AppContext& ctx) = nullptr;

}  // namespace ondrel
