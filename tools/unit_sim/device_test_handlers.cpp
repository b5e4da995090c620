// The unit's answers to the device tests: 0xB0002 (a test alert to an EAC server, SCTE-18 device or
// Prismet: 16 bytes of kind, address, port and location) and 0xB0001 (the outputs of an IP switch:
// 8 bytes of address and state). Both need an open session and a request of the right length; the
// unit only acknowledges them. Every request stays in requests(); a test that must see the unit refuse
// or stay silent sets a fault on the code ("error=-3@0xB0002", "no-reply@0xB0001").
#include "link/reply_codes.h"
#include "unit_engine.h"

namespace ondrel::sim {
namespace {

constexpr CommandCode kDeviceTest = 0xB0002, kIpSwitchTest = 0xB0001;
constexpr std::size_t kDeviceTestSize = 16, kIpSwitchTestSize = 8;

Reply answer(UnitEngine& u, const Request& r, std::size_t size) {
    if (!u.sessions().count(static_cast<std::int32_t>(r.value))) return Reply::with(reply::kNotPermitted);
    // Binary payloads keep their padding: a shorter request is a broken one.
    if (r.payload.size() < size) return Reply::with(reply::kBadPayload);
    return Reply::with(1);
}

const SimHandlerModule device_tests([](UnitEngine& u) {
    u.set_handler(kDeviceTest, [](UnitEngine& e, const Request& r) { return answer(e, r, kDeviceTestSize); });
    u.set_handler(kIpSwitchTest, [](UnitEngine& e, const Request& r) { return answer(e, r, kIpSwitchTestSize); });
});

}  // namespace
}  // namespace ondrel::sim
