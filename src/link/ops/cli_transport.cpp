#include "link/ops/cli_transport.h"

#include <charconv>
#include <string_view>

#include "link/comm_device.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"

namespace ondrel {

std::optional<std::uint64_t> cli_number(const std::string& s) {
    std::string_view v = s;
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        v.remove_prefix(2);
        base = 16;
    }
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return n;
}

int cli_serial_port(const std::string& s) {
    auto n = cli_number(s);
    if (n && *n >= 1 && *n <= static_cast<std::uint64_t>(kMaxSerialPort)) return static_cast<int>(*n);
    set_serial_port_path(1, QString::fromStdString(s));
    return 1;
}

bool CliTransport::apply(AppContext& ctx, std::ostream& err) const {
    if (!tcp.empty()) {
        auto colon = tcp.rfind(':');
        auto port = colon == std::string::npos ? std::nullopt : cli_number(tcp.substr(colon + 1));
        if (!port || *port == 0 || *port > 65535) {
            err << "ondrel-cli: --tcp wants HOST:PORT\n";
            return false;
        }
        select_transport(ctx, QString::fromStdString(std::string(kTcpDeviceText)));
        ctx.c("edit_comm_ip").setText(QString::fromStdString(tcp.substr(0, colon)));
        ctx.c("spin_comm_tcp_port").setPosition(static_cast<int>(*port));
    } else if (!serial.empty()) {
        select_transport(ctx, QString::fromStdString(direct_device_text(cli_serial_port(serial))));
        if (baud == 38400) {
            // Already at the fast speed: the unit is probed at once.
            set_serial_speed(ctx, baud);
            serial_open(ctx);
        }
    } else if (!modem.empty()) {
        select_transport(ctx, "Hayes Modem on COM" + QString::number(cli_serial_port(modem)));
        ctx.c("edit_comm_tel_num").setText(QString::fromStdString(dial));
    }
    return true;
}

}  // namespace ondrel
