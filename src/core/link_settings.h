// How a unit is reached: the transport and its address. Built by the main page's adapter for the
// window and straight from the options by the command line; the connect takes nothing else.
#pragma once

#include <string>

namespace ondrel {

// How the unit is reached (the link settings give the address on each).
enum class Transport { Serial, Modem, Tcp };

struct LinkSettings {
    Transport transport = Transport::Serial;
    // TCP: dotted IPv4 address and port.
    std::string tcp_host;
    int tcp_port = 0;
    // Serial, and the port a modem is on: the port number 1..32 the messages name, the device it
    // opens (empty: the number's own device) and the speed the unit is known to run at (0: the
    // connect finds it; 38400: the unit is probed at once).
    int serial_port = 1;
    std::string serial_device;
    int serial_speed = 0;
    // Modem: the device name ("Hayes Modem on COM3") and the number dialled.
    std::string modem_name;
    std::string telephone;
    // The operator's password for the log-on.
    std::string password;
};

}  // namespace ondrel
