/*
 * Runs every exchange with the unit, and the connect, probe, version, log-on and disconnect steps
 * around it, over a serial port, a modem or a TCP socket chosen by AppState flags. send_command
 * picks text or binary framing from binary_frames and the transport from use_tcp, then puts the
 * decoded reply code in last_reply_code. serial_exchange and tcp_exchange open a closed link
 * themselves and close it again afterwards. connect_serial and probe_unit switch binary_frames
 * while they learn how the unit answers. UnitOperation wraps an operation in connect, optional
 * log-on, and log-off on destruction. Each wait also stops when cancel_requested is set, which
 * btn_ext_click does.
 */
#include "link/ops/session.h"

#include <QCoreApplication>
#include <algorithm>

#include "app/ops/event_pump.h"
#include "app/ops/startup.h"
#include "app/ticks.h"
#include "config/ip_text.h"
#include "link/command_codes.h"
#include "link/com_log.h"
#include "link/exchange_timeout.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/reply_codes.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {

// 900,000 ms is 15 minutes. send_command, send_command_code and exchange_arguments_ok refuse
// longer timeouts.
constexpr int kMaxTimeout = 900000;
// One hour. gui_timer_tick drops a TCP or modem link when this much time has passed since the last
// exchange tick.
constexpr std::uint32_t kIdleLinkMs = 3600000;
// Two minutes: how long connect_modem waits for the dial to come to an outcome.
constexpr int kDialTimeoutMs = 120000;

const QString kTcpCannotCommunicate =
    "Cannot Communicate with the Encoder/Decoder\nVerify the PC and Encoder/Decoder are connected to the network\nMake "
    "sure the Encoder/Decoder IP Address & TCP Port are correct";
const QString kSerialCannotCommunicate =
    "Cannot Communicate with the Encoder/Decoder.\nVerify that the Encoder/Decoder has Power\nand that the Serial Cable "
    "is Connected.";
const QString kCannotOpenPort =
    "Unable to Open the Communications Port.  Check COM Port Settings and Insure no other Programs are using the Port.";
const QString kFirmwareVersionError =
    "The Ondrel Firmware Version is Incorrect.\n\nUpgrade the Ondrel to the Current Firmware Version by\nSelecting the "
    "\"Upgrade Firmware\" Button on the \"Utilities\" Tab\n-OR- Use the Correct Configuration Software for the Ondrel.";
const QString kCardVersionError =
    "The Torvel Firmware Version is Incorrect.\n\nUpgrade the Torvel to the Current Firmware Version by\nSelecting the "
    "\"Upgrade Firmware\" Button on the \"Utilities\" Tab\nand then selecting the \"Torvel\" tab from the FLASH Utility.";
const QString kInvalidPassword =
    "Invalid User Password\n\nCannot logon to the Encoder/Decoder\n\nEnter a valid password and try again";
const QString kLogonError = "User Logon Error\n\nThe User could not logon to the Encoder/Decoder";

// When ctx.op is null the message is dropped, so the code runs without an operator attached.
void tell(AppContext& ctx, const QString& text, const QString& title, Operator::Icon icon = Operator::Icon::Error) {
    if (ctx.op) ctx.op->message(text, title, icon);
}

// This can go negative once the timeout has passed, which is why the loops test for > 0. For
// example, started 1,500 ms ago with a 2,000 ms timeout, it gives 500.
int remaining_ms(std::uint32_t start, int timeout) { return timeout - static_cast<int>(elapsed_ms(start)); }

// Disables pgcMain for the length of an exchange and restores what it was.
class PagesDisabled {
public:
    // The previous enabled state is recorded before disabling. A nested exchange inside an
    // operation that already disabled the pages therefore leaves them disabled, instead of
    // re-enabling them under the outer operation.
    explicit PagesDisabled(AppContext& ctx) : pages_(ctx.c("pgcMain")), was_(pages_.enabled()) { pages_.setEnabled(false); }
    ~PagesDisabled() { pages_.setEnabled(was_); }

private:
    Component& pages_;
    bool was_;
};

