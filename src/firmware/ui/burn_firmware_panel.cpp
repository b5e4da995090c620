#include "firmware/ui/burn_firmware_panel.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "core/ui/page_binder.h"
#include "ui_panel_burn_firmware.h"

namespace ondrel::ui {

bool place_burn_firmware_panel(AppContext& ctx, QWidget* window) {
    auto* group = window->findChild<QGroupBox*>("panel_burn_firmware");
    if (!group) return false;
    auto* layout = group->layout() ? group->layout() : new QVBoxLayout(group);
    auto* form = new QWidget(group);
    Ui::panel_burn_firmware_form().setupUi(form);
    layout->addWidget(form);
    bind_named_widgets(form, ctx.vm);
    return true;
}

}  // namespace ondrel::ui
