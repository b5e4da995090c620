#include "pages/ui/endec_editor_dialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/dialog_placement.h"
#include "core/ui/page_binder.h"
#include "pages/ui/form_page.h"
#include "ui_endec_editor.h"

namespace ondrel::ui {

EndecEditorDialog::EndecEditorDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("Twnd_endec_cfg_gui");
    setWindowTitle(kEndecEditorCaption);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QWidget(this);
    Ui::EndecEditorDialog panels;
    panels.setupUi(form);
    apply_page_conventions(form);
    layout->addWidget(form);
    bind_named_widgets(form, ctx.vm);
    when_declared(ctx.vm, objectName(), this, [this](Component& c) { show_editor_while_visible(this, c); });
}

// The cancel button of the panel that is open: the list editor waiting on it closes the panel.
void EndecEditorDialog::cancel_open_panel() {
    for (auto* panel : findChildren<QGroupBox*>(Qt::FindChildrenRecursively)) {
        if (!panel->objectName().startsWith("panel_") || !panel->isVisibleTo(this)) continue;
        for (auto* button : panel->findChildren<QPushButton*>())
            if (button->objectName().endsWith("_cancel")) {
                button->click();
                return;
            }
    }
}

void EndecEditorDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    cancel_open_panel();
}

void EndecEditorDialog::reject() { cancel_open_panel(); }

}  // namespace ondrel::ui