// Accepts timeouts of 10..900,000 ms and 0..5 retries, where retries 0 means one attempt. The
// frame must be at least shortest bytes.
bool exchange_arguments_ok(std::size_t frame_size, std::size_t shortest, int retries, int timeout) {
    return frame_size >= shortest && timeout >= 10 && timeout <= kMaxTimeout && retries >= 0 && retries <= 5;
}

// Sends a frame on the serial port; a failing send closes and reopens the port (twice) and tries once more.
bool serial_send_frame(AppContext& ctx, const Bytes& frame) {
    QSerialPort& port = links(ctx).com232;
    // isOpen is checked on every call, because a reopen below may fail and the final send must
    // then report false without writing.
    auto send = [&] {
        return port.isOpen() &&
               port.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size())) ==
                   static_cast<qint64>(frame.size());
    };
    if (send()) return true;
    // There are at most two close/reopen cycles, stopping at the first successful open. The final
    // send runs even if both reopens failed.
    for (int i = 0; i < 2; ++i) {
        serial_close(ctx);
        // The predicate is never true, so this simply pauses for the full 50 ms while wait_for
        // runs.
        wait_for([] { return false; }, 50);
        if (serial_open(ctx)) break;
    }
    return send();
}

QString frame_echo(const Bytes& frame) { return "  TX:  " + QString::fromLatin1(serial_display_text(frame)); }

void note_exchange_tick(AppContext& ctx) {
    LinkSession& link = links(ctx);
    std::uint32_t now = tick_ms();
    // tmrGUI's tag holds the last exchange time. gui_timer_tick treats tag 0 as "timer idle", so a
    // tick value of 0 is stored as 1.
    ctx.c("tmrGUI").setTag(static_cast<int>(now ? now : 1));
    if (!link.gui_timer.isActive()) {
        link.gui_timer.start();
        ctx.c("tmrGUI").setEnabled(true);
    }
}

void show_connect_dialog(AppContext& ctx, const QString& wait_text) {
    ctx.c("pgcMain").setEnabled(false);
    ctx.c("lblWait").setCaption(wait_text);
    // Clearing a stale cancel stops an earlier CANCEL from aborting this connect. The caption
    // "CANCEL" is what btn_ext_click tests for.
    ctx.state.cancel_requested = false;
    ctx.c("btnEXT").setCaption("CANCEL");
    ctx.c("btnEXT").setVisible(true);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
}

void hide_connect_dialog(AppContext& ctx) {
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.c("btnEXT").setVisible(false);
    ctx.c("lblWait").setCaption(kWaitUploading);
    ctx.c("pgcMain").setEnabled(true);
}

QString own_executable() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Used when no QCoreApplication exists. The path only feeds password_filler in log_on.
    return "/proc/self/exe";
}

void connect_tcp(AppContext& ctx, bool ours) {
    AppState& st = ctx.state;
    QString ip = ctx.c("edit_comm_ip").text().trimmed();
    QString port = QString::number(ctx.c("spin_comm_tcp_port").position());
    set_link_status(ctx, "Connecting to Torvel TCP Port");
    if (ours) show_connect_dialog(ctx, "... Wait a Moment ...\nConnecting to IP " + ip + "\nTCP Port " + port);
    // The socket is given 30,000 ms to connect. The link counts as up only if the unit also
    // answers the probe.
    bool open = tcp_open(ctx, ip, port.toInt(), 30000);
    st.link_ok = open && probe_unit(ctx);
    if (st.link_ok) {
        // Version warnings are shown only on the first query since the last disconnect, which
        // clears versions_queried.
        query_versions(ctx, !st.versions_queried);
        st.versions_queried = true;
        set_link_status(ctx, "Connected to Ethernet TCP Port " + port);
    } else {
        tcp_close(ctx, 10);
        set_link_status(ctx, "Unable to Connect to the TCP Port");
        tell(ctx, kTcpCannotCommunicate, kCommErrorTitle);
    }
}

