#include "transfer/ops/transfer_run.h"

#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"

namespace ondrel::xfer {

TransferRun::TransferRun(AppContext& c) : ctx(c) {
    Component* abort = &ctx.c("btnFAbort");
    abort_click_ = QObject::connect(abort, &Component::clicked, abort, [abort] { abort->setTag(1); });
}

TransferRun::~TransferRun() { QObject::disconnect(abort_click_); }

bool TransferRun::aborted() const { return ctx.c("btnFAbort").tag() != 0; }
void TransferRun::set_abort() { ctx.c("btnFAbort").setTag(1); }

void TransferRun::start_progress(int maximum) {
    ctx.c("barUload").setMax(maximum);
    ctx.c("barUload").setPosition(1);
}

void TransferRun::step_progress() {
    Component& bar = ctx.c("barUload");
    if (bar.position() < bar.max()) bar.setPosition(bar.position() + 1);
}

void TransferRun::progress_to_max() { ctx.c("barUload").setPosition(ctx.c("barUload").max()); }

void TransferRun::show_busy(const QString& text) {
    ctx.c("lblULoad").setCaption(text);
    ctx.c("btnFAbort").setTag(0);
    ctx.c("btnFAbort").setVisible(true);
    ctx.c("cbTerm").setVisible(ctx.c("tab_debug").visible());
    ctx.c("pnlULoad").setVisible(true);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
    ctx.c("mmoRXtx").setLines({});
}

void TransferRun::hide_busy() {
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.c("pnlULoad").setVisible(false);
    ctx.c("btnFAbort").setVisible(false);
    ctx.c("cbTerm").setVisible(false);
    ctx.c("btnFAbort").setTag(0);
    ctx.c("lblULoad").setCaption(kWaitUploading);
}

Bytes TransferRun::ask(CommandCode code, const Bytes& payload, std::uint32_t value, int scramble, std::int32_t lowest,
                       bool modem_resend, int retries, int timeout_ms) {
    Bytes frame = build_binary_frame(code, payload, value, scramble);
    Bytes reply;
    if (frame.empty()) {
        ctx.state.last_reply_code = 0;
        return reply;
    }
    send_command(ctx, frame, retries, reply, timeout_ms, lowest);
    if (reply.empty() && modem_resend && ctx.state.link.is_modem() && ctx.state.last_reply_code == kReplyNoReply)
        send_command(ctx, frame, retries, reply, timeout_ms, lowest);
    return reply;
}

void TransferRun::fail(const QString& own_text, const QString& title, bool abort) {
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
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].first == "tab_debug") ctx.c("pgcMain").setItemIndex(i);
}

SessionAfterConnect::~SessionAfterConnect() {
    if (ctx_.state.link.linked() && session_ > 0) log_off(ctx_, session_);
}

bool SessionAfterConnect::log_on() {
    session_ = ondrel::log_on(ctx_, ctx_.c("edit_comm_password").text());
    return session_ >= kFirstSessionNumber;
}

ByteSpan image_data(const Bytes& reply, std::size_t data_length) {
    ByteSpan all(reply);
    if (reply.size() >= 8 + data_length && reply[3] == (data_length & 0xFF) && reply[0] == 0 && reply[1] == 0)
        return all.subspan(8);
    return all;
}

}  // namespace ondrel::xfer
