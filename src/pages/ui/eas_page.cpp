// The " EAS  " page: EAS settings, the automatic weekly test window and the event table.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_eas.h"

namespace ondrel::ui {

QWidget* make_eas_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::EasPage>(ctx, parent); }

}  // namespace ondrel::ui
