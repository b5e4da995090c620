/*
 * Implements the working state of one transfer. An optional busy panel supplies the abort flag and
 * progress bar, so those calls do nothing while it is not shown. ask sends one binary command
 * frame, fail reports and counts failures, and stored marks blocks. SessionAfterConnect logs on
 * with the unit password and logs off when destroyed, and image_data finds a reply's 8-byte
 * header.
 */
#include "transfer/ops/transfer_run.h"

#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"

namespace ondrel::xfer {

// False again after hide_busy, so succeeded() must be read while the panel is shown.
bool TransferRun::aborted() const { return busy_ && busy_->aborted(); }

void TransferRun::set_abort() {
    if (busy_) busy_->abort();
}

void TransferRun::start_progress(int maximum) {
    if (busy_) busy_->set_bar(maximum, 1);
}

void TransferRun::step_progress() {
    if (busy_) busy_->step();
}

void TransferRun::progress_to_max() {
    if (busy_) busy_->fill();
}

void TransferRun::show_busy(const QString& text) {
    BusyPanel::Options options;
    options.hold_pages = false;
    options.terminal_box = true;
    options.clear_terminal = true;
    busy_.emplace(ctx, text, options);
}

void TransferRun::hide_busy() { busy_.reset(); }

Bytes TransferRun::ask(CommandCode code, const Bytes& payload, std::uint32_t value, int scramble, std::int32_t lowest,
                       bool modem_resend, int retries, int timeout_ms) {
    Bytes frame = build_binary_frame(code, payload, value, scramble);
    Bytes reply;
    // A frame that cannot be built sends nothing and resets the last reply code to 0.
    if (frame.empty()) {
        ctx.state.last_reply_code = 0;
        return reply;
    }
    send_command(ctx, frame, retries, reply, timeout_ms, lowest);
    // The resend repeats the same frame once, only when nothing came back over a modem and the
    // last reply code is kReplyNoReply.
    if (reply.empty() && modem_resend && ctx.state.link.is_modem() && ctx.state.last_reply_code == kReplyNoReply)
        send_command(ctx, frame, retries, reply, timeout_ms, lowest);
    return reply;
}

void TransferRun::fail(const QString& own_text, const QString& title, bool abort) {
    // The message comes from whatever reply code the last exchange left.
    QString text = reply_message(ctx, ctx.state.last_reply_code);
    if (text.isEmpty()) text = own_text;
    if (ctx.op) ctx.op->message(text, title, Operator::Icon::Error);
    ++failures_;
    if (abort) set_abort();
}

void TransferRun::stored(ConfigBlock& block) {
    block.changed = true;
    ctx.cfg().config_changed = true;
    stored_any_ = true;
    step_progress();
}

int TransferRun::old_frame_kind() const { return ctx.state.binary_frames ? 0 : -1; }

void TransferRun::activate_debug_tab() {
    if (!ctx.c("tab_debug").visible()) return;
    const auto& pages = ViewModel::main_pages();
    // Every page is checked; the last one named tab_debug becomes active.
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].first == "tab_debug") ctx.c("pgcMain").setItemIndex(i);
}

SessionAfterConnect::~SessionAfterConnect() {
    // Logs off only while the link is up and a session number above 0 was obtained.
    if (ctx_.state.link.linked() && session_ > 0) log_off(ctx_, session_);
}

bool SessionAfterConnect::log_on() {
    session_ = ondrel::log_on(ctx_, QString::fromStdString(unit_link_settings(ctx_).password));
    return session_ >= kFirstSessionNumber;
}

ByteSpan image_data(const Bytes& reply, std::size_t data_length) {
    ByteSpan all(reply);
    // The header is recognised when the reply is long enough, starts with two zero bytes, and byte
    // 3 equals the low byte of data_length. For data_length 300 that means byte 3 is 44 and the
    // reply holds at least 308 bytes; otherwise the whole reply is returned.
    if (reply.size() >= 8 + data_length && reply[3] == (data_length & 0xFF) && reply[0] == 0 && reply[1] == 0)
        return all.subspan(8);
    return all;
}

}  // namespace ondrel::xfer
