// The "Utilities " page: its buttons, and the places of the upgrade, abort, encoder, CAP and advanced firmware panels.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_utilities.h"

namespace ondrel::ui {

QWidget* make_utilities_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::UtilitiesPage>(ctx, parent); }

}  // namespace ondrel::ui
