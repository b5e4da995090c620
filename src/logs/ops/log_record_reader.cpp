/*
 * Asks the unit for one log record by index, at most twice, and counts requests left unanswered in
 * a row so that a reader stops asking a unit that has gone quiet. It also turns a reply code into
 * a one-line reason.
 */
#include "logs/ops/log_record_reader.h"

#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"
#include "logs/ops/log_ops.h"

namespace ondrel::logs {
namespace {

bool no_reply(std::int32_t code) { return code == kReplyNoReply || code == kReplyCannotConnect; }

}  // namespace

RecordFetch RecordReader::fetch(unsigned index) {
    RecordFetch f;
    // The loop ends after the second try, on a readable record, or once two requests in a row went
    // unanswered.
    for (int attempt = 0; attempt < 2 && !unit_silent(); ++attempt) {
        Bytes reply;
        send_command(ctx_, build_binary_frame(kLogRecordCommand, log_record_request(static_cast<std::uint16_t>(index)), 0, 0),
                     1, reply, log_request_timeout_ms(), 1);
        f.reply_code = ctx_.state.last_reply_code;
        // Any other reply code, even with an unreadable record, resets the count, so only
        // consecutive no-reply or cannot-connect codes reach kSilentLimit.
        silent_in_row_ = no_reply(f.reply_code) ? silent_in_row_ + 1 : 0;
        f.record = parse_log_record_reply(reply);
        if (f.record) break;
    }
    return f;
}

std::string unreadable_reason(AppContext& ctx, std::int32_t code) {
    QString message = reply_message(ctx, code);
    if (message.isEmpty()) message = "reply code " + QString::number(code);
    return message.replace('\n', ' ').simplified().toLocal8Bit().toStdString();
}

}  // namespace ondrel::logs
