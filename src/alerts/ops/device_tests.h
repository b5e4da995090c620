// Device tests: the connected unit is asked to send a test alert to a device of the site's EAC server,
// SCTE-18 or Prismet list (0xB0002), or to set the outputs of an IP switch (0xB0001). The unit does
// the test; the application names the device and waits for the answer.
#pragma once

#include <QString>
#include <cstdint>

#include "core/ops/app_context.h"
#include "config/bytes.h"
#include "link/command_codes.h"

namespace ondrel {

inline constexpr CommandCode kDeviceTestCommand = 0xB0002;
inline constexpr CommandCode kIpSwitchTestCommand = 0xB0001;

// Device kinds of a test request.
inline constexpr std::uint32_t kTestEacServer = 2, kTestEacMiddleware = 6, kTestEacSplicer = 8, kTestScte18 = 5,
                               kTestVision = 3;

// The kind an EAC server is tested as, from the kind bits of its flag word's top byte (0x40 before 0x20).
std::uint32_t eac_test_kind(std::uint32_t flags);
// The test alert's location: the device's own county code when it is one, else the site's first county.
std::uint32_t test_location(const SiteConfig& cfg, const LocationList& device_locations);
// The 8-byte IP switch request: the address as stored, then 255 for "Outputs ON" or 0.
Bytes ip_switch_test_request(std::uint32_t ip, bool outputs_on);

// A device test: which list, the device's entry in its block (-1: none chosen, which is reported),
// and for an IP switch the outputs' state ("Outputs ON").
enum class TestedDevice { EacServer, Scte18, Vision, IpSwitch };
struct DeviceTestRequest {
    TestedDevice device = TestedDevice::EacServer;
    int entry = -1;
    bool outputs_on = false;
};
// True when the unit answered.
bool test_device(AppContext& ctx, const DeviceTestRequest& request);
// The grid a list's devices are shown in.
const char* device_test_grid(TestedDevice device);

// The "Test" buttons; each tests the device selected in its page's list. wire_device_tests connects
// them once per context, after the pages are set up.
void wire_device_tests(AppContext& ctx);
bool click_test_eac(AppContext& ctx);
bool click_test_scte18(AppContext& ctx);
bool btn_test_prismetClick(AppContext& ctx);
bool click_test_ipgpo(AppContext& ctx);

}  // namespace ondrel
