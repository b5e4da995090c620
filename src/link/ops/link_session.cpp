/*
 * Builds the per-context LinkSession, which owns the serial port, modem, TCP socket, FTP client
 * and GUI timer, and wires their notifications to its handlers. It also provides the link helpers
 * the operations share. Serial bytes enter at com232_trigger_avail: while the modem reads its own
 * answers they go to modem.feed, and only call data or plain serial data reach serial_received.
 * serial_received fills the reply and log buffers, echoes to the terminal memo and runs log
 * capture. The modem's connect and fail signals arrive queued, and mdm_connect probes the unit and
 * asks its versions before moving the link state. TCP data only collects in tcp_reply_buffer.
 */
#include "link/ops/link_session.h"

#include <QFile>

#include "core/ops/event_pump.h"
#include "core/ticks.h"
#include "link/com_log.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"

namespace ondrel {
namespace {

const QString kReceiveBanner = "************** RECEIVE **************";
const QString kTransmitBanner = "************** TRANSMIT **************";
// Received chunks that arrive 250 ms or more apart start a new memo line; closer chunks continue
// the last one.
constexpr std::uint32_t kNewLineGapMs = 250;

// Adds text to the memo, splitting it at its line breaks.
void memo_add(Component& memo, const QString& text, bool new_line) {
    QStringList lines = memo.lines();
    // With new_line false the text joins the memo's last line. CRLF and lone CR become LF before
    // splitting, so last line "X" plus "AB\r\nC" gives "XAB" and "C".
    QString joined = (!new_line && !lines.isEmpty()) ? lines.takeLast() + text : text;
    joined.replace("\r\n", "\n").replace('\r', '\n');
    lines += joined.split('\n');
    memo.setLines(lines);
}

}  // namespace

// The modem is built over com232, which the header declares before it, so the port exists first.
// The session is parented to the view model.
LinkSession::LinkSession(AppContext& c) : QObject(&c.vm), ctx(c), modem(com232) {
    com232.setBaudRate(QSerialPort::Baud9600);
    com232.setDataBits(QSerialPort::Data8);
    com232.setParity(QSerialPort::NoParity);
    com232.setStopBits(QSerialPort::OneStop);
    com232.setFlowControl(QSerialPort::NoFlowControl);
    connect(&com232, &QSerialPort::readyRead, this, &LinkSession::com232_trigger_avail);
    // Queued: a connected call is probed at once, which must not happen inside the port's own
    // receive notification.
    connect(&modem, &HayesModem::connected, this, &LinkSession::mdm_connect, Qt::QueuedConnection);
    connect(&modem, &HayesModem::failed, this, &LinkSession::mdm_fail, Qt::QueuedConnection);
    connect(&com_tcp, &QTcpSocket::connected, this, &LinkSession::tcp_ws_connect);
    connect(&com_tcp, &QTcpSocket::disconnected, this, &LinkSession::tcp_ws_disconnect);
    connect(&com_tcp, &QTcpSocket::errorOccurred, this, &LinkSession::tcp_ws_error);
    connect(&com_tcp, &QTcpSocket::readyRead, this, &LinkSession::tcp_trigger_avail);
    // A read buffer size of 0 means the socket's buffer is unlimited, so incoming data is never
    // held back by a full buffer.
    com_tcp.setReadBufferSize(0);
    // Only the interval is set here; the timer is not started.
    gui_timer.setInterval(60000);
    connect(&gui_timer, &QTimer::timeout, this, [this] { gui_timer_tick(ctx); });
}

LinkSession::~LinkSession() {
    // The view model is going away: no notification may reach it any more.
    com_tcp.disconnect();
    com232.disconnect();
    modem.disconnect();
    com_ftp.disconnect();
    gui_timer.stop();
    com_tcp.abort();
    if (com232.isOpen()) com232.close();
}

LinkSession& links(AppContext& ctx) {
    // The session is created on the first call, and each later call returns the same object.
    if (auto* s = ctx.vm.session_object<LinkSession>()) return *s;
    return ctx.vm.add_session_object(new LinkSession(ctx));
}

void set_link_state(AppContext& ctx, LinkState state) {
    // Setting the same state again emits nothing.
    if (ctx.state.link.state == state) return;
    ctx.state.link.state = state;
    emit links(ctx).state_changed();
}

LinkKind link_kind(const AppContext& ctx) { return ctx.state.link.transport; }

QString reply_message(const AppContext& ctx, std::int32_t code) {
    return QString::fromStdString(reply_code_message(code, link_kind(ctx)));
}

void set_link_status(AppContext& ctx, const QString& text) { ctx.c("main_status_bar").setLine(0, text); }

void enable_link_buttons(AppContext& ctx, bool enabled) {
    ctx.c("btn_select_comm_dev").setEnabled(enabled);
    ctx.c("btn_connect").setEnabled(enabled);
}

void terminal_line(AppContext& ctx, const QString& text) {
    if (!ctx.c("cbRXdsp").checked()) return;
    Component& memo = ctx.c("mmoRXtx");
    bool& showed_receive = ctx.state.session.terminal_showed_receive;
    if (!showed_receive) memo_add(memo, kReceiveBanner, true);
    memo_add(memo, text, true);
    showed_receive = true;
}

void terminal_transmit_banner(AppContext& ctx) {
    if (ctx.c("cbTXdsp").checked() && ctx.state.session.terminal_showed_receive)
        memo_add(ctx.c("mmoRXtx"), kTransmitBanner, true);
}

void terminal_transmit(AppContext& ctx, const QString& echo) {
    if (!ctx.c("cbTXdsp").checked()) return;
    memo_add(ctx.c("mmoRXtx"), echo, true);
    ctx.state.session.terminal_showed_receive = false;
}

// A negative wait is clamped to zero.
bool wait_for(const std::function<bool()>& done, int ms) { return EventPump::wait_until(done, ms < 0 ? 0 : ms); }

bool dialog_showing(AppContext& ctx) { return ctx.c("Tondrel_dialog_wnd").visible(); }

// ---- Serial notifications ----

void LinkSession::com232_port_open() {
    terminal_line(ctx, "COM Port Open");
    com232_state = 1;
    // The link buttons stay disabled while the port is open.
    enable_link_buttons(ctx, false);
}

void LinkSession::com232_port_close() {
    terminal_line(ctx, "COM Port Closed");
    set_link_status(ctx, "COM Port Not Connected");
    com232_state = -1;
    modem_state = 0;
    enable_link_buttons(ctx, true);
}

void LinkSession::mdm_port_open() {
    terminal_line(ctx, "MODEM Port Open");
    set_link_status(ctx, "MODEM Port Opened, Not Connected");
    com232_state = 1;
    modem_state = 0;
    enable_link_buttons(ctx, false);
}

void LinkSession::mdm_port_close() {
    terminal_line(ctx, "MODEM Port Closed");
    set_link_status(ctx, "MODEM Not Connected");
    com232_state = -1;
    modem_state = 0;
    // The versions must be asked again after the next call connects.
    ctx.state.link.versions_queried = false;
    // A dial waiting for its call ends with the port.
    if (ctx.state.link.state == LinkState::Connecting) set_link_state(ctx, LinkState::Closed);
    ctx.state.session.hang_up_requested = false;
    enable_link_buttons(ctx, true);
}

void LinkSession::mdm_connect(int speed) {
    // A queued connect that arrives after the port has closed is ignored.
    if (!com232.isOpen()) return;
    terminal_line(ctx, "MODEM Connected at " + QString::number(speed));
    set_link_status(ctx, "MODEM Connected at " + QString::number(speed) + " BAUD");
    modem_state = 1;
    ctx.state.session.hang_up_requested = false;
    enable_link_buttons(ctx, false);
    // The call is up; the unit behind it is probed.
    set_link_state(ctx, LinkState::Connecting);
    // The second probe runs only when the first gets no answer.
    bool answered = probe_unit(ctx) || probe_unit(ctx);
    // Without its versions no operation may go on; the version query has said why.
    const LinkState reached =
        answered ? session_detail::state_after(session_detail::ask_versions(ctx, true)) : LinkState::Closed;
    set_link_state(ctx, reached);
    // Every reached state except Closed counts as having its versions.
    ctx.state.link.versions_queried = reached != LinkState::Closed;
}

void LinkSession::mdm_fail(const QString& reason) {
    dial_failure = reason;
    terminal_line(ctx, reason);
    set_link_status(ctx, "MODEM Error, Not Connected");
    modem_state = 0;
    ctx.state.link.versions_queried = false;
    set_link_state(ctx, LinkState::Closed);
    ctx.state.session.hang_up_requested = false;
    enable_link_buttons(ctx, true);
    // A failed call releases the line: the port closes, which also ends a dial wait.
    if (com232.isOpen()) serial_close(ctx);
    else mdm_port_close();
}

void LinkSession::com232_trigger_avail() {
    QByteArray bytes = com232.readAll();
    if (bytes.isEmpty()) return;
    // Bytes pass through the modem only on a modem link that is not in a call; a read made
    // entirely of modem answers stops here.
    if (ctx.state.link.is_modem() && modem.reads_answers()) {
        bytes = modem.feed(bytes);
        if (bytes.isEmpty()) return;
    }
    serial_received(bytes);
}

void LinkSession::serial_received(const QByteArray& data) {
    AppState& st = ctx.state;
    ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    QString display = QString::fromLatin1(serial_display_text(bytes));
    // The same bytes go to the reply buffer that waiting code parses and to the log buffer used
    // for capture.
    st.serial_reply_buffer.insert(st.serial_reply_buffer.end(), bytes.begin(), bytes.end());
    st.serial_log_buffer.insert(st.serial_log_buffer.end(), bytes.begin(), bytes.end());
    // cbENterm follows cbTerm on every receive.
    ctx.c("cbENterm").setChecked(ctx.c("cbTerm").checked());
    if (ctx.c("cbRXdsp").checked()) {
        Component& memo = ctx.c("mmoRXtx");
        // The first chunk after a transmission gets the RECEIVE banner and a new line. Later
        // chunks continue the current line unless at least 250 ms have passed since the last
        // receive.
        if (!st.session.terminal_showed_receive) {
            memo_add(memo, kReceiveBanner, true);
            memo_add(memo, display, true);
        } else {
            memo_add(memo, display, elapsed_ms(last_serial_rx_tick) >= kNewLineGapMs);
        }
        st.session.terminal_showed_receive = true;
    }
    if (!st.log_capture_off) {
        // The callback gets each piece of captured text, shows it in the log memo when asked, and
        // appends it to the site log file.
        run_log_capture(st.serial_log_buffer, st.log_capture_active, [&](ByteSpan text) {
            if (ctx.c("cbShowRXLog").checked()) {
                Component& log = ctx.c("memo_eas_log");
                memo_add(log, QString::fromLatin1(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size())),
                         false);
            }
            // With no log file path set, the text is only shown.
            if (st.site_com_log_file.empty()) return;
            QFile file(QString::fromLocal8Bit(st.site_com_log_file.c_str()));
            // A file error loses this piece of text silently. A new file is its owner's only.
            if (file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                file.write(reinterpret_cast<const char*>(text.data()), static_cast<qint64>(text.size()));
        });
    }
    // The tick is taken after processing, so the next chunk's gap is measured from this one.
    last_serial_rx_tick = tick_ms();
}

// ---- TCP notifications ----

void LinkSession::tcp_ws_connect() {
    tcp_state = 1;
    enable_link_buttons(ctx, false);
}

void LinkSession::tcp_ws_disconnect() {
    tcp_state = 0;
    enable_link_buttons(ctx, true);
}

void LinkSession::tcp_ws_error() {
    tcp_state = -1;
    enable_link_buttons(ctx, true);
}

void LinkSession::tcp_trigger_avail() {
    QByteArray data = com_tcp.readAll();
    // Received TCP data is only accumulated; the waiting code reads tcp_reply_buffer.
    ctx.state.tcp_reply_buffer.insert(ctx.state.tcp_reply_buffer.end(), data.begin(), data.end());
}

}  // namespace ondrel
