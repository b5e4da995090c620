// The connection session: the one road by which every operation talks to a unit. Connecting over
// the selected transport, probing, versions, log-on and log-off, the command exchange with its
// retries and time-outs, cancelling, disconnecting and dropping an idle link; and the transports
// beneath it (serial port, AT modem, TCP socket, FTP client).
//
// The connection (AppState::link) holds the selected transport and the link's state; the connect
// takes the unit's address as LinkSettings, which the window reads from the main page
// (link_settings_from_components) and the command line builds from its options; operations take
// them through unit_link_settings.
//
// View-model components used: main page "edit_comm_device", "btn_select_comm_dev", "edit_comm_ip",
// "spin_comm_tcp_port", "edit_comm_tel_num", "edit_comm_password", "cb_remember_password",
// "btn_connect", "btn_disconnect"; "main_status_bar" (line 0); "pgcMain"; the message dialog
// "Tondrel_dialog_wnd" with "lblWait", "btnEXT", the transport panel "pnlComSel" ("radComSel" items
// "SERIAL / MODEM", "ETHERNET"; accept "btnComSel" Tag) and the device panel "pnlComDev"
// ("list_comm_devices" lines, accept "btn_comm_dev_accept" Tag: > 0 accepted, < 0 cancelled); the
// busy panel "pnlULoad", "lblULoad", "btnFAbort"; the terminal "mmoRXtx", "cbRXdsp", "cbTXdsp",
// "cbENterm", "cbTerm"; the log memo "memo_eas_log" with "cbShowRXLog". The session's own marks
// (idle-link tick, dialling, the dialog button's role, the terminal's direction) are typed fields of
// AppState::session.
//
// Sources: exchanges.cpp (the command exchange), connect.cpp, link_settings_page.cpp (the main page's
// link settings), unit_versions.cpp, log_on.cpp,
// disconnect.cpp (disconnect, cancel, idle link), transports.cpp, link_session.cpp (the link objects
// and their notifications), unit_operation.cpp (the operation pattern).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/ops/app_context.h"
#include "config/bytes.h"
#include "core/link_settings.h"
#include "link/ops/unit_operation.h"

