// The transport options the command-line commands share: --tcp HOST:PORT, --serial N|PATH [--baud B],
// --modem PORT --dial NUMBER, put on the main page as the operator would choose them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "app/ops/app_context.h"

namespace ondrel {

// A number in decimal or, with 0x, hexadecimal.
std::optional<std::uint64_t> cli_number(const std::string& s);
// A serial port given as 1..32, or as a device path, which then stands for port 1.
int cli_serial_port(const std::string& s);

struct CliTransport {
    std::string tcp, serial, modem, dial;
    int baud = 0;

    // How many of --tcp, --serial and --modem were given.
    int chosen() const { return !tcp.empty() + !serial.empty() + !modem.empty(); }
    // Selects the chosen transport on the main page (none chosen: the site's own stays). False, with the
    // message on err, for a --tcp value that is not HOST:PORT.
    bool apply(AppContext& ctx, std::ostream& err) const;
};

}  // namespace ondrel
