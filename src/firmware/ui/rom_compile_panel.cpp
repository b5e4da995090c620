#include "firmware/ui/rom_compile_panel.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/binding.h"

namespace ondrel::ui {

bool place_rom_compile_panel(AppContext& ctx, QDialog* dialog) {
    auto* layout = qobject_cast<QBoxLayout*>(dialog->layout());
    if (!layout) return false;
    auto* panel = new QGroupBox("Select S-Record Files for ROM", dialog);
    panel->setObjectName("pnlSCompile");
    auto* panel_layout = new QVBoxLayout(panel);
    auto* list = new QListWidget(panel);
    list->setObjectName("cblSCompile");
    bind_check_list(list, ctx.c("cblSCompile"));
    auto* prompt = new QLabel(panel);
    prompt->setObjectName("lblSRecDlg");
    prompt->setWordWrap(true);
    bind_label(prompt, ctx.c("lblSRecDlg"));
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(panel);
    ok->setObjectName("btnSCompile");
    ok->setDefault(true);
    ok->setToolTip("Compile the Checked Files into the ROM File");
    bind_button(ok, ctx.c("btnSCompile"));
    auto* cancel = new QPushButton(panel);
    cancel->setObjectName("btnSRECcancel");
    cancel->setToolTip("Close Without Compiling");
    bind_button(cancel, ctx.c("btnSRECcancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    panel_layout->addWidget(list);
    panel_layout->addWidget(prompt);
    panel_layout->addLayout(buttons);
    bind_widget(panel, ctx.c("pnlSCompile"));
    layout->addWidget(panel);
    return true;
}

}  // namespace ondrel::ui