void connect_modem(AppContext& ctx) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    QString number = ctx.c("edit_comm_tel_num").text().trimmed();
    // A number shorter than 7 characters is refused before the port is touched.
    if (number.size() < 7) {
        tell(ctx, "No valid phone number configured", kDialogCaption, Operator::Icon::Warning);
        return;
    }
    set_link_status(ctx, "Dialing: " + number);
    ctx.c("pgcMain").setEnabled(false);
    ctx.c("lblWait").setCaption("... Wait a Moment ...\nMODEM Dialing ... " + number);
    ctx.c("lblWait").setVisible(true);
    ctx.c("btnEXT").setVisible(true);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
    st.cancel_requested = false;
    st.link_ok = false;
    link.modem_state = 0;
    // btn_connect's tag 1 marks a dial in progress. click_disconnect and btn_ext_click set it to
    // 0, and that ends the wait below.
    ctx.c("btn_disconnect").setTag(0);
    ctx.c("btn_connect").setTag(1);
    // The modem port is opened at 57,600 baud, unlike the 9,600/38,400 that connect_serial tries.
    link.com232.setBaudRate(57600);
    if (!serial_open(ctx)) {
        link.mdm_fail("The MODEM port " + serial_port_path(link.port_number) + " could not be opened. " +
                      serial_open_failure_text(link.com232.error(), serial_port_path(link.port_number)));
    } else {
        link.modem.dial(number);
    }
    // The dial runs without blocking here. The wait ends on link_ok, a modem_state change, cancel,
    // a cleared connect tag, or after kDialTimeoutMs.
    wait_for(
        [&] {
            return st.link_ok || st.cancel_requested || link.modem_state != 0 || ctx.c("btn_connect").tag() != 1;
        },
        kDialTimeoutMs);
    // No answer in time: the dial is given up.
    if (!st.link_ok && link.modem_state == 0 && ctx.c("btn_connect").tag() == 1) click_disconnect(ctx);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.c("btnEXT").setVisible(false);
    ctx.c("lblWait").setCaption(kWaitUploading);
    ctx.c("pgcMain").setEnabled(true);
}

void connect_direct(AppContext& ctx, bool ours) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    int n = link.port_number;
    // Port numbers outside 1..32 are refused. The warning is suppressed while the GUI is loading.
    if (n < 1 || n > 32) {
        if (!st.gui_loading) tell(ctx, "Select a Valid COM Port or MODEM", kDialogCaption, Operator::Icon::Warning);
        return;
    }
    set_link_status(ctx, "Connecting to COM Port");
    if (ours) show_connect_dialog(ctx, "... Wait a Moment ...\nConnecting to COM Port");
    st.link_ok = connect_serial(ctx, true);
    // A cancel that arrives after the unit answered still wins. The port is closed and the flag is
    // cleared so the next connect starts fresh.
    if (st.link_ok && st.cancel_requested) {
        st.link_ok = false;
        serial_close(ctx);
        st.cancel_requested = false;
        return;
    }
    QString speed = QString::number(link.com232.baudRate());
    if (st.link_ok) {
        query_versions(ctx, !st.versions_queried);
        st.versions_queried = true;
        set_link_status(ctx, "COM " + QString::number(n) + " Connected at " + speed + " BAUD");
    } else if (link.com232.isOpen()) {
        set_link_status(ctx, "COM " + QString::number(n) + " Opened at " + speed + " BAUD, No Response");
    } else {
        set_link_status(ctx, "COM " + QString::number(n) + " Not Connected");
    }
}

}  // namespace

// ---- Exchanges ----

