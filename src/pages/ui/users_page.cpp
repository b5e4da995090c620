// The "Users " page: the user accounts.
#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_users.h"

namespace ondrel::ui {

QWidget* make_users_page(AppContext& ctx, QWidget* parent) { return make_form_page<Ui::UsersPage>(ctx, parent); }

}  // namespace ondrel::ui
