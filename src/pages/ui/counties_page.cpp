// The "Counties " page: the selected counties.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_counties.h"

namespace ondrel::ui {

QWidget* make_counties_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::CountiesPage>(ctx, parent); }

}  // namespace ondrel::ui
