// The unit's answers to the commands of the connection itself: probe, serial speed, versions,
// network card version and hardware address, network card probe, log-on and log-off.
#include <algorithm>

#include "link/frames.h"
#include "link/reply_codes.h"
#include "unit_engine.h"

namespace ondrel::sim {
namespace {

// Answers code 0 with no payload.
Reply probe(UnitEngine&, const Request&) { return Reply::with(0); }

Reply serial_speed(UnitEngine&, const Request& r) {
    // Only the 38400 speed code is accepted. The baud change rides on the reply, so the
    // acknowledgement goes out first.
    if (r.payload.empty() || r.payload[0] != kSpeedCode38400) return Reply::with(reply::kBadParameter);
    Reply rep = Reply::with(1);
    rep.then_serial_baud = 38400;
    return rep;
}

Reply versions(UnitEngine& u, const Request&) {
    // An old unit reports only its DSP version here; its versions come with the older record.
    if (u.options().is_old()) return Reply::with(1, {0x01, 0x03, 0x00, 0x00});
    return Reply::with(1, u.board().to_unit_image());
}

Reply older_versions(UnitEngine& u, const Request&) { return Reply::with(1, older_version_record(u.options())); }

// Interface kinds 2 and 3 have a network card. Without one, the card commands answer -1 and the
// card probe gets no reply at all.
bool has_card(UnitEngine& u) { return u.options().interface_kind == 2 || u.options().interface_kind == 3; }

Reply card_version(UnitEngine& u, const Request&) {
    if (!has_card(u)) return Reply::with(-1);
    std::uint32_t v = u.options().card_version;
    // Sends bits 16 to 23 and the low byte of the version: 0x00020005 gives 00 02 00 05.
    return Reply::with(1, {0, static_cast<std::uint8_t>(v >> 16), 0, static_cast<std::uint8_t>(v & 0xFF)});
}

Reply hardware_address(UnitEngine& u, const Request&) {
    if (!has_card(u)) return Reply::with(-1);
    const auto& mac = u.board().mac;
    return Reply::with(1, Bytes(mac.begin(), mac.end()));
}

Reply card_probe(UnitEngine& u, const Request&) { return has_card(u) ? Reply::with(1) : Reply::silent(); }

Reply log_on(UnitEngine& u, const Request& r) {
    // The password is checked before the session limit, so a wrong password is refused even when
    // all sessions are taken.
    if (r.payload.size() < kPasswordBlockSize || decode_password_block(r.payload) != u.options().password)
        return Reply::with(reply::kPasswordRejected);
    // With max_sessions 2 and two sessions open, a third log-on gets kNoSessions. Otherwise the
    // reply code is the new session number.
    if (static_cast<int>(u.sessions().size()) >= u.options().max_sessions) return Reply::with(reply::kNoSessions);
    return Reply::with(u.open_session(r.connection));
}

Reply log_off(UnitEngine& u, const Request& r) {
    // The session comes from the first four payload bytes when they are present, else from the
    // value field. An unknown session is ignored, and the reply is 0 either way.
    std::int32_t session = r.payload.size() >= 4 ? get_be32s(r.payload, 0) : static_cast<std::int32_t>(r.value);
    u.sessions().erase(session);
    return Reply::with(0);
}

void install(UnitEngine& u) {
    u.set_handler(cmd::kProbe, probe);
    u.set_handler(cmd::kSerialSpeed, serial_speed);
    u.set_handler(cmd::kQueryVersions, versions);
    u.set_handler(cmd::kQueryOlderVersions, older_versions);
    u.set_handler(cmd::kCardVersion, card_version);
    u.set_handler(cmd::kCardHardwareAddress, hardware_address);
    u.set_handler(cmd::kCardProbe, card_probe);
    u.set_handler(cmd::kLogOn, log_on);
    u.set_handler(cmd::kLogOff, log_off);
}

const SimHandlerModule link_module(install, 0);

}  // namespace
}  // namespace ondrel::sim
