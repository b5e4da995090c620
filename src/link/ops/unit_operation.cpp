#include "link/ops/unit_operation.h"

#include "link/ops/session.h"
#include "link/reply_codes.h"

namespace ondrel {

UnitOperation::UnitOperation(AppContext& ctx, const QString& busy_text,
                             const std::function<bool(AppContext&)>& save_changes, bool with_log_on)
    : ctx_(ctx) {
    click_connect(ctx);
    if (!ctx.state.link.linked()) return;
    connected_ = true;
    ctx.c("pgcMain").setEnabled(false);
    ctx.c("lblULoad").setCaption(busy_text);
    ctx.c("btnFAbort").setTag(0);
    ctx.c("pnlULoad").setVisible(true);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
    if (ctx.cfg().config_changed) save_changes(ctx);
    if (with_log_on) {
        session_ = log_on(ctx, QString::fromStdString(link_settings_from_components(ctx).password));
        if (session_ < kFirstSessionNumber) return;
    }
    ready_ = true;
}

UnitOperation::~UnitOperation() {
    if (!connected_) return;
    if (ctx_.state.link.linked() && session_ > 0) log_off(ctx_, session_);
    if (ctx_.state.link.is_tcp()) click_disconnect(ctx_);
    ctx_.c("pnlULoad").setVisible(false);
    ctx_.c("Tondrel_dialog_wnd").setVisible(false);
    ctx_.c("pgcMain").setEnabled(true);
}

}  // namespace ondrel
