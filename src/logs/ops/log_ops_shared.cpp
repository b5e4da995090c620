/*
 * Gives the Logs page's sources the PC's clock as local short-form text, and a failure text that
 * prefers the last reply code's message over the operation's own text.
 */
#include "logs/ops/log_ops_shared.h"

#include <QDateTime>
#include <QLocale>

#include "link/ops/link_session.h"

namespace ondrel::logs {

QString local_now() { return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); }

QString failure_text(AppContext& ctx, std::string_view own_text) {
    QString message = reply_message(ctx, ctx.state.last_reply_code);
    return message.isEmpty() ? q(own_text) : message;
}

}  // namespace ondrel::logs
