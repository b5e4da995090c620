// The "General " page: system, time, character generator, telephone/modem and network settings.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_general.h"

namespace ondrel::ui {

QWidget* make_general_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::GeneralPage>(ctx, parent); }

}  // namespace ondrel::ui
