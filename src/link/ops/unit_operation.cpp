/*
 * Follows the connect, hold and release steps declared in unit_operation.h. The constructor sets
 * connected_ and ready_ only as far as its steps succeed, and the destructor undoes only what
 * connected_ and session_ show was done.
 */
#include "link/ops/unit_operation.h"

#include "core/ops/busy_panel.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"

namespace ondrel {

UnitOperation::UnitOperation(AppContext& ctx, const QString& busy_text,
                             const std::function<bool(AppContext&)>& save_changes, bool with_log_on,
                             UnitOperationView* view)
    : ctx_(ctx), view_(view ? *view : busy_panel_unit_view()) {
    click_connect(ctx);
    if (!ctx.state.link.linked()) return;
    connected_ = true;
    view_.holding(ctx, busy_text);
    if (ctx.cfg().config_changed) save_changes(ctx);
    if (with_log_on) {
        session_ = log_on(ctx, QString::fromStdString(unit_link_settings(ctx).password));
        // A session number below kFirstSessionNumber leaves ready_ false but connected_ true, so
        // the destructor still releases the unit.
        if (session_ < kFirstSessionNumber) return;
    }
    ready_ = true;
}

UnitOperation::~UnitOperation() {
    if (!connected_) return;
    if (ctx_.state.link.linked() && session_ > 0) log_off(ctx_, session_);
    // Only a TCP link is disconnected; a serial or modem link stays open after the operation.
    if (ctx_.state.link.is_tcp()) click_disconnect(ctx_);
    view_.released(ctx_);
}

}  // namespace ondrel
