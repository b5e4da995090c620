/*
 * Tests one configured device through the unit: an EAC server, a SCTE-18 device, a vision device
 * or an IP switch. Every test opens a unit operation with a wait text and logs on before or after
 * checking that an entry was chosen. It then sends one frame built from that entry and shows
 * failures as error messages. The command line enters through test_device with an explicit entry,
 * while the page buttons, wired once per session, enter with the grid's selection.
 */
#include "alerts/ops/device_tests.h"

#include <algorithm>
#include <functional>

#include "core/ops/session_state.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/ops/unit_operation.h"
#include "pages/ops/device_editors.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {

const QString kWaitText = "... Wait A Moment ...\r\nTesting the Device";
// The wait for a test's reply, in milliseconds.
constexpr int kTestTimeoutMs = 5000;

// The grid names where a device kind's entries are listed, plus the texts of its failure messages.
struct TestTexts {
    const char* grid;
    QString failure_title;
    QString fallback;
    QString no_selection;
};

const TestTexts kEacTexts{"list_dvs168", "Test EAC Server Failed ", "An error occurred while testing the EAC Server",
                          "Error, a valid EAC server must be selected.\nSelect a valid EAC Server from the list above "
                          "and try again"};
const TestTexts kScte18Texts{"list_scte18", "Test SCTE-18 Device Failed ",
                             "An error occurred while testing the SCTE-18 Device",
                             "Error, a valid SCTE-18 device must be selected.\nSelect a valid SCTE-18 device from the "
                             "list above and try again."};
const TestTexts kVisionTexts{"list_vision_devices", "Test Prismet Failed ", "An error occurred while testing the Prismet",
                             "Error, a valid Prismet must be selected.\nSelect a valid Prismet from the list above and "
                             "try again"};
const TestTexts kIpSwitchTexts{"list_ipgpo", "Test IP Swich Failed ", "An error occurred while testing the IP Switch",
                               "Error, a valid IP Switch device must be selected.\nSelect a valid IP Switch device from "
                               "the list above and try again."};

// Connect, busy dialog, log-on and their clean-up. Log-on comes when asked, so that some tests can
// check their selection first; any session number above 0 is taken.
class TestRun {
public:
    // Constructing the run opens the unit operation, and connected() reports whether it is ready.
    TestRun(AppContext& ctx) : ctx_(ctx), op_(ctx, kWaitText, save_changed_blocks, false) {}
    // Any exit from run_test after a log-on, including failures, logs off here, but only while the
    // link is up.
    ~TestRun() {
        if (session_ > 0 && ctx_.state.link.linked()) log_off(ctx_, session_);
    }
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;
    bool connected() const { return op_.ready(); }
    bool log_on_now() {
        session_ = log_on(ctx_, QString::fromStdString(unit_link_settings(ctx_).password));
        return session_ > 0;
    }
    // A failed or absent log-on leaves a value of 0 or less, which is sent as session 0.
    std::uint32_t session() const { return static_cast<std::uint32_t>(std::max(session_, 0)); }

private:
    AppContext& ctx_;
    UnitOperation op_;
    std::int32_t session_ = 0;
};

// Without an operator, as on a command line that has none, failures are not shown.
void tell(AppContext& ctx, const QString& text, const QString& title) {
    if (ctx.op) ctx.op->message(text, title, Operator::Icon::Error);
}

// Sends the request; without a reply the reply code's message, or the fallback text, is shown.
bool send_test(AppContext& ctx, const TestRun& run, CommandCode code, const Bytes& payload, const TestTexts& texts) {
    Bytes reply;
    // Any non-empty reply counts as success. The reply's content is not looked at.
    send_command(ctx, build_binary_frame(code, payload, run.session(), 0), 0, reply, kTestTimeoutMs, 0);
    if (!reply.empty()) return true;
    QString text = reply_message(ctx, ctx.state.last_reply_code);
    tell(ctx, text.isEmpty() ? texts.fallback : text, texts.failure_title);
    return false;
}

// LogOnFirst logs on before checking that an entry was chosen. SelectionFirst checks first, so a
// missing selection ends without a log-on.
enum class Order { LogOnFirst, SelectionFirst };

// The shared course of a test: the request is built from the chosen block entry.
bool run_test(AppContext& ctx, const TestTexts& texts, Order order, CommandCode code, int entry,
              const std::function<Bytes(int entry)>& request) {
    TestRun run(ctx);
    if (!run.connected()) return false;
    if (order == Order::LogOnFirst && !run.log_on_now()) return false;
    // A negative entry means nothing was chosen.
    if (entry < 0) {
        tell(ctx, texts.no_selection, texts.failure_title);
        return false;
    }
    if (order == Order::SelectionFirst && !run.log_on_now()) return false;
    // The request builder runs only once the entry is known to be non-negative.
    return send_test(ctx, run, code, request(entry), texts);
}

}  // namespace

// Only the top byte of the flags counts, and 0x40 wins over 0x20. For example, flags 0x60000000
// give the middleware kind, 0x20000000 the splicer kind, and 0 the server kind.
std::uint32_t eac_test_kind(std::uint32_t flags) {
    const std::uint32_t kind_bits = flags >> 24;
    if (kind_bits & 0x40) return kTestEacMiddleware;
    if (kind_bits & 0x20) return kTestEacSplicer;
    return kTestEacServer;
}

