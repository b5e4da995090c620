#include "core/ops/component_declarations.h"

namespace ondrel {

void declare_log_components(ViewModel& vm) {
    // The Logs page.
    vm.declare({"memo_eas_log", "radbtn_log_filter", "btn_get_log", "btnEraseLog", "btnPrintLog", "btnSaveLog",
                "btnClearLog", "cbWordWrapEAS", "cbShowRXLog"});
    // "Test Report": the window opens the test-compliance report of the current site's log.
    vm.declare({"btnTestReport"});
}

}  // namespace ondrel
