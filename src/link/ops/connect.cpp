// Connecting: the connect over the link settings given (the "Connect" handler gives the main page's),
// the serial speed search, the unit probe, and the plain TCP connect of the tools that need no probe.
#include <algorithm>

#include "config/ip_text.h"
#include "core/ops/app_texts.h"
#include "core/ops/event_pump.h"
#include "core/ops/qt_text.h"
#include "link/command_codes.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"
#include "link/reply_codes.h"

namespace ondrel {
namespace {

using namespace session_detail;

// Disables the main pages and clears any earlier cancel request before the cancel button appears,
// so a stale cancel cannot end this wait at once.
void show_connect_dialog(AppContext& ctx, const QString& wait_text) {
    ctx.c("pgcMain").setEnabled(false);
    ctx.c("lblWait").setCaption(wait_text);
    ctx.state.cancel_requested = false;
    show_cancel_button(ctx);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
}

// Undoes show_connect_dialog and puts lblWait back to kWaitUploading, the caption that later waits
// expect.
void hide_connect_dialog(AppContext& ctx) {
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.c("btnEXT").setVisible(false);
    ctx.c("lblWait").setCaption(kWaitUploading);
    ctx.c("pgcMain").setEnabled(true);
}

using text::utf8::q;

// A reached unit is usable once its versions are known, or once its boot loader answered when the
// connection accepts one. False when it did not answer: the version query has said so.
bool take_versions(AppContext& ctx) {
    // ask_versions is told whether versions are still unqueried on this link. Only a reached state
    // other than Closed marks them queried and is adopted as the link state; on Closed nothing is
    // changed here and false is returned.
    const LinkState reached = state_after(ask_versions(ctx, !ctx.state.link.versions_queried));
    if (reached == LinkState::Closed) return false;
    ctx.state.link.versions_queried = true;
    set_link_state(ctx, reached);
    return true;
}

// ours is true only when no dialog was already showing, and only then does this show its own. The
// probe runs only if tcp_open succeeded within 30 s. On any failure the link is closed. The
// communication error is shown only when the unit was not reached, because a failed version query
// has already explained itself.
void connect_tcp(AppContext& ctx, const LinkSettings& settings, bool ours) {
    QString ip = q(settings.tcp_host).trimmed();
    QString port = QString::number(settings.tcp_port);
    set_link_status(ctx, "Connecting to Torvel TCP Port");
    if (ours) show_connect_dialog(ctx, "... Wait a Moment ...\nConnecting to IP " + ip + "\nTCP Port " + port);
    const bool reached = tcp_open(ctx, ip, settings.tcp_port, 30000) && probe_unit(ctx);
    // Without its versions no operation may go on; the version query has said why.
    if (reached && take_versions(ctx)) {
        set_link_status(ctx, "Connected to Ethernet TCP Port " + port);
        return;
    }
    set_link_state(ctx, LinkState::Closed);
    tcp_close(ctx, 10);
    set_link_status(ctx, "Unable to Connect to the TCP Port");
    if (!reached) tell(ctx, kTcpCannotCommunicate, kCommErrorTitle);
}

// Number is checked after trimming: fewer than 7 characters refuses the dial before the port is
// touched. Unlike the TCP and COM paths, this always shows and always hides the wait dialog
// itself.
void connect_modem(AppContext& ctx, const LinkSettings& settings) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    QString number = q(settings.telephone).trimmed();
    if (number.size() < 7) {
        set_link_state(ctx, LinkState::Closed);
        tell(ctx, "No valid phone number configured", kDialogCaption, Operator::Icon::Warning);
        return;
    }
    set_link_status(ctx, "Dialing: " + number);
    ctx.c("pgcMain").setEnabled(false);
    ctx.c("lblWait").setCaption("... Wait a Moment ...\nMODEM Dialing ... " + number);
    ctx.c("lblWait").setVisible(true);
    show_cancel_button(ctx);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
    st.cancel_requested = false;
    link.modem_state = 0;
    st.session.hang_up_requested = false;
    link.dial_failure.clear();
    // The rate is set before serial_open so the modem port opens at 57600.
    link.com232.setBaudRate(57600);
    if (!serial_open(ctx)) {
        link.mdm_fail("The MODEM port " + serial_port_path(link.port_number) + " could not be opened. " +
                      serial_open_failure_text(link.com232.error(), serial_port_path(link.port_number)));
    } else {
        link.modem.dial(number);
    }
    // The call's notifications end the wait: connected (and probed), failed, or the port closed.
    wait_for(
        [&] {
            return st.link.linked() || st.cancel_requested || link.modem_state != 0 ||
                   st.link.state != LinkState::Connecting;
        },
        kDialTimeoutMs);
    // No answer in time: the dial is given up.
    if (link.modem_state == 0 && st.link.state == LinkState::Connecting) click_disconnect(ctx);
    // A cancel or timeout can leave the state at Connecting; it is forced to Closed so nothing
    // waits on a connect that has ended.
    if (st.link.state == LinkState::Connecting) set_link_state(ctx, LinkState::Closed);
    // A call that failed says how (BUSY, NO CARRIER, ...): no unit was reached to be asked anything.
    if (!st.link.linked() && !st.cancel_requested && !link.dial_failure.isEmpty())
        tell(ctx, "MODEM Error, Not Connected: " + link.dial_failure, kCommErrorTitle);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.c("btnEXT").setVisible(false);
    ctx.c("lblWait").setCaption(kWaitUploading);
    ctx.c("pgcMain").setEnabled(true);
}

// Only COM numbers 1 to 32 are tried. The warning is suppressed while the GUI is loading, but the
// link is closed either way.
void connect_direct(AppContext& ctx, bool ours) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    int n = link.port_number;
    if (n < 1 || n > 32) {
        set_link_state(ctx, LinkState::Closed);
        if (!st.gui_loading) tell(ctx, "Select a Valid COM Port or MODEM", kDialogCaption, Operator::Icon::Warning);
        return;
    }
    set_link_status(ctx, "Connecting to COM Port");
    if (ours) show_connect_dialog(ctx, "... Wait a Moment ...\nConnecting to COM Port");
    const bool reached = connect_serial(ctx, true);
    // A cancel that arrives after the port answered still wins: the port is closed and the flag
    // cleared here, and no status text is set.
    if (reached && st.cancel_requested) {
        set_link_state(ctx, LinkState::Closed);
        serial_close(ctx);
        st.cancel_requested = false;
        return;
    }
    // Without its versions no operation may go on; the version query has said why.
    const bool up = reached && take_versions(ctx);
    if (!up) set_link_state(ctx, LinkState::Closed);
    // The rate shown is whatever connect_serial left on the port. An open port with no usable
    // versions is reported as opened but silent, which differs from a port that could not be
    // opened.
    QString speed = QString::number(link.com232.baudRate());
    if (up) {
        set_link_status(ctx, "COM " + QString::number(n) + " Connected at " + speed + " BAUD");
    } else if (link.com232.isOpen()) {
        set_link_status(ctx, "COM " + QString::number(n) + " Opened at " + speed + " BAUD, No Response");
    } else {
        set_link_status(ctx, "COM " + QString::number(n) + " Not Connected");
    }
}

}  // namespace