void send_command(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms,
                  std::int32_t lowest_code) {
    AppState& st = ctx.state;
    // An early return below leaves the code at 0, not kReplyNoReply. That happens for a timeout
    // over 900,000 ms or a frame under 4 bytes.
    st.last_reply_code = 0;
    reply.clear();
    if (timeout_ms > kMaxTimeout || frame.size() < 4) return;
    timeout_ms = exchange_timeout(st.use_tcp, timeout_ms, 2000);
    Bytes raw;
    if (st.binary_frames) {
        // The idle-link check measures from the last exchange of a TCP or modem link.
        if (st.use_tcp || st.use_modem) note_exchange_tick(ctx);
        if (st.use_tcp) tcp_exchange(ctx, frame, retries, raw, timeout_ms);
        else serial_exchange(ctx, frame, retries, raw, timeout_ms);
        st.last_reply_code = kReplyNoReply;
        if (raw.empty()) return;
        st.last_reply_code = reply_code_of(raw);
        // log_on, for example, passes kFirstSessionNumber. A lower code such as an error keeps the
        // reply empty, but last_reply_code still holds it for the caller.
        if (lowest_code >= 0 && st.last_reply_code < lowest_code) return;
        reply = reply_payload(raw);
    } else {
        // The text path always runs decode_text_reply, even on an empty raw reply, and takes its
        // code as the result.
        text_exchange(ctx, frame, retries, raw, timeout_ms);
        st.last_reply_code = kReplyNoReply;
        TextReply decoded = decode_text_reply(raw);
        st.last_reply_code = decoded.code;
        reply = std::move(decoded.bytes);
    }
}

std::int32_t send_command_code(AppContext& ctx, const Bytes& frame, Bytes& reply, int timeout_ms, std::int32_t value,
                               int retries) {
    AppState& st = ctx.state;
    reply.clear();
    // Unlike send_command, this never touches last_reply_code. It always uses the binary exchanges
    // whatever binary_frames says, and returns value when nothing came back.
    if (timeout_ms > kMaxTimeout || frame.size() < 4) return value;
    timeout_ms = exchange_timeout(st.use_tcp, timeout_ms, 1000);
    Bytes raw;
    if (st.use_tcp || st.use_modem) note_exchange_tick(ctx);
    if (st.use_tcp) tcp_exchange(ctx, frame, retries, raw, timeout_ms);
    else serial_exchange(ctx, frame, retries, raw, timeout_ms);
    if (raw.empty()) return value;
    // The payload is taken only when the big-endian word count in the reply header is above 0, so
    // a bare acknowledgement leaves the reply empty.
    if (get_be32(raw, frame_at::kWords) > 0) reply = reply_payload(raw);
    return reply_code_of(raw);
}

void serial_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms) {
    reply.clear();
    if (!exchange_arguments_ok(frame.size(), kFrameHeaderSize, retries, timeout_ms)) return;
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    PagesDisabled pages(ctx);
    bool opened_here = false;
    // A closed port is opened through the full connect, and click_disconnect closes it again at
    // the end. A one-off exchange therefore leaves the port as it found it.
    if (!link.com232.isOpen()) {
        click_connect(ctx);
        if (!st.link_ok) return;
        opened_here = true;
    }
    terminal_transmit_banner(ctx);
    // Bytes still pending in the driver or the reply buffer would otherwise be parsed as this
    // frame's reply.
    link.com232.clear();
    st.serial_reply_buffer.clear();
    bool got = false;
    for (int attempt = 0; attempt <= retries && !got && !st.cancel_requested; ++attempt) {
        // Resetting with the frame's sequence word lets the parser match the reply to this
        // request.
        link.parse.reset(frame_sequence_word(frame));
        if (!serial_send_frame(ctx, frame)) break;
        EventPump::process_pending();
        wait_for([&] { return link.com232.bytesToWrite() == 0; }, timeout_ms);
        terminal_transmit(ctx, frame_echo(frame));
        std::uint32_t start = tick_ms();
        // Each pass waits until the buffer holds the number of bytes the parser needs next, then
        // lets parse_binary_reply advance its phase. The pass ends when the reply is done, the
        // time runs out, the operator cancels, or the port closes.
        while (!got && link.parse.phase < ReplyParseState::kDone && remaining_ms(start, timeout_ms) > 0 &&
               !st.cancel_requested) {
            wait_for(
                [&] {
                    return st.serial_reply_buffer.size() >= link.parse.needed || st.cancel_requested ||
                           !link.com232.isOpen();
                },
                remaining_ms(start, timeout_ms));
            got = parse_binary_reply(st.serial_reply_buffer, link.parse, reply);
            // A port that closed mid-reply ends this attempt. A further attempt goes through
            // serial_send_frame, which tries to reopen the port.
            if (!link.com232.isOpen()) break;
        }
    }
    if (!got) reply.clear();
    if (opened_here) click_disconnect(ctx);
}

