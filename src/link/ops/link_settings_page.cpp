// The main page as the window's source of link settings: the adapter the "Connect" button reads
// through, and its reverse for the command line's site commands, whose operations read the page.
#include "link/comm_device.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

// The communications device text that selects the settings' transport.
QString device_text(const LinkSettings& settings) {
    switch (settings.transport) {
        case Transport::Tcp: return QString::fromStdString(std::string(kTcpDeviceText));
        case Transport::Modem:
            return settings.modem_name.empty() ? "Hayes Modem on COM" + QString::number(settings.serial_port)
                                               : QString::fromStdString(settings.modem_name);
        case Transport::Serial: break;
    }
    return QString::fromStdString(direct_device_text(settings.serial_port));
}

}  // namespace

LinkSettings link_settings_from_components(AppContext& ctx) {
    LinkSession& link = links(ctx);
    LinkSettings s;
    s.transport = ctx.state.link.transport;
    s.tcp_host = ctx.c("edit_comm_ip").text().toStdString();
    s.tcp_port = ctx.c("spin_comm_tcp_port").position();
    s.serial_port = link.port_number;
    s.modem_name = link.modem_device.toStdString();
    s.telephone = ctx.c("edit_comm_tel_num").text().toStdString();
    s.password = ctx.c("edit_comm_password").text().toStdString();
    return s;
}

void show_link_settings(AppContext& ctx, const LinkSettings& settings) {
    select_transport(ctx, device_text(settings));
    if (settings.transport == Transport::Tcp) {
        ctx.c("edit_comm_ip").setText(QString::fromStdString(settings.tcp_host));
        ctx.c("spin_comm_tcp_port").setPosition(settings.tcp_port);
    } else if (settings.transport == Transport::Modem) {
        ctx.c("edit_comm_tel_num").setText(QString::fromStdString(settings.telephone));
    }
    use_link_settings(ctx, settings);
}

}  // namespace ondrel
