// A fleet of stand-in units for the system-wide abort: each unit has an address of its own on the
// loopback network (127.1.x.y) and an engine of its own, all served by one listening socket on the
// thread's event loop. A unit can answer, stay silent, refuse connections, answer late, or answer only
// from a given contact on, or refuse the command with an error reply.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "unit_engine.h"

class QTcpServer;
class QTcpSocket;

namespace ondrel::sim {

enum class FleetBehaviour {
    Answering,  // answers at once
    Silent,     // takes the connection and never answers
    Refusing,   // nothing listens at its port: the connection is refused
    Slow,       // answers after delay_ms
    Late,       // silent on its first contacts, answers from contact answer_from_contact on
    Rejecting,  // answers the abort and the ping with reply_code (a refusal when negative)
};

struct FleetUnitSpec {
    FleetBehaviour behaviour = FleetBehaviour::Answering;
    int delay_ms = 0;
    int answer_from_contact = 2;
    std::int32_t reply_code = -6;
};

class FleetSimulator : public QObject {
    Q_OBJECT
public:
    explicit FleetSimulator(QObject* parent = nullptr);
    ~FleetSimulator() override;

    struct Address {
        std::uint32_t ip = 0;  // IP address number (first octet in the low byte)
        std::uint16_t port = 0;
        QString text;          // dotted
    };
    // Adds a unit at the next loopback address.
    Address add_unit(FleetUnitSpec spec = {});
    std::size_t size() const { return units_.size(); }
    const Address& address(std::size_t unit) const { return units_.at(unit)->address; }
    UnitEngine& engine(std::size_t unit) { return units_.at(unit)->engine; }
    // Connections the unit accepted.
    int contacts(std::size_t unit) const { return units_.at(unit)->contacts; }
    // Command codes the unit received, in order.
    std::vector<CommandCode> codes(std::size_t unit) const { return units_.at(unit)->engine.request_codes(); }
    bool listening() const { return port_ != 0; }

private:
    struct Unit {
        FleetUnitSpec spec;
        Address address;
        UnitEngine engine;
        int contacts = 0;
    };
    void accept();

    QTcpServer* server_ = nullptr;
    std::uint16_t port_ = 0;
    std::uint16_t refused_port_ = 0;
    std::vector<std::unique_ptr<Unit>> units_;
    QHash<quint32, Unit*> by_address_;
    int next_connection_ = 1;
};

}  // namespace ondrel::sim
