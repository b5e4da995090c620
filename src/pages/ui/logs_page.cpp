// The " Logs " page: the event log memo with its download and file tools.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_logs.h"

namespace ondrel::ui {

QWidget* make_logs_page(AppContext& ctx, QWidget* parent) {
    return make_form_page<Ui::LogsPage>(ctx, parent, [](AppContext& c, QWidget*) {
        // The log starts wrapped as "Word Wrap" says (a memo of its own would wrap, the box starts clear).
        if (c.vm.has("memo_eas_log") && c.vm.has("cbWordWrapEAS") && !c.c("memo_eas_log").property("WordWrap").isValid())
            c.c("memo_eas_log").setProperty("WordWrap", c.c("cbWordWrapEAS").checked());
    });
}

}  // namespace ondrel::ui
