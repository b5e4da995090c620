#include "sim_host.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace ondrel::sim {
namespace {

std::uint32_t baud_of(speed_t s) {
    switch (s) {
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        default: return 0;
    }
}

// How much a connection's request bytes are taken in at once, and how many reply bytes may wait
// for a client that does not read them.
constexpr qint64 kReadPieceBytes = 16 * 1024;
constexpr qint64 kMaxUnreadReplyBytes = 256 * 1024;

speed_t speed_of(std::uint32_t baud) { return baud == 38400 ? B38400 : baud == 57600 ? B57600 : B9600; }

}  // namespace

UnitSimulator::UnitSimulator(UnitOptions options, QObject* parent)
    : QObject(parent), engine_(std::move(options)) {
    clock_.start();
    unit_baud_ = engine_.serial_baud();
}

UnitSimulator::~UnitSimulator() {
    close_serial();
    const auto sockets = tcp_.values();
    for (auto* s : sockets) {
        s->disconnect(this);
        s->abort();
    }
}

quint16 UnitSimulator::listen_tcp(quint16 port) {
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::Any, port)) {
        delete server;
        return 0;
    }
    connect(server, &QTcpServer::newConnection, this, &UnitSimulator::tcp_connected);
    servers_ << server;
    return server->serverPort();
}

QList<quint16> UnitSimulator::tcp_ports() const {
    QList<quint16> ports;
    for (auto* s : servers_) ports << s->serverPort();
    return ports;
}

qint64 UnitSimulator::unsent_tcp_bytes() const {
    qint64 n = 0;
    for (const QTcpSocket* s : tcp_) n += s->bytesToWrite();
    return n;
}

void UnitSimulator::drop_tcp_connections() {
    const auto sockets = tcp_.values();
    for (auto* s : sockets) s->abort();
}

void UnitSimulator::tcp_connected() {
    for (auto* server : servers_) {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            int id = next_connection_++;
            tcp_.insert(id, socket);
            socket->setReadBufferSize(4 * kReadPieceBytes);
            connect(socket, &QTcpSocket::readyRead, this, [this, id] { tcp_read(id); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, id, socket] {
                if (socket->bytesAvailable() > 0 && socket->bytesToWrite() <= kMaxUnreadReplyBytes) tcp_read(id);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, id, socket] {
                engine_.connection_closed(id);
                tcp_.remove(id);
                socket->deleteLater();
            });
        }
    }
}

void UnitSimulator::tcp_read(int id) {
    QTcpSocket* socket = tcp_.value(id);
    if (!socket) return;
    // A client that sends without reading its replies is not read from until it does: the network
    // holds its requests back instead of the unit's memory.
    if (socket->bytesToWrite() > kMaxUnreadReplyBytes) return;
    // One piece at a time, the rest after the other connections had their turn: a client that floods
    // the unit slows only itself.
    QByteArray data = socket->read(kReadPieceBytes);
    std::vector<Output> out;
    engine_.receive(id, Channel::Tcp, ByteSpan(reinterpret_cast<const std::uint8_t*>(data.constData()), data.size()), out);
    for (auto& o : out) deliver(id, std::move(o));
    if (socket->bytesAvailable() > 0) QTimer::singleShot(0, this, [this, id] { tcp_read(id); });
}

void UnitSimulator::deliver(int connection, Output o) {
    if (o.delay_ms > 0) {
        int delay = o.delay_ms;
        o.delay_ms = 0;
        QTimer::singleShot(delay, this, [this, connection, o]() mutable { deliver(connection, std::move(o)); });
        return;
    }
    if (connection > 0) {
        QTcpSocket* socket = tcp_.value(connection);
        if (!socket) return;
        if (!o.bytes.empty()) socket->write(reinterpret_cast<const char*>(o.bytes.data()), static_cast<qint64>(o.bytes.size()));
        if (o.close) socket->disconnectFromHost();
        return;
    }
    if (master_fd_ < 0 || connection != serial_connection_) return;
    if (modem_ && !modem_->passes_unit_data()) return;
    serial_send(o.bytes, o.then_serial_baud, false);
}

QString UnitSimulator::open_serial(const SerialOptions& options) {
    close_serial();
    serial_options_ = options;
    master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_fd_ < 0 || ::grantpt(master_fd_) != 0 || ::unlockpt(master_fd_) != 0) {
        close_serial();
        return {};
    }
    const char* name = ::ptsname(master_fd_);
    slave_path_ = name ? QString::fromLocal8Bit(name) : QString();
    ::fcntl(master_fd_, F_SETFL, ::fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
    // Holding the other side open keeps the pseudo-terminal alive while the application has the port
    // closed; this descriptor is never read.
    slave_fd_ = slave_path_.isEmpty() ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_fd_ < 0) {
        close_serial();
        return {};
    }
    termios t{};
    ::tcgetattr(slave_fd_, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, speed_of(unit_baud_));
    ::tcsetattr(slave_fd_, TCSANOW, &t);
    read_notifier_ = new QSocketNotifier(master_fd_, QSocketNotifier::Read, this);
    connect(read_notifier_, &QSocketNotifier::activated, this, &UnitSimulator::serial_read);
    write_notifier_ = new QSocketNotifier(master_fd_, QSocketNotifier::Write, this);
    write_notifier_->setEnabled(false);
    connect(write_notifier_, &QSocketNotifier::activated, this, &UnitSimulator::serial_flush);
    pace_timer_ = new QTimer(this);
    pace_timer_->setTimerType(Qt::PreciseTimer);
    pace_timer_->setInterval(2);
    connect(pace_timer_, &QTimer::timeout, this, &UnitSimulator::serial_flush);
    if (options.modem) modem_ = std::make_unique<SimModem>(options.modem_options);
    return slave_path_;
}

