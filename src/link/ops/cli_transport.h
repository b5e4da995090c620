// The transport options the command-line commands share: --tcp HOST:PORT, --serial N|PATH [--baud B],
// --modem PORT --dial NUMBER, made into the link settings a connect takes.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/ops/app_context.h"
#include "core/link_settings.h"

namespace ondrel {

class CliArgs;

// A number in decimal or, with 0x, hexadecimal.
std::optional<std::uint64_t> cli_number(const std::string& s);
// A serial port given as 1..32, or as a device path, which then stands for port 1.
int cli_serial_port(const std::string& s);
// The device path of a serial port option given as a path; empty for a port number.
std::string cli_serial_device(const std::string& s);

// "HOST:PORT" with HOST a dotted IPv4 address (not 0.0.0.0 or 255.255.255.255) and PORT a decimal
// number 1..65535, as the main page takes them; nullopt for anything else.
struct CliTcpAddress {
    std::uint32_t ip = 0;  // first octet in the low byte
    std::string host;
    std::uint16_t port = 0;
};
std::optional<CliTcpAddress> parse_tcp_address(const std::string& text);
// A serial port option: 1..32, or a path naming a device ("/dev/ttyUSB3").
bool is_serial_port_text(const std::string& text);

struct CliTransport {
    std::string tcp, serial, modem, dial;
    int baud = 0;

    // The transport options of the arguments, checked: nullopt with the reason in why for a value
    // that is not usable (more than one transport, a bad address, port or speed, --modem without
    // --dial). Nothing chosen is valid here; the caller decides whether one is needed.
    static std::optional<CliTransport> from_args(const CliArgs& args, std::string& why);

    // How many of --tcp, --serial and --modem were given.
    int chosen() const { return !tcp.empty() + !serial.empty() + !modem.empty(); }
    // The link settings of the chosen transport (none chosen: the default serial port 1). A --tcp value
    // that is not HOST:PORT leaves the address empty; from_args refuses it.
    LinkSettings link_settings() const;
    // Gives a site's operations their link settings (give_link_settings): the chosen transport, or with
    // none chosen the site's own, and the password when one is given (else the site's remembered
    // one). The main page keeps showing the site. False, with the message on err, for a --tcp value
    // that is not HOST:PORT.
    bool apply(AppContext& ctx, std::ostream& err, const std::optional<std::string>& password = {}) const;
};

}  // namespace ondrel
