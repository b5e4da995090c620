/*
 * Runs each module's declaration function on one view model; declare skips existing names, so
 * repeating this or sharing names adds nothing.
 */
#include "core/ops/component_declarations.h"

namespace ondrel {

void declare_all_components(ViewModel& vm) {
    declare_app_components(vm);
    declare_link_components(vm);
    declare_site_components(vm);
    declare_log_components(vm);
    declare_firmware_components(vm);
    declare_upgrade_components(vm);

    declare_burn_firmware_components(vm);
    declare_audio_upload_components(vm);
    declare_cap_components(vm);
}

}  // namespace ondrel