void tcp_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms) {
    reply.clear();
    if (!exchange_arguments_ok(frame.size(), kFrameHeaderSize, retries, timeout_ms)) return;
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    QTcpSocket& sock = link.com_tcp;
    PagesDisabled pages(ctx);
    bool opened_here = false;
    if (sock.state() != QAbstractSocket::ConnectedState) {
        // A stale cancel would otherwise stop the loop below before the first attempt.
        st.cancel_requested = false;
        if (!tcp_open(ctx, ctx.c("edit_comm_ip").text(), ctx.c("spin_comm_tcp_port").position(), 30000)) return;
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
        // A short write ends all attempts, not just this one.
        if (sock.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size())) !=
            static_cast<qint64>(frame.size()))
            break;
        std::uint32_t start = tick_ms();
        while (open() && !got && link.parse.phase < ReplyParseState::kDone && remaining_ms(start, timeout_ms) > 0 &&
               !st.cancel_requested) {
            wait_for(
                [&] { return st.tcp_reply_buffer.size() >= link.parse.needed || !open() || st.cancel_requested; },
                remaining_ms(start, timeout_ms));
            got = parse_binary_reply(st.tcp_reply_buffer, link.parse, reply);
        }
    }
    if (!got) reply.clear();
    if (opened_here) tcp_close(ctx, 10);
}

void text_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms) {
    reply.clear();
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    // Unlike the binary exchanges, this never opens the port itself. It needs an open port and a
    // frame of at least 1 byte.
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
        // Waits for an ACK byte anywhere in the buffer. A reply that never holds one waits out the
        // whole timeout and is then left to take_text_reply.
        wait_for([&] { return has_ack() || st.cancel_requested; }, remaining_ms(start, timeout_ms));
        // Through the last ACK when there is one; a NAK alone leaves its text, which counts as no reply.
        if (take_text_reply(st.serial_reply_buffer, reply)) return;
    }
}

// ---- Connecting ----

void click_connect(AppContext& ctx) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    // A modem link whose modem_state is 1 is left as it is.
    if (st.use_modem && link.modem_state == 1) return;
    st.serial_reply_buffer.clear();
    st.serial_log_buffer.clear();
    // The connect starts from binary framing and kReplyCannotConnect, so a connect that fails
    // keeps that code.
    st.binary_frames = true;
    st.last_reply_code = kReplyCannotConnect;
    // This call owns the wait dialog only when none is already showing. An outer operation's
    // dialog stays up and is not hidden here.
    bool ours = !dialog_showing(ctx);
    if (st.use_modem) {
        // The modem path returns before the dialog is hidden and cancel is reset, because
        // connect_modem restores the dialog itself.
        connect_modem(ctx);
        return;
    }
    if (st.use_tcp) connect_tcp(ctx, ours);
    else connect_direct(ctx, ours);
    if (ours) hide_connect_dialog(ctx);
    st.cancel_requested = false;
}

