/*
 * Builds one application-modal dialog holding a wait text, a stop button and four panels (busy
 * steps, site picker, transport choice, port or modem choice), each bound to components the
 * context names. The view model decides what shows by setting those components' Visible, and the
 * dialog's own visibility and title follow "Tondrel_dialog_wnd". Answers mostly come back as tags
 * on button components, 1 to go on and -1 to cancel, besides the clicked and edited signals
 * binding provides. Escape and the window's close button go through reject, which answers for
 * whichever panels are visible and leaves hiding to the view model.
 */
#include "core/ui/message_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/binding.h"
#include "core/ui/dialog_placement.h"

namespace ondrel::ui {

// Every widget is built and bound before the final sync, so the dialog is already filled in by the
// time it first shows.
MessageDialog::MessageDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("Tondrel_dialog_wnd");
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);

    // The wait label is not bound: its text and visibility are set by sync_wait below.
    auto* wait = new QLabel(this);
    wait->setObjectName("lblWait");
    wait->setAlignment(Qt::AlignCenter);
    wait->setWordWrap(true);
    layout->addWidget(wait);
    auto* ext = new QPushButton(this);
    ext->setToolTip("Stop Waiting for the Encoder/Decoder");
    bind_button(ext, ctx.c("btnEXT"));
    layout->addWidget(ext, 0, Qt::AlignCenter);

    // The busy panel of multi-step operations.
    auto* busy = new QGroupBox(this);
    auto* busy_layout = new QVBoxLayout(busy);
    auto* busy_label = new QLabel(busy);
    busy_label->setWordWrap(true);
    bind_label(busy_label, ctx.c("lblULoad"));
    auto* bar = new QProgressBar(busy);
    bind_progress(bar, ctx.c("barUload"));
    auto* abort_row = new QHBoxLayout;
    auto* abort = new QPushButton(busy);
    abort->setToolTip("Stop the Operation in Progress");
    bind_button(abort, ctx.c("btnFAbort"));
    auto* term = new QCheckBox(busy);
    bind_check(term, ctx.c("cbTerm"));
    abort_row->addWidget(abort);
    abort_row->addStretch();
    abort_row->addWidget(term);
    busy_layout->addWidget(busy_label);
    busy_layout->addWidget(bar);
    busy_layout->addLayout(abort_row);
    bind_widget(busy, ctx.c("pnlULoad"));
    layout->addWidget(busy);

    // The site panel: a list to pick from or a name to enter.
    auto* sites = new QGroupBox(this);
    auto* sites_layout = new QVBoxLayout(sites);
    auto* title = new QLabel(sites);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    bind_label(title, ctx.c("label_site_title"));
    list_ = new QListWidget(sites);
    // The filter lets Enter or Delete on the site list answer the panel (eventFilter below).
    list_->installEventFilter(this);
    bind_list(list_, ctx.c("list_sites"));
    auto* name_label = new QLabel(sites);
    bind_label(name_label, ctx.c("label_site_name"));
    auto* name = new QLineEdit(sites);
    // Set before binding, so bind_edit seeds a component with no MaxLength with 30.
    name->setMaxLength(30);
    bind_edit(name, ctx.c("edit_site_name"));
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(sites);
    accept->setDefault(true);
    bind_button(accept, ctx.c("btn_site_accept"));
    auto* cancel = new QPushButton(sites);
    cancel->setToolTip("Close Without Changing Any Site");
    bind_button(cancel, ctx.c("btn_site_cancel"));
    // The accept button deletes in the delete panel and takes the site chosen or named otherwise.
    Component* accept_c = &ctx.c("btn_site_accept");
    // The tip depends on the caption being exactly "DELETE".
    auto sync_accept_tip = [accept, accept_c] {
        accept->setToolTip(accept_c->caption() == "DELETE" ? "Delete the Checked Sites and Their Configuration Files"
                                                           : "Go On with the Site Chosen or Named Here");
    };
    sync_accept_tip();
    connect(accept_c, &Component::changed, accept, sync_accept_tip);
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    sites_layout->addWidget(title);
    sites_layout->addWidget(list_);
    sites_layout->addWidget(name_label);
    sites_layout->addWidget(name);
    sites_layout->addLayout(buttons);
    bind_widget(sites, ctx.c("pnlSites"));
    layout->addWidget(sites);

    // The transport choice: serial/modem or Ethernet.
    auto* transport = new QGroupBox("Communications", this);
    auto* transport_layout = new QVBoxLayout(transport);
    auto* choices = new QWidget(transport);
    bind_radio_group(choices, ctx.c("radComSel"));
    auto* transport_accept = new QPushButton(transport);
    transport_accept->setToolTip("Reach the Encoder/Decoder the Way Chosen");
    bind_button(transport_accept, ctx.c("btnComSel"));
    transport_layout->addWidget(choices);
    transport_layout->addWidget(transport_accept, 0, Qt::AlignRight);
    bind_widget(transport, ctx.c("pnlComSel"));
    layout->addWidget(transport);
    Component* transport_tag = &ctx.c("btnComSel");
    // Clicking the transport button sets tag 1, the same value reject sets for it, so Escape also
    // goes on with the transport chosen.
    connect(transport_tag, &Component::clicked, this, [transport_tag] { transport_tag->setTag(1); });

    // The serial port or modem choice.
    auto* devices = new QGroupBox("Select a Port or Modem", this);
    auto* devices_layout = new QVBoxLayout(devices);
    auto* device_list = new QListWidget(devices);
    bind_list(device_list, ctx.c("list_comm_devices"));
    auto* device_buttons = new QHBoxLayout;
    auto* device_accept = new QPushButton("ACCEPT", devices);
    auto* device_cancel = new QPushButton("CANCEL", devices);
    device_accept->setToolTip("Reach the Encoder/Decoder Through the Port or Modem Chosen");
    device_cancel->setToolTip("Close Without Changing the Port or Modem");
    device_buttons->addStretch();
    device_buttons->addWidget(device_accept);
    device_buttons->addWidget(device_cancel);
    devices_layout->addWidget(device_list);
    devices_layout->addLayout(device_buttons);
    bind_widget(devices, ctx.c("pnlComDev"));
    layout->addWidget(devices);
    // The port or modem buttons are bound to no component; they answer only through this tag: 1
    // for accept or a double click on a device, -1 for cancel.
    Component* device_tag = &ctx.c("btn_comm_dev_accept");
    connect(device_accept, &QPushButton::clicked, this, [device_tag] { device_tag->setTag(1); });
    connect(device_list, &QListWidget::itemDoubleClicked, this, [device_tag] { device_tag->setTag(1); });
    connect(device_cancel, &QPushButton::clicked, this, [device_tag] { device_tag->setTag(-1); });

    // One message at a time: the wait text gives way to a panel that carries its own (the busy panel's
    // current step, the site picker, the transport choice), except while a connect can be cancelled.
    auto sync_wait = [wait, &ctx] {
        Component& text = ctx.c("lblWait");
        // The busy panel speaks for itself only while it is visible and its step text is not
        // empty.
        const bool busy_says = ctx.c("pnlULoad").visible() && !ctx.c("lblULoad").caption().isEmpty();
        const bool panel_says = ctx.c("pnlSites").visible() || ctx.c("pnlComSel").visible() || ctx.c("pnlComDev").visible();
        const bool connecting = ctx.c("btnEXT").visible();
        const QString shown = QString(text.caption()).replace("\r\n", "\n");
        if (wait->text() != shown) wait->setText(shown);
        // With the site panel visible the wait text hides, unless the stop button is visible,
        // which keeps it shown whatever the panels say.
        wait->setVisible(text.visible() && !shown.isEmpty() && (connecting || (!busy_says && !panel_says)));
    };
    sync_wait();
    // The wait text is reworked whenever any of the seven components it reads changes.
    for (const char* name : {"lblWait", "pnlULoad", "lblULoad", "pnlSites", "pnlComSel", "pnlComDev", "btnEXT"})
        connect(&ctx.c(name), &Component::changed, wait, sync_wait);

    auto& dialog = ctx.c("Tondrel_dialog_wnd");
    // The title is updated every time, but the dialog is shown or hidden only on a mismatch and
    // placed only when it becomes visible.
    auto sync = [this, &dialog] {
        setWindowTitle(dialog.caption());
        if (dialog.visible() != isVisible()) {
            setVisible(dialog.visible());
            if (dialog.visible()) place_dialog(this);
        }
    };
    sync();
    connect(&dialog, &Component::changed, this, sync);
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto key = static_cast<QKeyEvent*>(event)->key();
        bool multi = ctx_.c("list_sites").multiSelect();
        // In a single-choice list Enter takes the site; in a multiple-choice list (the delete
        // panel) Delete does. The key is consumed so the list does nothing more with it.
        if ((!multi && (key == Qt::Key_Return || key == Qt::Key_Enter)) || (multi && key == Qt::Key_Delete)) {
            ctx_.c("btn_site_accept").setTag(1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog::reject is not called, so Escape never hides the dialog itself; each visible panel gets
// its cancel answer, except the transport choice, which gets 1.
void MessageDialog::reject() {
    if (ctx_.c("pnlSites").visible()) ctx_.c("btn_site_accept").setTag(-1);
    if (ctx_.c("pnlComDev").visible()) ctx_.c("btn_comm_dev_accept").setTag(-1);
    if (ctx_.c("pnlComSel").visible()) ctx_.c("btnComSel").setTag(1);
    if (ctx_.c("pnlSCompile").visible()) ctx_.c("btnSCompile").setTag(-1);
}

void MessageDialog::closeEvent(QCloseEvent* event) {
    // Closing the dialog's window counts as its cancel buttons.
    reject();
    // Ignoring the event keeps the window open until the view model hides it.
    event->ignore();
}

}  // namespace ondrel::ui
