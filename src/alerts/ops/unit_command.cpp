/*
 * Wraps one UnitOperation. The constructor starts it with the busy text, or kWaitText when none is
 * given, together with the log-on choice. send frames each command with the operation's session
 * number and keeps the reply for reply() and report_failure.
 */
#include "alerts/ops/unit_command.h"

#include "core/ops/qt_text.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {
using text::latin1::q;
}  // namespace

UnitCommand::UnitCommand(AppContext& ctx, LogOn log_on, const QString& busy_text)
    : ctx_(ctx), op_(ctx, busy_text.isEmpty() ? q(kWaitText) : busy_text, save_changed_blocks, log_on == WithLogOn) {}

bool UnitCommand::send(CommandCode code, const Bytes& payload, int retries, int timeout_ms, std::int32_t lowest_code) {
    const auto session = static_cast<std::uint32_t>(op_.session());
    send_command(ctx_, build_binary_frame(code, payload, session, 0), retries, reply_, timeout_ms, lowest_code);
    // Success is judged only by a non-empty reply; lowest_code and retries are handed on to
    // send_command.
    return !reply_.empty();
}

void UnitCommand::report_failure(std::string_view fallback, std::string_view title) {
    // Without an operator a failure is not shown at all.
    if (!ctx_.op) return;
    QString message = reply_message(ctx_, ctx_.state.last_reply_code);
    ctx_.op->message(message.isEmpty() ? q(fallback) : message, q(title), Operator::Icon::Error);
}

}  // namespace ondrel
