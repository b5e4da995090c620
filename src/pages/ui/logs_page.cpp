// The " Logs " page: the event log memo with its download and file tools.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_logs.h"

namespace ondrel::ui {

QWidget* make_logs_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::LogsPage>(ctx, parent); }

}  // namespace ondrel::ui
