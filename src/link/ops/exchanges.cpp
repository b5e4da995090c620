// The command exchange: one frame out, its reply back, with retries and time-outs, over the serial
// port (binary or text frames) or the TCP socket.
#include <algorithm>

#include "core/ops/event_pump.h"
#include "link/exchange_timeout.h"
#include "link/com_log.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"
#include "link/reply_codes.h"

namespace ondrel {
namespace {

using namespace session_detail;

// Disables pgcMain for the length of an exchange and restores what it was.
class PagesDisabled {
public:
    // The enabled state is recorded before disabling. A nested exchange therefore records false
    // and restores false, and only the outermost guard re-enables the pages.
    explicit PagesDisabled(AppContext& ctx) : pages_(ctx.c("pgcMain")), was_(pages_.enabled()) { pages_.setEnabled(false); }
    ~PagesDisabled() { pages_.setEnabled(was_); }
    PagesDisabled(const PagesDisabled&) = delete;
    PagesDisabled& operator=(const PagesDisabled&) = delete;

private:
    // Held by reference: the component must outlive the guard.
    Component& pages_;
    bool was_;
};

// Sends a frame on the serial port; a failing send closes and reopens the port (twice) and tries once more.
bool serial_send_frame(AppContext& ctx, const Bytes& frame) {
    QSerialPort& port = links(ctx).com232;
    // Counts as sent only if the port is open and write accepted the whole frame; this queues the
    // bytes rather than waiting for them to leave.
    auto send = [&] {
        return port.isOpen() &&
               port.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size())) ==
                   static_cast<qint64>(frame.size());
    };
    if (send()) return true;
    // At most two close/open cycles, stopping at the first open that succeeds. The last send is
    // tried whether or not a reopen worked.
    for (int i = 0; i < 2; ++i) {
        serial_close(ctx);
        // The predicate is never true, so this is a plain 50 ms pause between close and open.
        wait_for([] { return false; }, 50);
        if (serial_open(ctx)) break;
    }
    return send();
}

QString frame_echo(const Bytes& frame) { return "  TX:  " + QString::fromLatin1(serial_display_text(frame)); }

// The idle-link check measures from the last exchange of a TCP or modem link.
void note_exchange_tick(AppContext& ctx) {
    LinkSession& link = links(ctx);
    std::uint32_t now = tick_ms();
    // Zero is stored as 1 because gui_timer_tick reads 0 as no exchange to time.
    ctx.state.session.last_remote_exchange_tick = now ? now : 1;
    if (!link.gui_timer.isActive()) link.gui_timer.start();
}

}  // namespace

// The reply is cleared and the code reset to 0 first; an oversized timeout or a frame under 4
// bytes returns with code 0. With lowest_code 1 and a reply code of 0, last_reply_code is 0 but
// the payload stays empty. A negative lowest_code keeps every payload. Text frames go through
// text_exchange and take the decoded code.
void send_command(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms,
                  std::int32_t lowest_code) {
    AppState& st = ctx.state;
    st.last_reply_code = 0;
    reply.clear();
    if (timeout_ms > kMaxTimeout || frame.size() < 4) return;
    timeout_ms = exchange_timeout(st.link.is_tcp(), timeout_ms, 2000);
    Bytes raw;
    if (st.binary_frames) {
        if (st.link.is_remote()) note_exchange_tick(ctx);
        if (st.link.is_tcp()) tcp_exchange(ctx, frame, retries, raw, timeout_ms);
        else serial_exchange(ctx, frame, retries, raw, timeout_ms);
        st.last_reply_code = kReplyNoReply;
        if (raw.empty()) return;
        st.last_reply_code = reply_code_of(raw);
        if (lowest_code >= 0 && st.last_reply_code < lowest_code) return;
        reply = reply_payload(raw);
    } else {
        text_exchange(ctx, frame, retries, raw, timeout_ms);
        st.last_reply_code = kReplyNoReply;
        TextReply decoded = decode_text_reply(raw);
        st.last_reply_code = decoded.code;
        reply = std::move(decoded.bytes);
    }
}

// Same exchange, with the payload and last_reply_code returned together.
Exchange send_command(AppContext& ctx, const Bytes& frame, int retries, int timeout_ms, std::int32_t lowest_code) {
    Exchange result;
    send_command(ctx, frame, retries, result.payload, timeout_ms, lowest_code);
    result.code = ctx.state.last_reply_code;
    return result;
}

// Always binary, whatever binary_frames says, and last_reply_code is left alone. value is returned
// when the arguments are out of range or no reply came. The payload is copied only when the
// reply's word count is above 0.
std::int32_t send_command_code(AppContext& ctx, const Bytes& frame, Bytes& reply, int timeout_ms, std::int32_t value,
                               int retries) {
    AppState& st = ctx.state;
    reply.clear();
    if (timeout_ms > kMaxTimeout || frame.size() < 4) return value;
    timeout_ms = exchange_timeout(st.link.is_tcp(), timeout_ms, 1000);
    Bytes raw;
    if (st.link.is_remote()) note_exchange_tick(ctx);
    if (st.link.is_tcp()) tcp_exchange(ctx, frame, retries, raw, timeout_ms);
    else serial_exchange(ctx, frame, retries, raw, timeout_ms);
    if (raw.empty()) return value;
    if (get_be32(raw, frame_at::kWords) > 0) reply = reply_payload(raw);
    return reply_code_of(raw);
}

