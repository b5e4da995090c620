// The link components of one running application: the serial port com232 with the modem on top of
// it, the TCP socket com_tcp, the FTP client com_ftp and the GUI timer tmrGUI, with the state
// marks their notifications set and the waiting code polls. Owned by the application context's
// view model, created on first use.
#pragma once

#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include "core/ops/app_context.h"
#include "link/ops/ftp_client.h"
#include "link/ops/hayes_modem.h"
#include "link/reply_codes.h"
#include "link/reply_parser.h"

namespace ondrel {

class LinkSession : public QObject {
    Q_OBJECT
public:
    explicit LinkSession(AppContext& ctx);
    ~LinkSession() override;

    AppContext& ctx;

    // com232: 1 open, -1 closed.
    QSerialPort com232;
    int com232_state = -1;
    // The serial port number com232 opens (1..32).
    int port_number = 1;
    // The telephony device selected and whether telephony is switched on for the port.
    QString modem_device;
    bool telephony_on = false;

    // mdm: 1 call connected, 0 not connected.
    HayesModem modem;
    int modem_state = 0;
    // Why the last dial failed (the modem's result or the port's error); empty after a dial that did not.
    QString dial_failure;

    // com_tcp: 1 connected, 0 not connected, -1 error.
    QTcpSocket com_tcp;
    int tcp_state = 0;

    FtpClient com_ftp;

    // tmrGUI: the idle-link check, every 60,000 ms.
    QTimer gui_timer;

    // The parse state of the exchange in progress.
    ReplyParseState parse;
    std::uint32_t last_serial_rx_tick = 0;

    // Serial notifications.
    void com232_port_open();
    void com232_port_close();
    void com232_trigger_avail();
    // Modem notifications.
    void mdm_port_open();
    void mdm_port_close();
    void mdm_connect(int speed);
    void mdm_fail(const QString& reason);
    // TCP notifications.
    void tcp_ws_connect();
    void tcp_ws_disconnect();
    void tcp_ws_error();
    void tcp_trigger_avail();

    // Handles received serial bytes (the port's data, or a modem call's data).
    void serial_received(const QByteArray& bytes);

signals:
    // The connection's state changed (set_link_state).
    void state_changed();
};

// The link components of this application context.
LinkSession& links(AppContext& ctx);

// Moves the connection to a new state and tells those watching it (the status bar's indicator).
void set_link_state(AppContext& ctx, LinkState state);

// The transport selected, for the messages that name it.
LinkKind link_kind(const AppContext& ctx);
// The operator's message for a reply code on the selected transport.
QString reply_message(const AppContext& ctx, std::int32_t code);

// Shared view-model helpers of the link.
void set_link_status(AppContext& ctx, const QString& text);
void enable_link_buttons(AppContext& ctx, bool enabled);
// The terminal memo mmoRXtx: a line when "Display Receive"/"Display Transmit" asks for it, with the
// direction banners when the direction changes.
void terminal_line(AppContext& ctx, const QString& text);
void terminal_transmit(AppContext& ctx, const QString& echo);
// The "TRANSMIT" banner shown before a transmission when the memo last showed received data.
void terminal_transmit_banner(AppContext& ctx);

// Waits (processing events) for up to ms milliseconds, or until done() holds.
bool wait_for(const std::function<bool()>& done, int ms);
// The message dialog "Tondrel_dialog_wnd" is showing.
bool dialog_showing(AppContext& ctx);

inline const QString kWaitUploading = "... Wait a Moment ...\nUploading Data to the Encoder/Decoder";
inline const QString kCommErrorTitle = "Encoder/Decoder Communications Error";

}  // namespace ondrel