// The device's first location is used when it is a location code. Otherwise the site's first
// non-empty county is used, or 0 when there is none.
std::uint32_t test_location(const SiteConfig& cfg, const LocationList& device_locations) {
    if (is_location_code(device_locations[0])) return device_locations[0];
    for (const CountyEntry& e : cfg.counties.entries)
        if (!e.empty()) return e.code;
    return 0;
}

// Builds 8 bytes: the address at 0, then 255 for outputs on or 0 for off as a big-endian word at
// 4.
Bytes ip_switch_test_request(std::uint32_t ip, bool outputs_on) {
    Bytes b(8, 0);
    put_le32(b, 0, ip);  // the address keeps its network order
    put_be32(b, 4, outputs_on ? 255 : 0);
    return b;
}

// The return after the switch covers a value outside the enumeration.
const char* device_test_grid(TestedDevice device) {
    switch (device) {
        case TestedDevice::EacServer: return kEacTexts.grid;
        case TestedDevice::Scte18: return kScte18Texts.grid;
        case TestedDevice::Vision: return kVisionTexts.grid;
        case TestedDevice::IpSwitch: return kIpSwitchTexts.grid;
    }
    return kEacTexts.grid;
}

// Each kind picks its texts, its order and its command. The entry indexes the kind's list in the
// site configuration.
bool test_device(AppContext& ctx, const DeviceTestRequest& r) {
    switch (r.device) {
        case TestedDevice::EacServer:
            return run_test(ctx, kEacTexts, Order::LogOnFirst, kDeviceTestCommand, r.entry, [&ctx](int i) {
                const Dvs168Server& s = ctx.cfg().dvs168.servers[static_cast<std::size_t>(i)];
                return device_test_request(eac_test_kind(s.flags), s.ip, s.port,
                                           test_location(ctx.cfg(), s.locations));
            });
        case TestedDevice::Scte18:
            return run_test(ctx, kScte18Texts, Order::SelectionFirst, kDeviceTestCommand, r.entry, [&ctx](int i) {
                const Scte18Recipient& d = ctx.cfg().scte18.recipients[static_cast<std::size_t>(i)];
                return device_test_request(kTestScte18, d.ip, d.port, test_location(ctx.cfg(), d.locations));
            });
        case TestedDevice::Vision:
            return run_test(ctx, kVisionTexts, Order::LogOnFirst, kDeviceTestCommand, r.entry, [&ctx](int i) {
                const VisionEntry& d = ctx.cfg().vision.devices[static_cast<std::size_t>(i)];
                return device_test_request(kTestVision, d.ip, d.port, test_location(ctx.cfg(), d.locations));
            });
        case TestedDevice::IpSwitch:
            // The IP switch uses its own command, and the outputs setting is captured by value.
            return run_test(ctx, kIpSwitchTexts, Order::SelectionFirst, kIpSwitchTestCommand, r.entry,
                            [&ctx, on = r.outputs_on](int i) {
                                const IpSwitchDevice& d = ctx.cfg().ip_switch.devices[static_cast<std::size_t>(i)];
                                return ip_switch_test_request(d.ip, on);
                            });
    }
    return false;
}

namespace {

// The request of a page: the device selected in its grid.
DeviceTestRequest shown_request(AppContext& ctx, TestedDevice device) {
    // Combo index 1 is taken as outputs on. It is read for every device, but only the IP-switch
    // test uses it.
    return DeviceTestRequest{device, selected_device(ctx, device_test_grid(device)),
                             ctx.c("combo_ipgpo_test_type").itemIndex() == 1};
}

}  // namespace

bool click_test_eac(AppContext& ctx) { return test_device(ctx, shown_request(ctx, TestedDevice::EacServer)); }
bool click_test_scte18(AppContext& ctx) { return test_device(ctx, shown_request(ctx, TestedDevice::Scte18)); }
bool btn_test_prismetClick(AppContext& ctx) { return test_device(ctx, shown_request(ctx, TestedDevice::Vision)); }
bool click_test_ipgpo(AppContext& ctx) { return test_device(ctx, shown_request(ctx, TestedDevice::IpSwitch)); }

namespace {
struct DeviceTestsWired {
    bool done = false;
};
}  // namespace

void wire_device_tests(AppContext& ctx) {
    // The flag lives in the session's state, so the buttons are connected only once per session
    // however often this runs.
    bool& wired = session_state<DeviceTestsWired>(ctx).done;
    if (wired) return;
    wired = true;
    AppContext* c = &ctx;
    // The handlers use ctx.vm as their context object, so Qt drops the connections when it is
    // destroyed. The context pointer must stay valid until then.
    QObject::connect(&ctx.c("btn_test_eac"), &Component::clicked, &ctx.vm, [c] { click_test_eac(*c); });
    QObject::connect(&ctx.c("btn_test_scte18"), &Component::clicked, &ctx.vm, [c] { click_test_scte18(*c); });
    QObject::connect(&ctx.c("btn_test_prismet"), &Component::clicked, &ctx.vm, [c] { btn_test_prismetClick(*c); });
    QObject::connect(&ctx.c("btn_test_ipgpo"), &Component::clicked, &ctx.vm, [c] { click_test_ipgpo(*c); });
}

}  // namespace ondrel