namespace ondrel {

// ---- Transport selection and the links ----

// Applies a remembered communications device text: "Ethernet TCP Port", "Direct to COM" and a port
// number, the name of a modem, or empty (serial port 1).
void select_transport(AppContext& ctx, const QString& device_text);
// Selects the settings' transport, serial port (pointed at their device, when they name one) or
// modem; a serial unit known to run at 38,400 baud gets its port opened at that speed.
void use_link_settings(AppContext& ctx, const LinkSettings& settings);
// The main page's link settings: the selected transport and port, the IP address and TCP port, the
// telephone number and the password.
LinkSettings link_settings_from_components(AppContext& ctx);
// A command's link settings: selects their transport, port or modem and keeps their address,
// telephone number and password for the operations (Connection::given), leaving the main page as
// the site showed it.
void give_link_settings(AppContext& ctx, const LinkSettings& settings);
// The link settings operations reach the unit with: the selected transport, port and modem, with the
// address, telephone number and password a command gave, or in the window the main page's.
LinkSettings unit_link_settings(AppContext& ctx);
// Points the unit's TCP address elsewhere (a network card, a boot loader) for the next connect and a
// reopened link: in a command's given settings, or in the window on the main page.
void set_unit_tcp_address(AppContext& ctx, const std::string& host, int port);
// Loads the communications fields of the main page from the site's main information block.
void show_comm_settings(AppContext& ctx);
// Copies the communications fields of the main page into the main information block.
void store_comm_settings(AppContext& ctx);
// Selects the transport from the communications device text of the main information block.
void apply_comm_device(AppContext& ctx);
// "SELECT": the operator chooses serial/modem or Ethernet, then the port or modem.
void click_select_comm_dev(AppContext& ctx);
// Connects the main page's communication controls to their handlers.
void bind_comm_panel(AppContext& ctx);

bool serial_open(AppContext& ctx);
// The operator's message for a serial port that would not open, naming the port and why.
QString serial_open_failure_message(AppContext& ctx);
void serial_close(AppContext& ctx);
void set_serial_speed(AppContext& ctx, int baud);
int serial_speed(AppContext& ctx);
bool serial_is_open(AppContext& ctx);
// Raw serial exchange: sends the text and returns what came back once at least count bytes did
// (empty when fewer came within 5,000 ms).
QByteArray send_rs232(AppContext& ctx, const QByteArray& text, int count);

bool tcp_open(AppContext& ctx, const QString& address, int port, int timeout_ms);
void tcp_close(AppContext& ctx, int timeout_ms);
bool tcp_is_open(AppContext& ctx);

// FTP to the network card: log in, store a file, log out.
bool ftp_connect(AppContext& ctx, std::uint32_t ip, const QString& user, int timeout_ms, const QString& password,
                 int port = 21);
bool ftp_put(AppContext& ctx, const QString& local_file, const QString& remote_name = {},
             const QString& remote_folder = {});
void ftp_close(AppContext& ctx, int timeout_ms);
// The FTP component's send buffer (bytes) and read time-out (ms), taken by the next log-on.
void ftp_settings(AppContext& ctx, int send_buffer, int read_timeout_ms);

// Closes every link at exit.
void close_links(AppContext& ctx);

// ---- The session ----

// Connects to the unit the settings name: opens the transport, probes the unit, learns its frame
// kind and queries its versions. The result is state.link.state: Connected (BootLoader for a unit in
// its boot loader when state.link.accepts_boot_loader), else Closed.
void connect_unit(AppContext& ctx, const LinkSettings& settings);
// "Connect" (ConnectClick): connect_unit with unit_link_settings (the main page's in the window).
void click_connect(AppContext& ctx);
// "Disconnect": drops the link (TCP closed, modem hung up, serial port closed).
void click_disconnect(AppContext& ctx);
// The message dialog's "CANCEL" button (btnEXTClick).
void btn_ext_click(AppContext& ctx);
// The GUI timer (tmrGUITimer, every 60,000 ms): drops a TCP or modem link idle for an hour.
void gui_timer_tick(AppContext& ctx);

bool connect_serial(AppContext& ctx, bool show_errors);
bool probe_unit(AppContext& ctx);
// Queries the unit's versions into the board information record. False when the unit did not answer:
// the operator has been told, the record keeps what it held, and the link must not be used.
bool query_versions(AppContext& ctx, bool show_warnings);
// Logs on with the password; the result is the session number (1,000 or more, the link then
// LoggedOn) or the reply code.
std::int32_t log_on(AppContext& ctx, const QString& password);
void log_off(AppContext& ctx, std::int32_t session);
// Plain TCP connect without probe: the link is Connected (BootLoader when a boot loader is accepted,
// since the callers have just sent the unit there) or Closed.
bool tcp_connect_to(AppContext& ctx, std::uint32_t ip, std::uint16_t port, int timeout_ms);

// No lowest acceptable reply code.
inline constexpr std::int32_t kAnyReplyCode = -1;
// The command exchange: sends the frame and waits for its reply, retrying; state.last_reply_code
// receives the reply code (-101 when none came). The reply is the payload (0x06 alone for a reply
// without one), or empty when none came or the code is below lowest_code (when that is 0 or more).
void send_command(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms,
                  std::int32_t lowest_code = kAnyReplyCode);
// The reply code (as state.last_reply_code) and the payload of one exchange.
struct Exchange {
    std::int32_t code = 0;
    Bytes payload;
};
// send_command returning its result.
Exchange send_command(AppContext& ctx, const Bytes& frame, int retries, int timeout_ms,
                      std::int32_t lowest_code = kAnyReplyCode);
// As send_command on the binary exchanges; returns the reply code, or value when no reply came. A
// reply without payload leaves the reply empty. state.last_reply_code is not touched.
std::int32_t send_command_code(AppContext& ctx, const Bytes& frame, Bytes& reply, int timeout_ms,
                               std::int32_t value, int retries);
// The transport exchanges beneath: the raw reply (a whole binary reply packet, or the text reply).
void text_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms);
// The reset as a text frame on the serial port, which a unit whose command handling hangs still
// takes (a boot loader too); the raw reply, empty when none came.
Bytes send_serial_reset_text(AppContext& ctx);
void serial_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms);
void tcp_exchange(AppContext& ctx, const Bytes& frame, int retries, Bytes& reply, int timeout_ms);

}  // namespace ondrel
