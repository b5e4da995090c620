// "test-device": a device of the site's lists tested through the unit, as the pages' "Test" buttons do.
#include <ostream>

#include "alerts/ops/device_tests.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "pages/ops/device_editors.h"
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

struct DeviceList {
    const char* word;
    TestedDevice device;
};
// The LIST word must match one of these exactly, with case.
const DeviceList kLists[] = {{"eac", TestedDevice::EacServer},
                             {"scte18", TestedDevice::Scte18},
                             {"vision", TestedDevice::Vision},
                             {"ipswitch", TestedDevice::IpSwitch}};

int test_device_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("test-device", "Ask the unit to send a test alert to a device of the site's lists (an IP switch: "
                                "set its outputs).");
    args.with_site().with_transport();
    args.positional("LIST", "The device's list.", "eac|scte18|vision|ipswitch");
    args.positional("INDEX", "The device's row in its list, from 1.");
    args.positional_count(2, 2);
    args.option({"outputs"}, "IP switch: the outputs' state for the test.", "on|off", "on");
    if (auto status = args.parse(a, out, err)) return *status;

    const DeviceList* list = nullptr;
    for (const DeviceList& l : kLists)
        if (args.positional(0) == l.word) list = &l;
    if (!list) {
        err << "test-device: unknown list '" << args.positional(0) << "' (eac, scte18, vision or ipswitch)\n";
        return kExitBadUsage;
    }
    bool ok = false;
    // INDEX is the row as the list shows it, counted from 1. "0", negative numbers and non-numbers
    // are refused.
    const int row = QString::fromStdString(args.positional(1)).toInt(&ok);
    if (!ok || row < 1) {
        err << "test-device: INDEX must be a row number from 1, not '" << args.positional(1) << "'\n";
        return kExitBadUsage;
    }
    // The outputs word is lowered, so "ON" is accepted. Only the IP-switch test uses it.
    const QString outputs = args.value_of("outputs").toLower();
    if (outputs != "on" && outputs != "off") {
        err << "test-device: --outputs takes on or off\n";
        return kExitBadUsage;
    }
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        set_up_pages(ctx);
        // The row as the list shows it stands for the device's entry in its block.
        fill_device_grids(ctx);
        // The one-based row becomes the zero-based row passed to device_at_row.
        const DeviceTestRequest request{list->device, device_at_row(ctx, device_test_grid(list->device), row - 1),
                                        outputs == "on"};
        const bool done = test_device(ctx, request);
        if (done) out << "the unit accepted the test of " << list->word << " device " << row << "\n";
        return done;
    });
}

const CliRegistration registration({"test-device",
                                    "--app-folder DIR [--site NAME] (eac|scte18|vision|ipswitch) INDEX "
                                    "[--outputs on|off] [TRANSPORT] [--password TEXT]",
                                    "Test a device of the site's lists through the unit.", test_device_command});

}  // namespace
}  // namespace ondrel
