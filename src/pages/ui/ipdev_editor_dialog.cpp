#include "pages/ui/ipdev_editor_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/dialog_placement.h"
#include "core/ui/page_binder.h"
#include "pages/ui/form_page.h"
#include "ui_ipdev_fips_selection.h"
#include "ui_ipdev_ipgpo.h"
#include "ui_ipdev_sa.h"
#include "ui_ipdev_scte18.h"
#include "ui_ipdev_scte18_descriptors.h"
#include "ui_ipdev_scte18_exceptions.h"
#include "ui_ipdev_snmp.h"
#include "ui_ipdev_vision.h"

namespace ondrel::ui {
namespace {

// Sets a panel's layout up in the dialog and binds its widgets. Panels may share a component (the
// "Enable All Locations" box), so each is bound on its own.
template <typename Form>
void add_panel(AppContext& ctx, QDialog* dialog, QVBoxLayout* layout) {
    auto* form = new QWidget(dialog);
    Form panel;
    panel.setupUi(form);
    form->layout()->setContentsMargins(0, 0, 0, 0);
    apply_page_conventions(form);
    // A choice shows its whole text (the descriptor kinds are long), unlike the pages' narrow combos.
    for (auto* combo : form->findChildren<QComboBox*>()) combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(form);
    // Enter in a field presses no button: with several panels and their Add/Edit buttons, a stray Enter
    // would otherwise act on whichever button had focus last.
    for (auto* button : form->findChildren<QPushButton*>()) button->setAutoDefault(false);
    bind_named_widgets(form, ctx.vm);
}

}  // namespace

IpdevEditorDialog::IpdevEditorDialog(AppContext& ctx, QWidget* parent) : QDialog(parent) {
    setObjectName("Twnd_ipdev_cfg_gui");
    setWindowTitle("Encoder/Decoder Configuration");
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // the dialog fits the one panel shown
    layout->setSpacing(0);                             // the hidden panels take no room
    add_panel<Ui::IpdevSaPanel>(ctx, this, layout);
    add_panel<Ui::IpdevScte18Panel>(ctx, this, layout);
    add_panel<Ui::IpdevScte18DescriptorsPanel>(ctx, this, layout);
    add_panel<Ui::IpdevScte18ExceptionsPanel>(ctx, this, layout);
    add_panel<Ui::IpdevFipsSelectionPanel>(ctx, this, layout);
    add_panel<Ui::IpdevSnmpPanel>(ctx, this, layout);
    add_panel<Ui::IpdevIpgpoPanel>(ctx, this, layout);
    add_panel<Ui::IpdevVisionPanel>(ctx, this, layout);
    when_declared(ctx.vm, objectName(), this, [this](Component& c) { show_editor_while_visible(this, c); });
}

// The cancel button of the panel that is open: the editor waiting on it closes the panel.
void IpdevEditorDialog::cancel_open_panel() {
    for (auto* panel : findChildren<QGroupBox*>()) {
        if (!panel->objectName().startsWith("panel_") || !panel->isVisibleTo(this)) continue;
        for (auto* button : panel->findChildren<QPushButton*>())
            if (button->objectName().contains("cancel")) {
                button->click();
                return;
            }
    }
}

void IpdevEditorDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    cancel_open_panel();
}

void IpdevEditorDialog::reject() { cancel_open_panel(); }

}  // namespace ondrel::ui
