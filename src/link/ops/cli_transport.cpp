/*
 * Checks the command-line transport options and converts them. from_args validates the raw --tcp,
 * --serial, --modem, --dial and --baud values and gives the reason for any refusal. link_settings
 * turns a checked CliTransport into LinkSettings, and apply merges those with the site's own
 * settings before handing them to the context. A serial option is either a port number 1..32 or a
 * device path, which cli_serial_port and cli_serial_device split into the number and the path. The
 * local parser reads decimal only, while cli_number also accepts 0x hexadecimal.
 */
#include "link/ops/cli_transport.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/ops/cli_args.h"
#include "config/ip_text.h"
#include "link/comm_device.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"

namespace ondrel {

std::optional<std::uint64_t> cli_number(const std::string& s) { return CliArgs::number(QString::fromStdString(s)); }

namespace {

// The whole text must be digits. "80abc" stops at 'a' and "0x50" stops at 'x', so both give
// nullopt, as does an empty string.
std::optional<std::uint64_t> decimal(std::string_view v) {
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, 10);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return n;
}

}  // namespace

// A device path or an out-of-range number, "40" for example, gives port 1.
int cli_serial_port(const std::string& s) {
    auto n = decimal(s);
    if (n && *n >= 1 && *n <= static_cast<std::uint64_t>(kMaxSerialPort)) return static_cast<int>(*n);
    return 1;
}

// A number 1..32 gives an empty path. Any other text is returned as the path, "/dev/ttyUSB3" and
// also "40", which is_serial_port_text refuses earlier.
std::string cli_serial_device(const std::string& s) {
    auto n = decimal(s);
    return n && *n >= 1 && *n <= static_cast<std::uint64_t>(kMaxSerialPort) ? std::string() : s;
}

bool is_serial_port_text(const std::string& text) {
    // Any slash makes the text count as a device path. Whether that device exists is not checked.
    if (text.find('/') != std::string::npos) return true;
    auto n = decimal(text);
    return n && *n >= 1 && *n <= static_cast<std::uint64_t>(kMaxSerialPort);
}

std::optional<CliTcpAddress> parse_tcp_address(const std::string& text) {
    // The split is at the last colon. Text without a colon has no port and is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    // Ports are decimal: "0x50" or "80abc" is a typing error, not port 80.
    auto port = decimal(std::string_view(text).substr(colon + 1));
    auto ip = ip_from_text(std::string_view(text).substr(0, colon));
    // All-zero and all-ones addresses are refused, as are port 0 and ports above 65535.
    if (!ip || *ip == 0 || *ip == 0xFFFFFFFFu || !port || *port == 0 || *port > 65535) return std::nullopt;
    // host keeps the address exactly as typed, next to its parsed value.
    return CliTcpAddress{*ip, text.substr(0, colon), static_cast<std::uint16_t>(*port)};
}

std::optional<CliTransport> CliTransport::from_args(const CliArgs& args, std::string& why) {
    // All four values are read whether or not they were given. baud stays 0 when --baud is absent.
    CliTransport t{args.value_of("tcp").toStdString(), args.value_of("serial").toStdString(),
                   args.value_of("modem").toStdString(), args.value_of("dial").toStdString(), 0};
    const auto given = [&](const char* name) { return args.is_set(name); };
    // The bools add as 0 or 1, so this counts how many transports were named.
    if (given("tcp") + given("serial") + given("modem") > 1) {
        why = "name one transport: --tcp, --serial or --modem";
        return std::nullopt;
    }
    if (given("tcp") && !parse_tcp_address(t.tcp)) {
        why = "--tcp wants HOST:PORT, HOST a dotted IPv4 address and PORT a decimal number 1..65535, not '" + t.tcp +
              "'";
        return std::nullopt;
    }
    // A --modem port is checked the same way as a --serial one.
    for (const char* name : {"serial", "modem"}) {
        if (given(name) && !is_serial_port_text(args.value_of(name).toStdString())) {
            why = std::string("--") + name + " wants a port number 1.." + std::to_string(kMaxSerialPort) +
                  " or a device path, not '" + args.value_of(name).toStdString() + "'";
            return std::nullopt;
        }
    }
    // --dial is checked in both directions: needed with --modem and refused without it.
    if (given("modem") && t.dial.empty()) {
        why = "--modem needs --dial NUMBER";
        return std::nullopt;
    }
    if (given("dial") && !given("modem")) {
        why = "--dial goes with --modem PORT";
        return std::nullopt;
    }
    if (given("baud")) {
        auto baud = decimal(args.value_of("baud").toStdString());
        // Only the two supported speeds pass.
        if (!baud || (*baud != 9600 && *baud != 38400)) {
            why = "the speed (--baud) is 9600 or 38400";
            return std::nullopt;
        }
        // The speed's value is checked before its pairing with --serial, so a bad value is
        // reported first.
        if (!given("serial")) {
            why = "--baud goes with --serial";
            return std::nullopt;
        }
        t.baud = static_cast<int>(*baud);
    }
    return t;
}

LinkSettings CliTransport::link_settings() const {
    LinkSettings s;
    // The branches are tried in the order tcp, serial, modem, and from_args lets only one be set.
    if (!tcp.empty()) {
        s.transport = Transport::Tcp;
        if (auto address = parse_tcp_address(tcp)) {
            s.tcp_host = address->host;
            s.tcp_port = address->port;
        }
    } else if (!serial.empty()) {
        // Here transport keeps its default, and serial_speed is 0 when no --baud was given.
        s.serial_port = cli_serial_port(serial);
        s.serial_device = cli_serial_device(serial);
        s.serial_speed = baud;
    } else if (!modem.empty()) {
        s.transport = Transport::Modem;
        s.serial_port = cli_serial_port(modem);
        s.serial_device = cli_serial_device(modem);
        // The modem name is built from the port number: port 3 gives "Hayes Modem on COM3".
        s.modem_name = "Hayes Modem on COM" + std::to_string(s.serial_port);
        s.telephone = dial;
    }
    return s;
}

bool CliTransport::apply(AppContext& ctx, std::ostream& err, const std::optional<std::string>& password) const {
    // A bad --tcp is refused before anything in ctx is read or changed.
    if (!tcp.empty() && !parse_tcp_address(tcp)) {
        err << "ondrel-cli: --tcp wants HOST:PORT\n";
        return false;
    }
    // The site's own, as its switch selected and showed them.
    const LinkSettings site = link_settings_from_components(ctx);
    LinkSettings settings = site;
    if (chosen() > 0) {
        // A chosen transport replaces the site's settings entirely, and the fields below are then
        // copied back from the site.
        settings = link_settings();
        // A transport that names no telephone number or address keeps the site's.
        if (settings.transport != Transport::Tcp) {
            settings.tcp_host = site.tcp_host;
            settings.tcp_port = site.tcp_port;
        }
        if (settings.transport != Transport::Modem) settings.telephone = site.telephone;
    }
    // A given password takes precedence over the site's remembered one, transport chosen or not.
    settings.password = password.value_or(site.password);
    // With a transport chosen, the settings go through give_link_settings. Otherwise only
    // state.link.given is set, and the site's settings stay as selected.
    if (chosen() > 0) give_link_settings(ctx, settings);
    else ctx.state.link.given = settings;
    return true;
}

}  // namespace ondrel
