// The stand-in unit on real transports: TCP listening ports and a serial pseudo-terminal (optionally
// paced to the real byte rate, optionally behind an AT modem), all driven by the Qt event loop of
// the thread that owns it. Used in-process by the tests and by the ondrel-unit-sim program.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>

#include "sim_modem.h"
#include "unit_engine.h"

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace ondrel::sim {

struct SerialOptions {
    // Deliver the unit's bytes no faster than the serial speed allows (10 bits a byte).
    bool paced = false;
    // Put an AT modem in front of the unit.
    bool modem = false;
    ModemOptions modem_options;
};

class UnitSimulator : public QObject {
    Q_OBJECT
public:
    explicit UnitSimulator(UnitOptions options = {}, QObject* parent = nullptr);
    ~UnitSimulator() override;

    UnitEngine& engine() { return engine_; }

    // Listens on a TCP port of the loopback and all other addresses (0: any free port). Returns the
    // port, or 0 when it cannot listen.
    quint16 listen_tcp(quint16 port = 0);
    QList<quint16> tcp_ports() const;
    int tcp_connection_count() const { return static_cast<int>(tcp_.size()); }
    // Reply bytes the unit holds for its TCP clients, not yet handed to the network.
    qint64 unsent_tcp_bytes() const;
    void drop_tcp_connections();

    // Opens a pseudo-terminal as the unit's serial side and returns the path of the port the
    // application opens; empty on failure.
    QString open_serial(const SerialOptions& options = {});
    QString serial_path() const { return slave_path_; }
    void close_serial();
    SimModem* modem() { return modem_.get(); }
    // Sends bytes of the unit's own on the serial side (log text the unit streams, noise).
    void send_serial(const Bytes& bytes) { serial_send(bytes, 0, false); }
    // The serial speed the application's side of the pseudo-terminal is set to (0: unknown).
    std::uint32_t line_baud() const;

private:
    struct Pending {
        Bytes bytes;
        std::size_t offset = 0;
        std::uint32_t then_baud = 0;
    };
    void tcp_connected();
    void tcp_read(int id);
    void deliver(int connection, Output o);
    void serial_read();
    void serial_to_unit(const Bytes& bytes);
    void serial_send(const Bytes& bytes, std::uint32_t then_baud, bool raw);
    void serial_flush();
    void modem_step(const SimModem::Step& s);
    void modem_wake_after(int ms);

    UnitEngine engine_;
    QElapsedTimer clock_;
    QList<QTcpServer*> servers_;
    QHash<int, QTcpSocket*> tcp_;
    int next_connection_ = 1;

    int master_fd_ = -1;
    int slave_fd_ = -1;
    QString slave_path_;
    QSocketNotifier* read_notifier_ = nullptr;
    QSocketNotifier* write_notifier_ = nullptr;
    QTimer* pace_timer_ = nullptr;
    SerialOptions serial_options_;
    std::unique_ptr<SimModem> modem_;
    int serial_connection_ = 0;
    int calls_ = 0;
    std::uint32_t unit_baud_ = 9600;
    std::deque<Pending> out_;
    qint64 burst_start_ = 0;
    // Paced: when the bytes received so far have fully arrived at the line rate.
    qint64 rx_done_us_ = 0;
    std::size_t burst_sent_ = 0;
};

}  // namespace ondrel::sim