// The Connect button always uses the unit's own settings from the main page.
void click_connect(AppContext& ctx) { connect_unit(ctx, unit_link_settings(ctx)); }

// The settings are applied first, so is_modem and is_tcp below describe the requested link.
// last_reply_code starts as kReplyCannotConnect, so a failure before any exchange reports that
// code. The modem branch returns before the dialog and cancel clean-up below, because
// connect_modem does both itself.
void connect_unit(AppContext& ctx, const LinkSettings& settings) {
    AppState& st = ctx.state;
    use_link_settings(ctx, settings);
    // A modem call that is up is the link already.
    if (st.link.is_modem() && links(ctx).modem_state == 1) return;
    st.serial_reply_buffer.clear();
    st.serial_log_buffer.clear();
    st.binary_frames = true;
    st.last_reply_code = kReplyCannotConnect;
    set_link_state(ctx, LinkState::Connecting);
    // Taken before connecting, so a caller that already shows a dialog keeps it and this code
    // leaves it alone.
    bool ours = !dialog_showing(ctx);
    if (st.link.is_modem()) {
        connect_modem(ctx, settings);
        return;
    }
    if (st.link.is_tcp()) connect_tcp(ctx, settings, ours);
    else connect_direct(ctx, ours);
    if (ours) hide_connect_dialog(ctx);
    // Cleared so a cancel pressed during the connect does not abort the next exchange.
    st.cancel_requested = false;
}

