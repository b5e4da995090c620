/*
 * Turns the communications device text into a link kind with its serial port or modem name, and
 * writes the direct-link text back from a port number. It also maps serial port numbers 1..32 to
 * device paths and back. Both directions read the one range table, so
 * serial_number_of_device(default_serial_device(n)) gives n back for every n in 1..32.
 */
#include "link/comm_device.h"

#include <algorithm>
#include <charconv>

namespace ondrel {
namespace {

struct PortRange {
    int first;
    int count;
    std::string_view prefix;
};
// The ranges join end to end (1..16, 17..24, 25..32). The path suffix is the number minus the
// range's first, so 20 gives /dev/ttyUSB3.
constexpr PortRange kRanges[] = {{1, 16, "/dev/ttyS"}, {17, 8, "/dev/ttyUSB"}, {25, 8, "/dev/ttyACM"}};

}  // namespace

CommDevice parse_comm_device(std::string_view text) {
    CommDevice d;
    // "Ethernet" anywhere in the text is tested first, ahead of the direct prefix.
    if (text.find("Ethernet") != std::string_view::npos) {
        d.kind = LinkKind::Tcp;
    } else if (text.size() > kDirectDevicePrefix.size() && text.substr(0, kDirectDevicePrefix.size()) == kDirectDevicePrefix) {
        // "Direct to COM 12" (as the upgrade's link page writes it) names port 12 like "Direct to COM12".
        std::string_view rest = text.substr(kDirectDevicePrefix.size());
        // The min turns npos into rest.size(), so text made only of spaces empties rest instead of
        // failing.
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        // Only the first two characters are parsed. "3x" stops at 'x', the end check fails, and
        // the port becomes 1.
        std::string_view digits = rest.substr(0, 2);
        int n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // kind keeps its Serial default for a direct link.
        d.port = ec == std::errc() && end == digits.data() + digits.size() && n >= 1 && n <= kMaxSerialPort ? n : 1;
    } else if (!text.empty()) {
        // Empty text takes none of the branches and keeps the defaults: serial port 1.
        d.kind = LinkKind::Modem;
        d.modem_name = std::string(text);
    }
    return d;
}

std::string direct_device_text(int port) { return std::string(kDirectDevicePrefix) + std::to_string(port); }

std::string default_serial_device(int number) {
    for (const auto& r : kRanges)
        if (number >= r.first && number < r.first + r.count) return std::string(r.prefix) + std::to_string(number - r.first);
    return {};
}

int serial_number_of_device(std::string_view path) {
    for (const auto& r : kRanges) {
        if (path.substr(0, r.prefix.size()) != r.prefix) continue;
        std::string_view digits = path.substr(r.prefix.size());
        int n = -1;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The whole suffix must be digits within the range's count. "/dev/ttyS16" and
        // "/dev/ttyS3a" give 0, and so does an empty suffix, because from_chars then fails.
        if (ec == std::errc() && end == digits.data() + digits.size() && n >= 0 && n < r.count) return r.first + n;
    }
    return 0;
}

}  // namespace ondrel
