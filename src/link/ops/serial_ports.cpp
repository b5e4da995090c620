/*
 * Maps serial port numbers 1..kMaxSerialPort to device paths and reports which of them exist. A
 * number resolves in this order: an in-process override, then the ONDREL_COM<n> environment
 * variable, then default_serial_device. present_serial_ports sends every number through that same
 * resolution.
 */
#include "link/ops/serial_ports.h"

#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

#include "link/comm_device.h"

namespace ondrel {
namespace {

// A function-local static, so the override table is built on first use and shared by every caller
// in the process.
QHash<int, QString>& overrides() {
    static QHash<int, QString> o;
    return o;
}

}  // namespace

QString serial_port_path(int number) {
    if (number < 1 || number > kMaxSerialPort) return {};
    // An override set by set_serial_port_path wins over the environment variable for the same
    // number.
    if (overrides().contains(number)) return overrides().value(number);
    QByteArray env = qgetenv(("ONDREL_COM" + QByteArray::number(number)).constData());
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QString::fromStdString(default_serial_device(number));
}

void set_serial_port_path(int number, const QString& path) {
    // An empty path removes the override, so the number falls back to the environment variable and
    // then the fixed device.
    if (path.isEmpty()) overrides().remove(number);
    else overrides().insert(number, path);
}

QList<SerialPortEntry> present_serial_ports() {
    QHash<QString, QString> descriptions;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        descriptions.insert(info.systemLocation(), info.description());
    QList<SerialPortEntry> ports;
    for (int n = 1; n <= kMaxSerialPort; ++n) {
        QString path = serial_port_path(n);
        // pointed is true when an override or the environment gives a path other than the fixed
        // device. Such a path counts as present if it exists on disk, even when Qt does not list
        // it. A fixed device counts only when QSerialPortInfo lists it, and an unlisted port gets
        // an empty description.
        bool pointed = path != QString::fromStdString(default_serial_device(n));
        if (descriptions.contains(path) || (pointed && QFileInfo::exists(path)))
            ports.append({n, path, descriptions.value(path)});
    }
    return ports;
}

QString serial_open_failure_text(QSerialPort::SerialPortError error, const QString& path) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return "The port " + path + " does not exist on this computer.";
        case QSerialPort::PermissionError:
            return "The port " + path +
                   " is held by another program (ModemManager probes new serial ports and can hold them), or this "
                   "user may not use it: add the user to the dialout group and log in again.";
        default:
            return "The port " + path + " could not be opened; another program may be using it.";
    }
}

}  // namespace ondrel
