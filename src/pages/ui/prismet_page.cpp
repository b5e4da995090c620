// The "Prismet" page: vision overlay devices, their display settings and digital audio files.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_prismet.h"

namespace ondrel::ui {

QWidget* make_prismet_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::PrismetPage>(ctx, parent); }

}  // namespace ondrel::ui
