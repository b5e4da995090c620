#include "core/ops/component_declarations.h"

namespace ondrel {

void declare_link_components(ViewModel& vm) {
    // The main page's communication settings and buttons.
    vm.declare({"edit_comm_device", "btn_select_comm_dev", "edit_comm_ip", "spin_comm_tcp_port", "edit_comm_tel_num",
                "edit_comm_password", "cb_remember_password", "btn_connect", "btn_disconnect", "lbl_mac_address"});
    // The message dialog's transport panel and device panel.
    vm.declare({"pnlComSel", "radComSel", "btnComSel", "pnlComDev", "list_comm_devices", "btn_comm_dev_accept"});
    // The terminal.
    vm.declare({"mmoRXtx", "cbRXdsp", "cbTXdsp", "cbENterm"});
}

}  // namespace ondrel
