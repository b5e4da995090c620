/*
 * Serves every simulated unit from one QTcpServer on a port the system picks. add_unit gives each
 * unit a 127.1.x.y address, an engine of its own and the handlers its behaviour needs. accept
 * routes each incoming connection by the local address the client dialled. Bytes read from a
 * socket go to that unit's engine, and the engine's outputs are written back at once, after their
 * delay, or not at all on a silent contact. Units are held by unique_ptr, so the Unit pointers in
 * by_address_ and in the socket lambdas stay valid as more units are added.
 */
#include "fleet_sim.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "config/ip_text.h"
#include "link/command_codes.h"

namespace ondrel::sim {
namespace {

constexpr CommandCode kAbortCommand = 0x10004;

// The loopback address of unit n: 127.1.x.y with y in 1..250.
QString fleet_address(std::size_t n) { return QString("127.1.%1.%2").arg(n / 250).arg(n % 250 + 1); }

// A port nobody listens on: taken from the system and given back at once.
std::uint16_t closed_port() {
    QTcpServer probe;
    // Falls back to port 1 when no port can be had.
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) return 1;
    // The probe server closes as it goes out of scope, so the port is free again but nothing
    // listens on it.
    return probe.serverPort();
}

}  // namespace

FleetSimulator::FleetSimulator(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    // A backlog of 1024 lets a large fleet connect at the same time without refusals.
    server_->setListenBacklogSize(1024);
    server_->setMaxPendingConnections(1024);
    // When listening fails, port_ stays 0 and listening() reports false.
    if (server_->listen(QHostAddress::AnyIPv4, 0)) port_ = server_->serverPort();
    refused_port_ = closed_port();
    connect(server_, &QTcpServer::newConnection, this, &FleetSimulator::accept);
}

// The connections go first, while the units their handlers use are still there.
FleetSimulator::~FleetSimulator() { delete server_; }

FleetSimulator::Address FleetSimulator::add_unit(FleetUnitSpec spec) {
    auto unit = std::make_unique<Unit>();
    unit->spec = spec;
    const QString text = fleet_address(units_.size());
    unit->address.text = text;
    unit->address.ip = ip_from_text(text.toStdString()).value_or(0);
    unit->address.port = spec.behaviour == FleetBehaviour::Refusing ? refused_port_ : port_;
    unit->engine.set_handler(kAbortCommand, [](UnitEngine&, const Request&) { return Reply::with(1); });
    if (spec.behaviour == FleetBehaviour::Rejecting)
        for (CommandCode code : {kAbortCommand, cmd::kProbe})
            unit->engine.set_handler(code, [refusal = spec.reply_code](UnitEngine&, const Request&) {
                return Reply::with(refusal);
            });
    if (spec.behaviour == FleetBehaviour::Slow)
        unit->engine.set_faults({Fault{FaultKind::Delay, spec.delay_ms, std::nullopt, 0}});
    // The key is Qt's IPv4 number, the same form accept reads from localAddress(), and not the
    // Address::ip form.
    by_address_.insert(QHostAddress(text).toIPv4Address(), unit.get());
    units_.push_back(std::move(unit));
    return units_.back()->address;
}

void FleetSimulator::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        Unit* unit = by_address_.value(socket->localAddress().toIPv4Address());
        if (!unit) {
            socket->abort();
            continue;
        }
        // Contacts count from 1. With the default answer_from_contact of 2, a Late unit ignores
        // its first connection and answers from its second.
        const int contact = ++unit->contacts;
        const int connection = next_connection_++;
        const bool silent = unit->spec.behaviour == FleetBehaviour::Silent ||
                            (unit->spec.behaviour == FleetBehaviour::Late && contact < unit->spec.answer_from_contact);
        connect(socket, &QTcpSocket::readyRead, socket, [unit, socket, connection, silent] {
            const QByteArray bytes = socket->readAll();
            std::vector<Output> out;
            // Silent contacts still feed the engine, so their requests are recorded and codes()
            // lists them.
            unit->engine.receive(connection, Channel::Tcp,
                                 ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          static_cast<std::size_t>(bytes.size())),
                                 out);
            if (silent) return;
            for (Output& o : out) {
                auto send = [socket, o] {
                    if (!o.bytes.empty())
                        socket->write(reinterpret_cast<const char*>(o.bytes.data()), static_cast<qint64>(o.bytes.size()));
                    if (o.close) socket->disconnectFromHost();
                };
                // The timer has the socket as its context, so a delayed reply is dropped if the
                // socket is gone by then.
                if (o.delay_ms > 0)
                    QTimer::singleShot(o.delay_ms, socket, send);
                else
                    send();
            }
        });
        // Lets the engine know the connection ended. Connection numbers are unique across all
        // units, not per unit.
        connect(socket, &QTcpSocket::disconnected, this, [unit, connection] { unit->engine.connection_closed(connection); });
    }
}

}  // namespace ondrel::sim