void UnitSimulator::close_serial() {
    delete read_notifier_;
    delete write_notifier_;
    delete pace_timer_;
    read_notifier_ = write_notifier_ = nullptr;
    pace_timer_ = nullptr;
    if (slave_fd_ >= 0) ::close(slave_fd_);
    if (master_fd_ >= 0) ::close(master_fd_);
    slave_fd_ = master_fd_ = -1;
    out_.clear();
    modem_.reset();
}

std::uint32_t UnitSimulator::line_baud() const {
    termios t{};
    if (slave_fd_ < 0 || ::tcgetattr(slave_fd_, &t) != 0) return 0;
    return baud_of(::cfgetospeed(&t));
}

void UnitSimulator::serial_read() {
    std::uint8_t buf[4096];
    ssize_t n = ::read(master_fd_, buf, sizeof buf);
    if (n <= 0) return;
    ByteSpan bytes(buf, static_cast<std::size_t>(n));
    if (modem_) {
        modem_step(modem_->receive(bytes, clock_.elapsed()));
        return;
    }
    // Bytes sent at another speed than the unit's are unreadable to it.
    if (line_baud() != unit_baud_) return;
    Bytes received(bytes.begin(), bytes.end());
    if (!serial_options_.paced) {
        serial_to_unit(received);
        return;
    }
    // Paced: the unit has the bytes once they would have crossed the line (ten bits a byte).
    qint64 now_us = clock_.nsecsElapsed() / 1000;
    rx_done_us_ = std::max(rx_done_us_, now_us) + static_cast<qint64>(received.size()) * 10 * 1000000 / unit_baud_;
    int wait_ms = static_cast<int>((rx_done_us_ - now_us + 999) / 1000);
    QTimer::singleShot(wait_ms, Qt::PreciseTimer, this, [this, received] { serial_to_unit(received); });
}

void UnitSimulator::serial_to_unit(const Bytes& bytes) {
    if (master_fd_ < 0) return;
    std::vector<Output> out;
    engine_.receive(serial_connection_, Channel::Serial, bytes, out);
    for (auto& o : out) deliver(serial_connection_, std::move(o));
}

void UnitSimulator::modem_step(const SimModem::Step& s) {
    if (!s.to_dte.empty()) serial_send(s.to_dte, 0, true);
    if (s.call_ended) engine_.connection_closed(serial_connection_);
    if (s.call_started) serial_connection_ = -(++calls_);
    if (!s.to_unit.empty() && modem_->call_up()) {
        std::vector<Output> out;
        engine_.receive(serial_connection_, Channel::Serial, s.to_unit, out);
        for (auto& o : out) deliver(serial_connection_, std::move(o));
    }
    if (s.wake_after_ms >= 0) modem_wake_after(s.wake_after_ms);
}

void UnitSimulator::modem_wake_after(int ms) {
    QTimer::singleShot(ms < 0 ? 0 : ms, this, [this] {
        if (modem_) modem_step(modem_->wake(clock_.elapsed()));
    });
}

void UnitSimulator::serial_send(const Bytes& bytes, std::uint32_t then_baud, bool raw) {
    Pending p{bytes, 0, then_baud};
    // Sent at another speed than the application's port, the bytes arrive as garbage.
    std::uint32_t line = line_baud();
    if (!raw && !modem_ && line != 0 && line != unit_baud_)
        for (auto& b : p.bytes) b = static_cast<std::uint8_t>(b | 0x80);
    out_.push_back(std::move(p));
    serial_flush();
}

void UnitSimulator::serial_flush() {
    const bool paced = serial_options_.paced;
    while (!out_.empty()) {
        Pending& p = out_.front();
        std::size_t remaining = p.bytes.size() - p.offset;
        std::size_t allowed = remaining;
        if (paced && remaining) {
            qint64 now_us = clock_.nsecsElapsed() / 1000;
            if (burst_sent_ == 0) burst_start_ = now_us;
            std::uint32_t baud = modem_ ? 57600 : unit_baud_;
            // Ten bits a byte; the first byte of a burst goes at once.
            std::size_t due = static_cast<std::size_t>((now_us - burst_start_) * baud / 10 / 1000000) + 1;
            allowed = due > burst_sent_ ? std::min(remaining, due - burst_sent_) : 0;
            if (allowed == 0) {
                pace_timer_->start();
                return;
            }
        }
        if (allowed) {
            ssize_t n = ::write(master_fd_, p.bytes.data() + p.offset, allowed);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    write_notifier_->setEnabled(true);
                    return;
                }
                out_.clear();
                break;
            }
            p.offset += static_cast<std::size_t>(n);
            burst_sent_ += static_cast<std::size_t>(n);
            if (p.offset < p.bytes.size()) {
                if (static_cast<std::size_t>(n) < allowed) write_notifier_->setEnabled(true);
                else pace_timer_->start();
                return;
            }
        }
        if (p.then_baud) unit_baud_ = p.then_baud;
        out_.pop_front();
    }
    if (pace_timer_) pace_timer_->stop();
    if (write_notifier_) write_notifier_->setEnabled(false);
    burst_sent_ = 0;
}

}  // namespace ondrel::sim
