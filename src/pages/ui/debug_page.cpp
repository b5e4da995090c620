// The "Debug" page: its own page control with the "   Flash   " and "  Terminal  " pages, and the
// "Show Debug" check box.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_debug.h"

namespace ondrel::ui {

QWidget* make_debug_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::DebugPage>(ctx, parent); }

}  // namespace ondrel::ui