// Fast path: a port already open at 38400 that answers the probe is kept as it is. Otherwise the
// port is reopened at 9600 and then at 38400. At each speed a text-frame and a binary-frame speed
// command are sent and their replies ignored, so the port ends at 38400 for the probe.
bool connect_serial(AppContext& ctx, bool show_errors) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    QSerialPort& port = link.com232;
    Bytes reply;
    if (port.isOpen() && port.baudRate() == 38400 && probe_unit(ctx)) return true;
    st.last_reply_code = kReplyCannotConnect;
    st.serial_reply_buffer.clear();
    st.serial_log_buffer.clear();
    const bool tell_errors = show_errors && !st.gui_loading;
    const Bytes text_speed = {kSoh, 'S', 'C', 'F', 'G', '|', 'B', 'A', 'U', 'D', '|', '7', kEot};
    for (int speed : {9600, 38400}) {
        serial_close(ctx);
        port.setBaudRate(speed);
        // An open failure ends the search at once, without trying the other speed.
        if (!serial_open(ctx)) {
            if (tell_errors)
                tell(ctx, serial_open_failure_message(ctx), kCommErrorTitle);
            serial_close(ctx);
            return false;
        }
        if (st.cancel_requested) {
            serial_close(ctx);
            return false;
        }
        text_exchange(ctx, text_speed, 0, reply, 20);
        // Binary speed command with payload kSpeedCode38400: one retry, a 500 ms timeout and
        // lowest code 1.
        send_command(ctx, build_binary_frame(cmd::kSerialSpeed, Bytes{kSpeedCode38400}, 0, 0), 1, reply, 500, 1);
        EventPump::process_pending();
        if (st.cancel_requested) {
            serial_close(ctx);
            return false;
        }
    }
    if (st.cancel_requested) {
        serial_close(ctx);
        return false;
    }
    // If the first probe is silent, one more probe is tried on a freshly reopened 38400 port with
    // binary frames restored.
    bool answered = probe_unit(ctx);
    if (!answered && !st.cancel_requested) {
        serial_close(ctx);
        port.setBaudRate(38400);
        st.binary_frames = true;
        serial_open(ctx);
        if (st.cancel_requested) {
            serial_close(ctx);
            return false;
        }
        answered = probe_unit(ctx);
    }
    // The error appears only when show_errors is set, the GUI is not loading and the user did not
    // cancel.
    if (!answered && tell_errors && !st.cancel_requested) tell(ctx, kSerialCannotCommunicate, kCommErrorTitle);
    return answered;
}

// A binary probe comes first: no retries, 2 s, and any code from 0 up keeps the payload. Over TCP
// the only fallback is the card probe, and only when card_probe is set. On serial a text-frame
// probe follows. If it answers, binary_frames stays false and later send_command calls use text
// frames; if it is silent, binary frames are restored.
bool probe_unit(AppContext& ctx) {
    AppState& st = ctx.state;
    st.binary_frames = true;
    Bytes reply;
    send_command(ctx, build_binary_frame(cmd::kProbe, {}, 0, 0), 0, reply, 2000, 0);
    if (!reply.empty()) return true;
    if (st.link.is_tcp()) {
        if (!st.card_probe) return false;
        send_command(ctx, build_binary_frame(cmd::kCardProbe, Bytes{0x00, 0x00, 0x50, 0x49}, 0, 0), 0, reply, 5000, 1);
        return !reply.empty();
    }
    st.binary_frames = false;
    send_command(ctx, build_text_frame(cmd::kProbe, {}), 0, reply, 2000);
    if (!reply.empty()) return true;
    st.binary_frames = true;
    return false;
}

// A zero address or port returns false with no state or status change. Any socket not fully
// unconnected is closed first. The timeout is clamped to 200 to 90000 ms, so 100 becomes 200 and
// 120000 becomes 90000.
bool tcp_connect_to(AppContext& ctx, std::uint32_t ip, std::uint16_t port, int timeout_ms) {
    AppState& st = ctx.state;
    if (ip == 0 || port == 0) return false;
    st.binary_frames = true;
    QString address = QString::fromStdString(ip_to_text(ip));
    set_link_status(ctx, "Connecting to IP " + address);
    st.cancel_requested = false;
    if (links(ctx).com_tcp.state() != QAbstractSocket::UnconnectedState) tcp_close(ctx, 10);
    set_link_state(ctx, LinkState::Connecting);
    const bool open = tcp_open(ctx, address, port, std::clamp(timeout_ms, 200, 90000));
    // Nothing is probed: a unit the caller sent into its boot loader is taken to be there.
    set_link_state(ctx, !open                          ? LinkState::Closed
                        : st.link.accepts_boot_loader ? LinkState::BootLoader
                                                      : LinkState::Connected);
    set_link_status(ctx, open ? "Connected to IP " + address : "Unable to Connect to the Encoder/Decoder");
    return open;
}

}  // namespace ondrel
