// The transports: choosing and remembering the transport, the serial port with the modem on it,
// the TCP socket and the FTP client.
#include <QFileInfo>
#include <optional>

#include "config/ip_text.h"
#include "core/ops/app_texts.h"
#include "core/ops/dialog_panel.h"
#include "core/ops/event_pump.h"
#include "core/ops/qt_text.h"
#include "core/ticks.h"
#include "link/com_log.h"
#include "link/comm_device.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"

namespace ondrel {
namespace {

using text::local8::q;
using text::local8::s;

// Clamps v into [lo, hi]. For example, bounded(50, 200, 90000) gives 200 and bounded(100000, 10,
// 60000) gives 60000. It expects lo <= hi.
int bounded(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Modem device names are this prefix followed by the port number. choose_serial_device builds them
// and modem_port_of reads the number back, so both rely on the same text.
const QString kModemNamePrefix = "Hayes Modem on COM";

// The serial port of a modem device: the number its name ends in, else the remembered modem port.
int modem_port_of(AppContext& ctx, const QString& name) {
    // For "Hayes Modem on COM3" the text after the prefix is "3", which parses and is in range, so
    // the result is 3. A tail that does not parse, or a number outside 1..kMaxSerialPort, falls
    // through to the remembered port.
    if (name.startsWith(kModemNamePrefix)) {
        bool ok = false;
        int n = name.mid(kModemNamePrefix.size()).toInt(&ok);
        if (ok && n >= 1 && n <= kMaxSerialPort) return n;
    }
    // The remembered modem port is used only when it is in 1..kMaxSerialPort; otherwise port 1 is
    // used.
    int port = ctx.cfg().main_info.modem_port;
    return port >= 1 && port <= kMaxSerialPort ? port : 1;
}

// One entry of the device list. choices and lines are appended in step, so the list's item index
// picks the matching entry. A port of 0 means nothing was picked.
struct DeviceChoice {
    int port = 0;
    QString modem;  // empty: a direct port
};

// The device selection: every present serial port as a direct port, and those answering "AT"
// with "OK" also as a modem. Empty port when cancelled.
std::optional<DeviceChoice> choose_serial_device(AppContext& ctx) {
    LinkSession& link = links(ctx);
    QList<DeviceChoice> choices;
    QStringList lines;
    // Each present port adds a direct entry, and a modem entry right after it when it answers the
    // probe.
    for (const SerialPortEntry& p : present_serial_ports()) {
        QString where = " (" + p.path + (p.description.isEmpty() ? QString() : ", " + p.description) + ")";
        choices.append(DeviceChoice{p.number, QString()});
        lines << "COM" + QString::number(p.number) + where;
        // The port this session already has open is not probed, so it is offered only as a direct
        // port.
        bool ours = link.com232.isOpen() && link.com232.portName() == p.path;
        // Each probe is given 1000 as its limit, so building the list grows with the number of
        // present ports that are not already ours.
        if (!ours && HayesModem::answers_at(p.path, 1000)) {
            QString name = kModemNamePrefix + QString::number(p.number);
            choices.append(DeviceChoice{p.number, name});
            lines << name + where;
        }
    }
    Component& list = ctx.c("list_comm_devices");
    list.setLines(lines);
    // Nothing is preselected. Accepting without picking leaves the index at -1, which gives an
    // empty DeviceChoice (port 0), not nullopt.
    list.setItemIndex(-1);
    // A negative result from the panel counts as a cancel and gives nullopt. The caller then
    // restores the remembered modem.
    if (run_dialog_panel(ctx, "pnlComDev", "btn_comm_dev_accept") < 0) return std::nullopt;
    int i = list.itemIndex();
    // An index outside the choices, as with no pick, yields port 0. click_select_comm_dev reports
    // that as no port selected.
    return i >= 0 && i < choices.size() ? choices[i] : DeviceChoice{};
}

}  // namespace

// ---- Transport selection ----

void select_transport(AppContext& ctx, const QString& device_text) {
    // Only this entry point shows the text in the main page's edit box; select_link_device leaves
    // that box alone.
    ctx.c("edit_comm_device").setText(device_text);
    session_detail::select_link_device(ctx, device_text);
}

// The link is first reset to binary frames on serial port 1 with no modem, and then the parsed
// kind overrides parts of it. A TCP text therefore keeps port_number 1 and an empty modem device.
// A modem text turns telephony on and takes its port from modem_port_of.
void session_detail::select_link_device(AppContext& ctx, const QString& device_text) {
    LinkSession& link = links(ctx);
    AppState& st = ctx.state;
    st.link.transport = Transport::Serial;
    st.binary_frames = true;
    link.modem_device.clear();
    link.port_number = 1;
    link.telephony_on = false;
    CommDevice d = parse_comm_device(s(device_text));
    switch (d.kind) {
        case Transport::Tcp: st.link.transport = Transport::Tcp; break;
        case Transport::Serial: link.port_number = d.port; break;
        case Transport::Modem:
            link.modem_device = device_text;
            link.telephony_on = true;
            link.port_number = modem_port_of(ctx, device_text);
            st.link.transport = Transport::Modem;
            break;
    }
}

// Applies a command's link settings without touching the edit box. For TCP only the transport is
// set.
void use_link_settings(AppContext& ctx, const LinkSettings& settings) {
    LinkSession& link = links(ctx);
    ctx.state.link.transport = settings.transport;
    if (settings.transport == Transport::Tcp) return;
    // The session's serial and modem marks change only for a transport that uses them, so a transport
    // switched for a while (an Ethernet tool) leaves the operator's modem as it was.
    link.port_number = settings.serial_port;
    if (settings.transport == Transport::Modem) {
        link.modem_device = QString::fromStdString(settings.modem_name);
        link.telephony_on = true;
    }
    // A non-empty device path that differs from the one mapped to this port number replaces that
    // mapping, so serial_open then opens the given path.
    const QString device = QString::fromStdString(settings.serial_device);
    if (!device.isEmpty() && device != serial_port_path(settings.serial_port))
        set_serial_port_path(settings.serial_port, device);
    // Already at the fast speed: the connect probes the unit at once.
    if (settings.transport == Transport::Serial && settings.serial_speed == 38400 && !link.com232.isOpen()) {
        set_serial_speed(ctx, settings.serial_speed);
        serial_open(ctx);
    }
}

// Re-applies the stored comm_device text from the main configuration as the current transport.
void apply_comm_device(AppContext& ctx) { select_transport(ctx, q(ctx.cfg().main_info.comm_device)); }

// Runs the transport dialog and then, for serial or modem, the device list. It writes the outcome
// into main_info and raises the change flags only when a field really changed. It then applies the
// device text and stores the comm settings.
void click_select_comm_dev(AppContext& ctx) {
    LinkSession& link = links(ctx);
    AppState& st = ctx.state;
    MainInfoBlock& m = ctx.cfg().main_info;
    // Kept so that a cancelled device list can put the previous modem back.
    QString remembered = link.modem_device;
    // The transport is reset to serial before the dialog; only choice index 1 switches it to TCP.
    st.link.transport = Transport::Serial;
    st.binary_frames = true;
    ctx.c("pgcMain").setEnabled(false);
    Component& choice = ctx.c("radComSel");
    choice.setLines({"SERIAL / MODEM", "ETHERNET"});
    // The first run defaults to "SERIAL / MODEM"; later runs keep the last choice.
    if (choice.itemIndex() < 0) choice.setItemIndex(0);
    ctx.c("btnComSel").setCaption("ACCEPT");
    run_dialog_panel(ctx, "pnlComSel", "btnComSel");
    if (choice.itemIndex() == 1) st.link.transport = Transport::Tcp;
    ctx.c("pgcMain").setEnabled(true);

    // Starts from the current edit text, so a cancelled device list keeps the device that was
    // shown.
    QString device = ctx.c("edit_comm_device").text();
    bool changed = false;
    if (st.link.is_tcp()) {
        device = q(std::string(kTcpDeviceText));
    } else {
        // Cleared before the list, so picking a direct port leaves no modem behind.
        link.modem_device.clear();
        auto chosen = choose_serial_device(ctx);
        // On cancel the modem device is restored, and the transport returns to Modem only when a
        // modem was remembered.
        if (!chosen) {
            link.modem_device = remembered;
            if (!remembered.isEmpty()) st.link.transport = Transport::Modem;
        } else if (!chosen->modem.isEmpty()) {
            st.link.transport = Transport::Modem;
            // Sets both the session's modem device and the text that will be stored.
            link.modem_device = device = chosen->modem;
            if (m.modem_port != chosen->port) {
                m.modem_port = static_cast<std::uint16_t>(chosen->port);
                changed = true;
            }
        } else if (chosen->port != 0) {
            device = q(direct_device_text(chosen->port));
            if (m.direct_port != chosen->port) {
                m.direct_port = static_cast<std::uint16_t>(chosen->port);
                changed = true;
            }
        } else {
            // No entry picked: the stored device text becomes empty after the warning.
            device.clear();
            if (ctx.op) ctx.op->message("No Communications Port Selected", kDialogCaption, Operator::Icon::Warning);
        }
    }
    // The stored text is cut to its first 127 characters.
    if (s(device) != m.comm_device) {
        m.comm_device = s(device).substr(0, 127);
        changed = true;
    }
    if (changed) {
        m.changed = true;
        ctx.cfg().config_changed = true;
    }
    // select_transport sets the transport again from the final device text, so the transport set
    // earlier in this function does not decide the result.
    select_transport(ctx, device);
    // Settings are stored unless the GUI is loading; during a site switch they are stored even
    // while loading.
    if (!st.gui_loading || st.site_switching) store_comm_settings(ctx);
}

// Connects the panel's buttons to their handlers, and its edit fields to storing the settings.
// ctx.vm is the context object of every connection, so the connections end when it is destroyed.
// ctx itself is captured by reference.
void bind_comm_panel(AppContext& ctx) {
    auto bind = [&](const char* name, void (*handler)(AppContext&)) {
        QObject::connect(&ctx.c(name), &Component::clicked, &ctx.vm, [&ctx, handler] { handler(ctx); });
    };
    bind("btn_connect", click_connect);
    bind("btn_disconnect", click_disconnect);
    bind("btn_select_comm_dev", click_select_comm_dev);
    bind("btnEXT", btn_ext_click);
    for (const char* name : {"edit_comm_ip", "spin_comm_tcp_port", "edit_comm_tel_num", "edit_comm_password",
                             "cb_remember_password"})
        QObject::connect(&ctx.c(name), &Component::edited, &ctx.vm, [&ctx] {
            // Edits made while the GUI is loading are not stored.
            if (!ctx.state.gui_loading) store_comm_settings(ctx);
        });
}

// ---- Serial port ----

bool serial_is_open(AppContext& ctx) { return links(ctx).com232.isOpen(); }
int serial_speed(AppContext& ctx) { return static_cast<int>(links(ctx).com232.baudRate()); }
void set_serial_speed(AppContext& ctx, int baud) { links(ctx).com232.setBaudRate(baud); }

// Opens the path mapped to port_number, then calls the modem or the direct open hook according to
// telephony_on. If the port is already open, the result is true and neither hook runs again.
bool serial_open(AppContext& ctx) {
    LinkSession& link = links(ctx);
    if (link.com232.isOpen()) return true;
    link.com232.setPortName(serial_port_path(link.port_number));
    if (!link.com232.open(QIODevice::ReadWrite)) return false;
    if (link.telephony_on) link.mdm_port_open();
    else link.com232_port_open();
    return true;
}

QString serial_open_failure_message(AppContext& ctx) {
    LinkSession& link = links(ctx);
    // The path named in the message is looked up again from the current port_number.
    return session_detail::kCannotOpenPort + "\n\n" + serial_open_failure_text(link.com232.error(), serial_port_path(link.port_number));
}

void serial_close(AppContext& ctx) {
    LinkSession& link = links(ctx);
    if (dialog_showing(ctx)) ctx.state.link.versions_queried = false;
    bool was_open = link.com232.isOpen();
    if (was_open) link.com232.close();
    // The close hook runs when the port was open. It also runs when the port is already closed but
    // com232_state is 1.
    if (was_open || link.com232_state == 1) {
        if (link.telephony_on) link.mdm_port_close();
        else link.com232_port_close();
    }
}

// Sends text and waits for at least count reply bytes to collect in serial_reply_buffer, which
// fills while wait_for runs. The result is empty for a closed port, empty text, a short write or
// too few bytes. Otherwise it is the whole buffer, which may hold more than count bytes.
QByteArray send_rs232(AppContext& ctx, const QByteArray& text, int count) {
    LinkSession& link = links(ctx);
    AppState& st = ctx.state;
    if (!link.com232.isOpen() || text.isEmpty()) return {};
    terminal_transmit_banner(ctx);
    // Old input is dropped from both the port and the reply buffer before writing, so only bytes
    // arriving after this send are counted.
    link.com232.clear();
    st.serial_reply_buffer.clear();
    if (link.com232.write(text) != text.size()) return {};
    terminal_transmit(ctx, "  TX:  " + QString::fromLatin1(serial_display_text(
                                          ByteSpan(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                                   static_cast<std::size_t>(text.size())))));
    // Two waits of up to 5000 ms each, one for the output to drain and one for the reply, so a
    // call can last about 10 seconds.
    wait_for([&] { return link.com232.bytesToWrite() == 0; }, 5000);
    wait_for([&] { return st.serial_reply_buffer.size() >= static_cast<std::size_t>(count); }, 5000);
    if (st.serial_reply_buffer.size() < static_cast<std::size_t>(count)) return {};
    return QByteArray(reinterpret_cast<const char*>(st.serial_reply_buffer.data()),
                      static_cast<qsizetype>(st.serial_reply_buffer.size()));
}

// ---- TCP ----

bool tcp_is_open(AppContext& ctx) { return links(ctx).com_tcp.state() == QAbstractSocket::ConnectedState; }

// The timeout is clamped to 200..90000 ms. The wait ends on a cancel or when tcp_state leaves 0,
// which happens through socket events during the wait. Success needs both ConnectedState and a
// positive tcp_state.
bool tcp_open(AppContext& ctx, const QString& address, int port, int timeout_ms) {
    LinkSession& link = links(ctx);
    QTcpSocket& sock = link.com_tcp;
    // A socket is reused only when it is connected with tcp_state 2. Any other socket that is not
    // idle is closed first, with a 10 ms limit.
    if (sock.state() == QAbstractSocket::ConnectedState && link.tcp_state == 2) return true;
    if (sock.state() != QAbstractSocket::UnconnectedState) tcp_close(ctx, 10);
    // Address and port are checked after that close, so a bad argument still drops an existing
    // link.
    if (address.trimmed().isEmpty() || port <= 0 || port > 65535) return false;
    timeout_ms = bounded(timeout_ms, 200, 90000);
    link.tcp_state = 0;
    std::uint32_t start = tick_ms();
    sock.connectToHost(address.trimmed(), static_cast<quint16>(port));
    // The wait always gets at least 200 ms after connectToHost returns. For example, with a
    // timeout of 200 and connectToHost taking 300 ms, limit is 500, which leaves 200 ms to wait.
    int limit = std::max<int>(timeout_ms, static_cast<int>(elapsed_ms(start)) + 200);
    // A refused or unreachable address ends the wait at once: the socket reports its error.
    wait_for([&] { return ctx.state.cancel_requested || link.tcp_state != 0; }, limit - static_cast<int>(elapsed_ms(start)));
    bool connected = sock.state() == QAbstractSocket::ConnectedState && link.tcp_state > 0;
    // An attempt still looking up, still connecting or cancelled is aborted, so the next call
    // starts from UnconnectedState.
    if (!connected && sock.state() != QAbstractSocket::UnconnectedState) sock.abort();
    return connected;
}

void tcp_close(AppContext& ctx, int timeout_ms) {
    LinkSession& link = links(ctx);
    QTcpSocket& sock = link.com_tcp;
    timeout_ms = bounded(timeout_ms, 10, 90000);
    if (sock.state() != QAbstractSocket::UnconnectedState) {
        sock.disconnectFromHost();
        wait_for([&] { return link.tcp_state <= 0 || sock.state() == QAbstractSocket::UnconnectedState; }, timeout_ms);
        // A peer that does not finish the close in time is cut off, so the socket is free again.
        if (sock.state() != QAbstractSocket::UnconnectedState) sock.abort();
        // If tcp_state is still positive after the socket closed, the session's disconnect
        // handling is run here.
        if (link.tcp_state > 0) link.tcp_ws_disconnect();
    }
    // The GUI timer stops on close unless the config-changed panel is visible.
    if (link.gui_timer.isActive() && !ctx.c("panel_config_changed").visible()) link.gui_timer.stop();
}

// ---- FTP ----

bool ftp_connect(AppContext& ctx, std::uint32_t ip, const QString& user, int timeout_ms, const QString& password,
                 int port) {
    FtpClient& ftp = links(ctx).com_ftp;
    // A zero address, an empty user or an empty password fails at once, before any old connection
    // is closed.
    if (ip == 0 || user.isEmpty() || password.isEmpty()) return false;
    timeout_ms = bounded(timeout_ms, 200, 60000);
    // The extra wait past the start step depends on the timeout. For example, a timeout of 1500
    // gives a margin of 1000, and one of 500 gives 200.
    int margin = timeout_ms >= 2000 ? 2000 : timeout_ms >= 1000 ? 1000 : 200;
    if (ftp.state() != FtpClient::kDisconnected) ftp_close(ctx, 10);
    std::uint32_t start = tick_ms();
    if (!ftp.start_connect(q(ip_to_text(ip)), port, user, password, timeout_ms)) {
        ftp.disconnect_now();
        return false;
    }
    // As in tcp_open, the wait lasts at least margin milliseconds after start_connect returns.
    int limit = std::max<int>(timeout_ms, static_cast<int>(elapsed_ms(start)) + margin);
    wait_for([&] { return ftp.state() != FtpClient::kConnecting; }, limit - static_cast<int>(elapsed_ms(start)));
    bool logged_in = ftp.state() == FtpClient::kLoggedIn;
    // Any state other than kLoggedIn after the wait, including still connecting, is disconnected.
    if (!logged_in) ftp.disconnect_now();
    return logged_in;
}

bool ftp_put(AppContext& ctx, const QString& local_file, const QString& remote_name, const QString& remote_folder) {
    FtpClient& ftp = links(ctx).com_ftp;
    // Needs an existing local file and a logged-in client; the client is not connected here.
    if (!QFileInfo(local_file).isFile() || ftp.state() != FtpClient::kLoggedIn) return false;
    if (!ftp.start_put(local_file, remote_name, remote_folder)) return false;
    // The transfer ends by itself: done, failed, or the read time-out without progress.
    EventPump::wait_until([&] { return !ftp.transfer_running(); }, -1);
    return ftp.last_transfer_ok();
}

void ftp_close(AppContext& ctx, int timeout_ms) {
    FtpClient& ftp = links(ctx).com_ftp;
    // The wait is clamped to 10..60000 ms and always lasts at least 10 ms after disconnect_now
    // returns.
    timeout_ms = bounded(timeout_ms, 10, 60000);
    std::uint32_t start = tick_ms();
    ftp.disconnect_now();
    wait_for([&] { return ftp.state() == FtpClient::kDisconnected; },
             std::max<int>(timeout_ms, static_cast<int>(elapsed_ms(start)) + 10));
}

void ftp_settings(AppContext& ctx, int send_buffer, int read_timeout_ms) {
    FtpClient& ftp = links(ctx).com_ftp;
    // Both values go to the client unchecked.
    ftp.set_send_buffer(send_buffer);
    ftp.set_read_timeout_ms(read_timeout_ms);
}

// Stops the GUI timer, closes TCP, hangs up a modem call before closing the serial port it runs
// on, and drops FTP. The state is marked Closed last.
void close_links(AppContext& ctx) {
    LinkSession& link = links(ctx);
    link.gui_timer.stop();
    if (link.com_tcp.state() != QAbstractSocket::UnconnectedState) tcp_close(ctx, 10);
    if (link.modem.in_call()) link.modem.hang_up();
    serial_close(ctx);
    if (link.com_ftp.state() != FtpClient::kDisconnected) link.com_ftp.disconnect_now();
    set_link_state(ctx, LinkState::Closed);
}

}  // namespace ondrel
