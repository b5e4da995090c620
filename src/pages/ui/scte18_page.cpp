// The "SCTE-18 " page: the SCTE-18 recipient list.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_scte18.h"

namespace ondrel::ui {

QWidget* make_scte18_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::Scte18Page>(ctx, parent); }

}  // namespace ondrel::ui
