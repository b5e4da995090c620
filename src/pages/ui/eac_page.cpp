// The " EAC  " page: the EAC server list.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_eac.h"

namespace ondrel::ui {

QWidget* make_eac_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::EacPage>(ctx, parent); }

}  // namespace ondrel::ui
