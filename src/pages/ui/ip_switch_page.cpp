// The "IP Switch " page: the IP switch device list.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_ip_switch.h"

namespace ondrel::ui {

QWidget* make_ip_switch_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::IpSwitchPage>(ctx, parent); }

}  // namespace ondrel::ui