bool connect_serial(AppContext& ctx, bool show_errors) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    QSerialPort& port = link.com232;
    Bytes reply;
    // This is the fast path: a port already open at 38,400 baud whose unit still answers needs no
    // speed negotiation.
    if (port.isOpen() && port.baudRate() == 38400 && probe_unit(ctx)) return true;
    st.last_reply_code = kReplyCannotConnect;
    st.serial_reply_buffer.clear();
    st.serial_log_buffer.clear();
    const bool tell_errors = show_errors && !st.gui_loading;
    const Bytes text_speed = {kSoh, 'S', 'C', 'F', 'G', '|', 'B', 'A', 'U', 'D', '|', '7', kEot};
    // The port is reopened at 9,600 and then at 38,400. At each speed the unit is sent a text and
    // a binary speed command meant to move it to 38,400, so a unit at either speed is reached.
    // Their replies are not checked, and the loop leaves the port at 38,400.
    for (int speed : {9600, 38400}) {
        serial_close(ctx);
        port.setBaudRate(speed);
        if (!serial_open(ctx)) {
            if (tell_errors)
                tell(ctx, kCannotOpenPort + "\n\n" + serial_open_failure_text(port.error(), serial_port_path(link.port_number)),
                     kCommErrorTitle);
            serial_close(ctx);
            return false;
        }
        if (st.cancel_requested) {
            serial_close(ctx);
            return false;
        }
        // A 20 ms timeout with no retries: this is sent without waiting for a real answer.
        text_exchange(ctx, text_speed, 0, reply, 20);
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
    // The probe may answer only in text framing, which leaves binary_frames false for the rest of
    // the link.
    bool answered = probe_unit(ctx);
    if (!answered && !st.cancel_requested) {
        // As a last try, the port is reopened at 38,400 with binary framing forced, and the unit
        // is probed once more.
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
    if (!answered && tell_errors && !st.cancel_requested) tell(ctx, kSerialCannotCommunicate, kCommErrorTitle);
    return answered;
}

bool probe_unit(AppContext& ctx) {
    AppState& st = ctx.state;
    st.binary_frames = true;
    Bytes reply;
    // The binary probe comes first. An empty reply means no reply, or a code below 0.
    send_command(ctx, build_binary_frame(cmd::kProbe, {}, 0, 0), 0, reply, 2000, 0);
    if (!reply.empty()) return true;
    // Over TCP there is no text fallback, only the card probe, and that only when card_probe is
    // set.
    if (st.use_tcp) {
        if (!st.card_probe) return false;
        send_command(ctx, build_binary_frame(cmd::kCardProbe, Bytes{0x00, 0x00, 0x50, 0x49}, 0, 0), 0, reply, 5000, 1);
        return !reply.empty();
    }
    // On success binary_frames stays false, so later send_command calls use text framing. On
    // failure it is restored to true.
    st.binary_frames = false;
    send_command(ctx, build_text_frame(cmd::kProbe, {}), 0, reply, 2000);
    if (!reply.empty()) return true;
    st.binary_frames = true;
    return false;
}

void query_versions(AppContext& ctx, bool show_warnings) {
    AppState& st = ctx.state;
    BoardInfoBlock& board = ctx.cfg().board_info;
    // An encoded snapshot of the record before the query, used later to tell whether the unit's
    // answer changed anything.
    const Bytes before = board.encode_file();
    board.set_defaults();
    board.board_type = 4;
    ctx.c("lbl_mac_address").setCaption({});
    // 0 asks for a binary frame while binary_frames holds, and -1 otherwise.
    const int frame_kind = st.binary_frames ? 0 : -1;
    Bytes reply;
    send_command(ctx, build_binary_frame(cmd::kQueryVersions, {}, 0, frame_kind), 1, reply, 2000, 1);
    if (!reply.empty()) board.from_unit_image(reply);
    if (board.firmware_version < 0x6005B) {
        send_command(ctx, build_binary_frame(cmd::kQueryOlderVersions, {}, 0, frame_kind), 1, reply, 2000, 1);
        if (!reply.empty()) {
            BoardInfoBlock older;
            older.from_older_version_record(reply);
            // The older record replaces the version fields only when it carries a nonzero firmware
            // version.
            if (older.firmware_version != 0) {
                board.boot_version = older.boot_version;
                board.dsp_version = older.dsp_version;
                board.firmware_version = older.firmware_version;
                board.fips_version = older.fips_version;
                board.date = older.date;
                board.board_type = older.board_type;
                board.interface_kind = older.interface_kind;
            }
            if (board.interface_kind == 2) {
                send_command(ctx, build_binary_frame(cmd::kCardVersion, {}, 0, 0), 1, reply, 2000);
                // Built from bytes 1 and 3. For example, {x, 3, y, 8} gives 3 × 65,536 + 8 =
                // 0x30008.
                if (reply.size() >= 4) board.card_version = reply[1] * 65536u + reply[3];
                // The hardware address has no text form: a text-frame link does not ask for it.
                if (st.binary_frames) {
                    send_command(ctx, build_binary_frame(cmd::kCardHardwareAddress, {}, 0, 0), 1, reply, 2000);
                    if (reply.size() >= 6) std::copy_n(reply.begin(), 6, board.mac.begin());
                }
            }
        }
    }
    board.validate();
    // The record is marked changed only for firmware at or above 0x6005B, and only when its
    // encoding differs from the snapshot.
    if (board.firmware_version >= 0x6005B && board.encode_file() != before) {
        board.changed = true;
        ctx.cfg().config_changed = true;
    }
    // Warnings appear only when the caller asks for them and the GUI is not loading.
    if (!show_warnings || st.gui_loading) return;
    if (board.firmware_version < 0x6005D || board.firmware_version > 0x90000)
        tell(ctx, kFirmwareVersionError, "Ondrel Version Error", Operator::Icon::Warning);
    if (board.has_network_card() && board.card_version < 0x30008)
        tell(ctx, kCardVersionError, "Torvel Version Error", Operator::Icon::Warning);
}

std::int32_t log_on(AppContext& ctx, const QString& password) {
    // A password under 4 characters is refused before anything is sent, and the result is -1.
    if (password.size() < 4) {
        tell(ctx, kInvalidPassword, kCommErrorTitle);
        return -1;
    }
    // The same tick goes into the password block, its filler and the frame, so all three agree.
    std::uint32_t tick = tick_ms();
    Bytes block = build_password_block(password.toLocal8Bit().toStdString(), tick,
                                       password_filler(own_executable().toLocal8Bit().toStdString(), tick));
    Bytes reply;
    send_command(ctx, build_binary_frame_at(cmd::kLogOn, block, 0, 1, tick), 1, reply, 0, kFirstSessionNumber);
    std::int32_t code = ctx.state.last_reply_code;
    // A code at or above kFirstSessionNumber is the new session number. Anything lower is reported
    // using reply_message's text, or the generic logon error when that is empty.
    if (code >= kFirstSessionNumber) return code;
    QString message = reply_message(ctx, code);
    tell(ctx, message.isEmpty() ? kLogonError : message, kCommErrorTitle);
    return code;
}

void log_off(AppContext& ctx, std::int32_t session) {
    // Codes below kFirstSessionNumber are not sessions (for example log_on's -1), so nothing is
    // sent for them.
    if (session < kFirstSessionNumber) return;
    Bytes reply;
    auto number = static_cast<std::uint32_t>(session);
    send_command(ctx, build_number_frame(cmd::kLogOff, 4, number, 0, number), 1, reply, 7000, 0);
}

bool tcp_connect_to(AppContext& ctx, std::uint32_t ip, std::uint16_t port, int timeout_ms) {
    AppState& st = ctx.state;
    // A zero address or port is refused without touching the socket.
    if (ip == 0 || port == 0) return false;
    st.binary_frames = true;
    QString address = QString::fromStdString(ip_to_text(ip));
    set_link_status(ctx, "Connecting to IP " + address);
    st.cancel_requested = false;
    // An existing socket is closed first, so the open below always starts from an unconnected
    // socket.
    if (links(ctx).com_tcp.state() != QAbstractSocket::UnconnectedState) tcp_close(ctx, 10);
    st.link_ok = false;
    // The timeout is clamped to 200..90,000 ms, so 100,000 becomes 90,000.
    st.link_ok = tcp_open(ctx, address, port, std::clamp(timeout_ms, 200, 90000));
    set_link_status(ctx, st.link_ok ? "Connected to IP " + address : "Unable to Connect to the Encoder/Decoder");
    return st.link_ok;
}

// ---- Disconnecting, cancel, idle ----

void click_disconnect(AppContext& ctx) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    // Clearing this makes the next connect show the version warnings again.
    st.versions_queried = false;
    if (st.use_tcp) {
        tcp_close(ctx, 10);
        set_link_status(ctx, "Ethernet TCP Port Not Connected");
    } else if (st.use_modem) {
        // Flipping the tags ends connect_modem's wait on the connect button's tag.
        ctx.c("btn_disconnect").setTag(1);
        ctx.c("btn_connect").setTag(0);
        link.modem.hang_up();
        serial_close(ctx);
        if (dialog_showing(ctx) && ctx.c("btnEXT").visible()) {
            ctx.c("Tondrel_dialog_wnd").setVisible(false);
            ctx.c("btnEXT").setVisible(false);
            ctx.c("lblWait").setCaption(kWaitUploading);
        }
    } else {
        serial_close(ctx);
        set_link_status(ctx, "COM Not Connected");
    }
    st.link_ok = false;
}

