// The unit's answers to the CAP alert commands: the record (0x10010), preparing the Spanish
// recording (0xC000B) and starting the alert (0x10012); and its audio port.
#include "cap_handlers.h"

#include <QTcpSocket>
#include <any>

#include "log_handlers.h"

namespace ondrel::sim {
namespace {

constexpr const char* kStoreKey = "cap";

Reply alert_record(UnitEngine& u, const Request& r) {
    SimCapStore& s = cap_store(u);
    if (r.payload.size() < 24 || r.payload[0] != 0x0A || r.payload[2] != 'A') return Reply::with(-2);
    if (s.reject) return Reply::with(255);
    if (s.not_yet_replies > 0) {
        --s.not_yet_replies;
        return Reply::with(0);
    }
    // The binary frame pads its payload: the record's own lengths say where it ends.
    const std::size_t length = 24 + r.payload[17] + get_be16(r.payload, 18) + get_be16(r.payload, 20) +
                               get_be16(r.payload, 22);
    if (r.payload.size() < length) return Reply::with(-4);
    s.records.emplace_back(r.payload.begin(), r.payload.begin() + static_cast<std::ptrdiff_t>(length));
    return Reply::with(1);
}

Reply prepare_spanish(UnitEngine& u, const Request& r) {
    if (r.payload.size() < 4 || r.payload[3] != 2) return Reply::with(-2);
    ++cap_store(u).spanish_prepared;
    return Reply::with(1);
}

// The header of the record an alert time names (the latest such record), empty when none does.
std::string record_header(const SimCapStore& s, std::uint32_t alert_time) {
    for (auto it = s.records.rbegin(); it != s.records.rend(); ++it) {
        const Bytes& rec = *it;
        if (get_be32(rec, 4) != alert_time) continue;
        const std::size_t at = 24 + rec[17];
        const std::size_t length = get_be16(rec, 18);
        return std::string(rec.begin() + static_cast<std::ptrdiff_t>(at),
                           rec.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    return {};
}

Reply start_alert(UnitEngine& u, const Request& r) {
    if (r.payload.size() < 4) return Reply::with(-2);
    SimCapStore& s = cap_store(u);
    s.started.push_back(get_be32(r.payload, 0));
    const std::string header = record_header(s, s.started.back());
    if (!header.empty()) log_alert_transmitted(u, header, kLogSourceExternal);
    return Reply::with(1);
}

const SimHandlerModule cap([](UnitEngine& u) {
    u.set_handler(0x10010, alert_record);
    u.set_handler(0xC000B, prepare_spanish);
    u.set_handler(0x10012, start_alert);
});

}  // namespace

SimCapStore& cap_store(UnitEngine& u) {
    auto& slot = u.store()[kStoreKey];
    if (!slot.has_value()) slot = SimCapStore{};
    return std::any_cast<SimCapStore&>(slot);
}

SimAudioPort::SimAudioPort() {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            const std::size_t index = streams_.size();
            streams_.emplace_back();
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            if (!reading_) {
                // Nothing is read, so the sender's data backs up once the small buffers are full.
                s->setReadBufferSize(1);
                s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
                continue;
            }
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, index] { streams_[index] += s->readAll(); });
        }
    });
}

quint16 SimAudioPort::listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port) ? server_.serverPort() : 0;
}

}  // namespace ondrel::sim
