/*
 * Implements the modal editor protocol. wire_editor_panel declares and hides the dialog and panel,
 * and makes the accept and cancel buttons set the accept button's Tag to 1 or -1. An EditorSession
 * disables pgcMain, clears that Tag and shows the panel; its destructor hides both and re-enables
 * the pages. run waits through run_dialog_panel, repeating until take_back succeeds (and confirm,
 * when given, agrees) or the wait returns negative. The grid helpers read the selection and
 * tab-separated cells, and wire_grid_keys maps the KeyPressed property to callbacks.
 */
#include "pages/ops/modal_editor.h"

#include <QVariant>

#include "core/ops/dialog_panel.h"

namespace ondrel {

void wire_editor_panel(AppContext& ctx, const EditorPanel& p) {
    ctx.vm.declare({p.dialog, p.panel, p.accept});
    if (!p.cancel.isEmpty()) ctx.vm.declare({p.cancel});
    ctx.c(p.dialog).setCaption("Encoder/Decoder Configuration");
    ctx.c(p.dialog).setVisible(false);
    ctx.c(p.panel).setVisible(false);
    Component* accept = &ctx.c(p.accept);
    QObject::connect(accept, &Component::clicked, accept, [accept] { accept->setTag(1); });
    if (!p.cancel.isEmpty())
        QObject::connect(&ctx.c(p.cancel), &Component::clicked, accept, [accept] { accept->setTag(-1); });
}

EditorSession::EditorSession(AppContext& ctx, const EditorPanel& p) : ctx_(ctx), p_(p) {
    ctx_.c("pgcMain").setEnabled(false);
    ctx_.c(p_.accept).setTag(0);
    ctx_.c(p_.panel).setVisible(true);
    ctx_.c(p_.dialog).setVisible(true);
}

EditorSession::~EditorSession() {
    ctx_.c(p_.panel).setVisible(false);
    ctx_.c(p_.dialog).setVisible(false);
    ctx_.c("pgcMain").setEnabled(true);
}

bool EditorSession::run(const std::function<bool()>& take_back, const QString& error_text,
                        const QString& error_title, const std::function<bool()>& confirm) {
    for (;;) {
        // The panel stays up until the session ends: a refused answer is asked again.
        if (run_dialog_panel(ctx_, p_.panel, p_.accept, DialogPanelOptions::kept_shown(p_.dialog)) < 0) return false;
        if (take_back()) {
            if (!confirm || confirm()) return true;
            continue;
        }
        // After the message the loop waits again, with the panel still shown.
        if (ctx_.op) ctx_.op->message(error_text, error_title, Operator::Icon::Error);
    }
}

int selected_row(AppContext& ctx, const QString& grid) {
    Component& g = ctx.c(grid);
    int row = g.itemIndex();
    return row >= 0 && row < g.lines().size() ? row : -1;
}

QString grid_cell(AppContext& ctx, const QString& grid, int row, int column) {
    // QStringList::value gives an empty string for a column the line does not have.
    return ctx.c(grid).line(row).split('\t').value(column);
}

void wire_grid_keys(AppContext& ctx, const QString& grid, std::function<void()> on_enter,
                    std::function<void()> on_delete) {
    Component* g = &ctx.c(grid);
    QObject::connect(g, &Component::changed, g, [g, on_enter = std::move(on_enter), on_delete = std::move(on_delete)] {
        QString key = g->property("KeyPressed").toString();
        if (key.isEmpty()) return;
        // Cleared before the handler runs, so each key press is handled once.
        g->setProperty("KeyPressed", QVariant());
        if (key == "Enter" && on_enter) on_enter();
        if (key == "Delete" && on_delete) on_delete();
    });
}

}  // namespace ondrel
