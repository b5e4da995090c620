// The "Radios " page: the two expansion audio boards and their radio receivers.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_radios.h"

namespace ondrel::ui {

QWidget* make_radios_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::RadiosPage>(ctx, parent); }

}  // namespace ondrel::ui