// If the port is closed, a full click_connect runs first and click_disconnect runs at the end, so
// a one-off exchange leaves the port closed as it found it. Each attempt resets the parser for
// this frame's sequence word.
void serial_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms) {
    reply.clear();
    if (!exchange_arguments_ok(frame.size(), kFrameHeaderSize, retries, timeout_ms)) return;
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    PagesDisabled pages(ctx);
    bool opened_here = false;
    if (!link.com232.isOpen()) {
        click_connect(ctx);
        if (!st.link.linked()) return;
        opened_here = true;
    }
    terminal_transmit_banner(ctx);
    // Stale input in the port and the reply buffer is dropped so it is not parsed as this reply.
    link.com232.clear();
    st.serial_reply_buffer.clear();
    bool got = false;
    for (int attempt = 0; attempt <= retries && !got && !st.cancel_requested; ++attempt) {
        link.parse.reset(frame_sequence_word(frame));
        if (!serial_send_frame(ctx, frame)) break;
        EventPump::process_pending();
        // The reply clock starts only after the frame has drained, so timeout_ms covers the wait
        // for the reply alone.
        wait_for([&] { return link.com232.bytesToWrite() == 0; }, timeout_ms);
        terminal_transmit(ctx, frame_echo(frame));
        std::uint32_t start = tick_ms();
        // The wait wakes once parse.needed bytes are buffered. The parser may then ask for more,
        // for example the body after the header, until it is done, the time runs out, the user
        // cancels or the port closes.
        while (!got && link.parse.phase < ReplyParseState::kDone && remaining_ms(start, timeout_ms) > 0 &&
               !st.cancel_requested) {
            wait_for(
                [&] {
                    return st.serial_reply_buffer.size() >= link.parse.needed || st.cancel_requested ||
                           !link.com232.isOpen();
                },
                remaining_ms(start, timeout_ms));
            got = parse_binary_reply(st.serial_reply_buffer, link.parse, reply);
            if (!link.com232.isOpen()) break;
        }
    }
    if (!got) reply.clear();
    if (opened_here) click_disconnect(ctx);
}

// A socket that is not connected is opened from the unit's link settings with a 30 s timeout,
// after clearing any cancel, and is closed again at the end.
void tcp_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms) {
    reply.clear();
    if (!exchange_arguments_ok(frame.size(), kFrameHeaderSize, retries, timeout_ms)) return;
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    QTcpSocket& sock = link.com_tcp;
    PagesDisabled pages(ctx);
    bool opened_here = false;
    if (sock.state() != QAbstractSocket::ConnectedState) {
        st.cancel_requested = false;
        const LinkSettings settings = unit_link_settings(ctx);
        if (!tcp_open(ctx, QString::fromStdString(settings.tcp_host), settings.tcp_port, 30000)) return;
        opened_here = true;
    }
    auto open = [&] { return sock.state() == QAbstractSocket::ConnectedState; };
    bool got = false;
    for (int attempt = 0; attempt <= retries && !got && open() && !st.cancel_requested; ++attempt) {
        EventPump::process_pending();
        // Bytes left over from an earlier exchange are not this request's reply.
        sock.readAll();
        st.tcp_reply_buffer.clear();
        link.parse.reset(frame_sequence_word(frame));
        if (sock.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size())) !=
            static_cast<qint64>(frame.size()))
            break;
        std::uint32_t start = tick_ms();
        while (open() && !got && link.parse.phase < ReplyParseState::kDone && remaining_ms(start, timeout_ms) > 0 &&
               !st.cancel_requested) {
            // The time-out is re-checked on every event, so a test that moves the tick source on ends it.
            wait_for(
                [&] {
                    return st.tcp_reply_buffer.size() >= link.parse.needed || !open() || st.cancel_requested ||
                           remaining_ms(start, timeout_ms) <= 0;
                },
                remaining_ms(start, timeout_ms));
            got = parse_binary_reply(st.tcp_reply_buffer, link.parse, reply);
        }
    }
    if (!got) reply.clear();
    if (opened_here) tcp_close(ctx, 10);
}

// Needs the port already open, since this never connects. Each attempt clears both buffers and
// waits for an ACK byte. Because the drain wait also uses timeout_ms, one attempt can take up to
// about twice timeout_ms.
void text_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms) {
    reply.clear();
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    if (!link.com232.isOpen() || !exchange_arguments_ok(frame.size(), 1, retries, timeout_ms)) return;
    terminal_transmit_banner(ctx);
    for (int attempt = 0; attempt <= retries && !st.cancel_requested; ++attempt) {
        link.com232.clear();
        st.serial_reply_buffer.clear();
        if (!serial_send_frame(ctx, frame)) return;
        terminal_transmit(ctx, frame_echo(frame));
        wait_for([&] { return link.com232.bytesToWrite() == 0; }, timeout_ms);
        std::uint32_t start = tick_ms();
        auto has_ack = [&] {
            return std::find(st.serial_reply_buffer.begin(), st.serial_reply_buffer.end(), kAck) !=
                   st.serial_reply_buffer.end();
        };
        wait_for([&] { return has_ack() || st.cancel_requested; }, remaining_ms(start, timeout_ms));
        // Through the last ACK when there is one; a NAK alone leaves its text, which counts as no reply.
        if (take_text_reply(st.serial_reply_buffer, reply)) return;
    }
}

// One retry at 200 ms each, so at most two sends. The reply is empty when no ACK came back.
Bytes send_serial_reset_text(AppContext& ctx) {
    constexpr int kSerialResetTimeoutMs = 200;
    const std::string text = "\001EAS+|RESET|\004";
    Bytes reply;
    text_exchange(ctx, Bytes(text.begin(), text.end()), 1, reply, kSerialResetTimeoutMs);
    return reply;
}

}  // namespace ondrel
