// The " Main " page: the selected site, the communications settings and the transfer buttons.
#include <QLabel>
#include <QPushButton>

#include "pages/ui/form_page.h"
#include "pages/ui/pages.h"
#include "ui_main.h"

namespace ondrel::ui {
namespace {

void main_page_rules(AppContext&, QWidget* form) {
    if (auto* site = form->findChild<QLabel*>("label_curr_site")) {
        QFont big = site->font();
        big.setBold(true);
        big.setPointSize(big.pointSize() + 3);
        site->setFont(big);
    }
    // The two-line captions of the operation buttons need the room.
    for (auto* b : form->findChild<QWidget*>("group_operations")->findChildren<QPushButton*>()) b->setMinimumHeight(48);
}

}  // namespace

QWidget* make_main_page(AppContext& ctx, QWidget* parent) {
    return make_form_page<Ui::MainPage>(ctx, parent, main_page_rules);
}

}  // namespace ondrel::ui
