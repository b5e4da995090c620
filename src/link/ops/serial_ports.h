// Serial port numbers 1..32 and the machine's devices. A number names a fixed device (see
// default_serial_device: 1..16 ttyS0..15, 17..24 ttyUSB0..7, 25..32 ttyACM0..7); the operator can
// point a number at any other device with the environment variable ONDREL_COM<n> (for example
// ONDREL_COM3=/dev/serial/by-id/usb-...), and a test or the command-line tool with
// set_serial_port_path.
#pragma once

#include <QList>
#include <QSerialPort>
#include <QString>

namespace ondrel {

// The device path of a port number; empty outside 1..32.
QString serial_port_path(int number);
// Points a number at a device path (an empty path restores the fixed device).
void set_serial_port_path(int number, const QString& path);

struct SerialPortEntry {
    int number = 0;
    QString path;
    QString description;
};
// The numbered ports present on this machine (and those pointed at existing devices), by number.
QList<SerialPortEntry> present_serial_ports();

// Why a port did not open, in the operator's terms, with the usual causes on this platform.
QString serial_open_failure_text(QSerialPort::SerialPortError error, const QString& path);

}  // namespace ondrel
