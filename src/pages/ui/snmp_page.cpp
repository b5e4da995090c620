// The " SNMP " page: SNMP settings and the trap server list.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_snmp.h"

namespace ondrel::ui {

QWidget* make_snmp_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::SnmpPage>(ctx, parent); }

}  // namespace ondrel::ui
