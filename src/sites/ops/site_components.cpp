#include "core/ops/component_declarations.h"

namespace ondrel {

void declare_site_components(ViewModel& vm) {
    // The main page's site buttons and the message dialog's site panel.
    vm.declare({"btn_select_site", "btn_add_site", "btn_delete_site", "btn_change_site", "pnlSites", "list_sites",
                "edit_site_name", "label_site_name", "label_site_title", "btn_site_accept", "btn_site_cancel",
                "btn_export_config", "btn_import_config"});
}

}  // namespace ondrel