void btn_ext_click(AppContext& ctx) {
    Component& button = ctx.c("btnEXT");
    // On a modem link CANCEL hangs up at once. Otherwise it sets the flag that the exchange and
    // connect loops check.
    if (button.caption() == "CANCEL") {
        if (ctx.state.use_modem) click_disconnect(ctx);
        else ctx.state.cancel_requested = true;
    }
    // Clearing the connect tag also ends a dial wait. The caption is reset to "CANCEL" for the
    // next dialog.
    ctx.c("btn_connect").setTag(0);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    button.setVisible(false);
    button.setCaption("CANCEL");
    ctx.c("lblWait").setCaption(kWaitUploading);
}

void gui_timer_tick(AppContext& ctx) {
    AppState& st = ctx.state;
    Component& timer = ctx.c("tmrGUI");
    // Tag 0 means no exchange has been noted since the timer last stopped.
    if (timer.tag() == 0) return;
    bool remote = st.use_tcp || st.use_modem;
    auto last = static_cast<std::uint32_t>(timer.tag());
    // A live TCP or modem link whose last exchange was less than an hour ago is kept. For example,
    // one 30 minutes old stays. A serial link only stops the timer.
    if (remote && st.link_ok && elapsed_ms(last) < kIdleLinkMs) return;
    if (remote) click_disconnect(ctx);
    timer.setTag(0);
    links(ctx).gui_timer.stop();
    timer.setEnabled(false);
}

