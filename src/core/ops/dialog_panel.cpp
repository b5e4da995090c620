/*
 * Shows a panel and its dialog, tells the operator seam, then blocks in the event loop without
 * limit until the accept button's Tag becomes non-zero.
 */
#include "core/ops/dialog_panel.h"

#include "core/ops/event_pump.h"

namespace ondrel {

int run_dialog_panel(AppContext& ctx, const QString& panel, const QString& accept, const DialogPanelOptions& options) {
    Component& answer = ctx.c(accept);
    // Resetting first keeps an answer left from an earlier showing from ending the wait at once.
    answer.setTag(0);
    ctx.c(panel).setVisible(true);
    ctx.c(options.dialog).setVisible(true);
    if (ctx.op) ctx.op->panel_shown(panel);
    EventPump::wait_until([&] { return answer.tag() != 0; }, -1);
    if (options.hide_when_answered) {
        ctx.c(panel).setVisible(false);
        ctx.c(options.dialog).setVisible(false);
    }
    return answer.tag();
}

}  // namespace ondrel
