#include "core/ops/component_declarations.h"

namespace ondrel {

void declare_app_components(ViewModel& vm) {
    // The main window, its page control and pages, the status bar and the changed-configuration notice.
    vm.declare({"Tondrel_wnd", "pgcMain", "main_status_bar", "panel_config_changed", "label_curr_site", "lblAbout", "pnlAbout",
                "mmoAbout", "btn_about", "btn_close_about", "cbDebug", "tab_ctl_debug"});
    QStringList pages;
    for (const auto& page : ViewModel::main_pages()) pages << page.first;
    vm.declare(pages);
    // The firmware upgrade panels, which closing the window looks at; hidden until an upgrade shows them.
    for (const char* panel : {"pnlUpgradeFirmware", "pnlUpgradingFirmwareFiles"}) {
        if (vm.has(panel)) continue;
        vm.declare({panel});
        vm[panel].setVisible(false);
    }
    // Controls shown only in debug mode.
    vm.declare({"btnEOMencode", "btn_open_cap_debug", "btn_flash_firmware"});
    // The message dialog: wait text, its CANCEL button, and the busy panel every multi-step operation shows.
    vm.declare({"Tondrel_dialog_wnd", "lblWait", "btnEXT", "pnlULoad", "lblULoad", "barUload", "btnFAbort", "cbTerm"});
    // The main page's operation buttons; the transfer operations bind their handlers.
    vm.declare({"btn_program_config", "btn_retrieve_config", "btn_query_config", "btn_set_time", "btn_program_time",
                "btn_get_time", "btn_enable_ean_test_msg", "btnCFGaudio", "btnAXPup", "btnBurnIP",
                "btn_program_user_defaults", "btn_export_config", "btn_import_config"});
    // The status bar's note after an operation and the link state.
    vm.declare({"status_notice", "status_link"});
    // Configuration page fields that operations read or refresh.
    vm.declare({"grid_events", "edit_endec_ip", "edit_endec_ip_mask", "edit_endec_gateway", "edit_endec_dns1",
                "edit_endec_dns2"});
}

}  // namespace ondrel
