#include "app/ops/dialog_panel.h"

#include "app/ops/event_pump.h"

namespace ondrel {

int run_dialog_panel(AppContext& ctx, const QString& panel, const QString& accept) {
    ctx.c(accept).setTag(0);
    ctx.c(panel).setVisible(true);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
    if (ctx.op) ctx.op->panel_shown(panel);
    EventPump::wait_until([&] { return ctx.c(accept).tag() != 0; }, -1);
    ctx.c(panel).setVisible(false);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    return ctx.c(accept).tag();
}

}  // namespace ondrel