// ---- The operation pattern ----

UnitOperation::UnitOperation(AppContext& ctx, const QString& busy_text, bool with_log_on) : ctx_(ctx) {
    // If the connect fails, connected_ stays false and the destructor does nothing. If the log-on
    // fails, connected_ is true but ready_ stays false, so the destructor still restores the
    // panels.
    click_connect(ctx);
    if (!ctx.state.link_ok) return;
    connected_ = true;
    ctx.c("pgcMain").setEnabled(false);
    ctx.c("lblULoad").setCaption(busy_text);
    ctx.c("btnFAbort").setTag(0);
    ctx.c("pnlULoad").setVisible(true);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
    if (ctx.cfg().config_changed) save_changed_blocks(ctx);
    if (with_log_on) {
        session_ = log_on(ctx, ctx.c("edit_comm_password").text());
        if (session_ < kFirstSessionNumber) return;
    }
    ready_ = true;
}

UnitOperation::~UnitOperation() {
    if (!connected_) return;
    // Logs off only while the link is up and a session was obtained. Only TCP links are closed
    // here, so serial and modem links stay open.
    if (ctx_.state.link_ok && session_ > 0) log_off(ctx_, session_);
    if (ctx_.state.use_tcp) click_disconnect(ctx_);
    ctx_.c("pnlULoad").setVisible(false);
    ctx_.c("Tondrel_dialog_wnd").setVisible(false);
    ctx_.c("pgcMain").setEnabled(true);
}

}  // namespace ondrel
