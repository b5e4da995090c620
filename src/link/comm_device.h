// The communications device text remembered in the main information block, and the numbering of
// serial ports.
#pragma once

#include <string>
#include <string_view>

#include "link/reply_codes.h"

namespace ondrel {

inline constexpr std::string_view kTcpDeviceText = "Ethernet TCP Port";
inline constexpr std::string_view kDirectDevicePrefix = "Direct to COM";
inline constexpr int kMaxSerialPort = 32;

struct CommDevice {
    LinkKind kind = LinkKind::Serial;
    int port = 1;             // serial port number of a direct link
    std::string modem_name;   // the modem device of a modem link
};

// "…Ethernet…": TCP; "Direct to COM", optional spaces and a number: that serial port (a number that does not parse,
// 0 or above 32 gives port 1); any other non-empty text: the modem device of that name; empty:
// serial port 1.
CommDevice parse_comm_device(std::string_view text);
std::string direct_device_text(int port);

// Serial port numbers 1..32 name the machine's ports in a fixed way, so a number always means the
// same device: 1..16 are the built-in ports /dev/ttyS0../dev/ttyS15, 17..24 the USB serial adapters
// /dev/ttyUSB0..7, 25..32 the USB modem-class adapters /dev/ttyACM0..7. Empty outside 1..32.
std::string default_serial_device(int number);
// The number of a device path under that scheme; 0 when it has none.
int serial_number_of_device(std::string_view path);

}  // namespace ondrel
