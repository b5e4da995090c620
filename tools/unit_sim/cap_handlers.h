// The unit's CAP alert interface: the alert records it took, the Spanish recording it prepared, the
// alerts it started, and a listener on its audio port keeping every stream it received.
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <cstdint>
#include <vector>

#include "config/bytes.h"
#include "unit_engine.h"

namespace ondrel::sim {

struct SimCapStore {
    std::vector<Bytes> records;               // every accepted alert record
    std::vector<std::uint32_t> started;       // the alert times of the start commands
    int spanish_prepared = 0;
    // Faults: answer 0 ("not yet") to this many records first; refuse records with 255.
    int not_yet_replies = 0;
    bool reject = false;
};

SimCapStore& cap_store(UnitEngine& u);

// The audio port: keeps the bytes of each connection, in the order the connections came.
class SimAudioPort : public QObject {
public:
    SimAudioPort();
    quint16 listen(quint16 port = 0);
    const std::vector<QByteArray>& streams() const { return streams_; }
    // From now on the port accepts connections but takes nothing from them, as a hung unit would.
    void stop_reading() { reading_ = false; }

private:
    QTcpServer server_;
    bool reading_ = true;
    std::vector<QByteArray> streams_;
};

}  // namespace ondrel::sim
