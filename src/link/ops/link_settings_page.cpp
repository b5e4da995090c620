// The unit's link settings: the main page as the window's source (the adapter the "Connect" button
// and the window's operations read through), and a command's given settings, which take its place.
#include "config/ip_text.h"
#include "core/ops/qt_text.h"
#include "link/comm_device.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"

namespace ondrel {
namespace {

using text::local8::q;
using text::local8::s;

// The communications device text that selects the settings' transport.
QString device_text(const LinkSettings& settings) {
    // The device text is chosen by transport. A modem with no name falls back to its port, so port
    // 3 gives "Hayes Modem on COM3". A serial link drops out of the switch to the direct-device
    // text.
    switch (settings.transport) {
        case Transport::Tcp: return QString::fromStdString(std::string(kTcpDeviceText));
        case Transport::Modem:
            return settings.modem_name.empty() ? "Hayes Modem on COM" + QString::number(settings.serial_port)
                                               : QString::fromStdString(settings.modem_name);
        case Transport::Serial: break;
    }
    return QString::fromStdString(direct_device_text(settings.serial_port));
}

// The session's selection: the transport, the port and the modem.
LinkSettings selected_link(AppContext& ctx) {
    // Transport, port and modem come from the session; the address, telephone and password are
    // left for the caller to fill.
    LinkSession& link = links(ctx);
    LinkSettings s;
    s.transport = ctx.state.link.transport;
    s.serial_port = link.port_number;
    s.modem_name = link.modem_device.toStdString();
    return s;
}

}  // namespace

LinkSettings link_settings_from_components(AppContext& ctx) {
    LinkSettings s = selected_link(ctx);
    s.tcp_host = ctx.c("edit_comm_ip").text().toStdString();
    s.tcp_port = ctx.c("spin_comm_tcp_port").position();
    s.telephone = ctx.c("edit_comm_tel_num").text().toStdString();
    s.password = ctx.c("edit_comm_password").text().toStdString();
    return s;
}

// The device is selected first, then the settings are applied, then they are stored as given. From
// then on, unit_link_settings reads these given values instead of the page.
void give_link_settings(AppContext& ctx, const LinkSettings& settings) {
    session_detail::select_link_device(ctx, device_text(settings));
    use_link_settings(ctx, settings);
    ctx.state.link.given = settings;
}

LinkSettings unit_link_settings(AppContext& ctx) {
    const std::optional<LinkSettings>& given = ctx.state.link.given;
    // With no given settings, the main page's components are the source.
    if (!given) return link_settings_from_components(ctx);
    // Even with given settings, the transport, port and modem come from the session, since
    // give_link_settings selected the device.
    LinkSettings s = selected_link(ctx);
    s.tcp_host = given->tcp_host;
    s.tcp_port = given->tcp_port;
    s.telephone = given->telephone;
    s.password = given->password;
    return s;
}

void set_unit_tcp_address(AppContext& ctx, const std::string& host, int port) {
    // With given settings, the new address updates them and leaves the page untouched.
    if (std::optional<LinkSettings>& given = ctx.state.link.given) {
        given->tcp_host = host;
        given->tcp_port = port;
        return;
    }
    ctx.c("edit_comm_ip").setText(QString::fromStdString(host));
    ctx.c("spin_comm_tcp_port").setPosition(port);
}

void show_comm_settings(AppContext& ctx) {
    const MainInfoBlock& m = ctx.cfg().main_info;
    ctx.c("edit_comm_device").setText(q(m.comm_device));
    // A zero address is shown as an empty field.
    ctx.c("edit_comm_ip").setText(m.ip_address ? q(ip_to_text(m.ip_address)) : QString());
    ctx.c("spin_comm_tcp_port").setPosition(m.tcp_port);
    ctx.c("edit_comm_tel_num").setText(q(m.telephone));
    ctx.c("edit_comm_password").setText(q(m.password));
    ctx.c("cb_remember_password").setChecked(m.remember_password());
}

void store_comm_settings(AppContext& ctx) {
    MainInfoBlock& m = ctx.cfg().main_info;
    // The encoding taken before any edits is what the end compares against to detect a change.
    Bytes before = m.encode_plain(0);
    if (ctx.c("cb_remember_password").checked()) {
        m.options |= MainInfoBlock::kOptionRememberPassword;
        // The password and telephone are cut to 31 bytes of their local 8-bit form.
        m.password = s(ctx.c("edit_comm_password").text()).substr(0, 31);
    } else {
        m.options &= static_cast<std::uint16_t>(~MainInfoBlock::kOptionRememberPassword);
        m.password.clear();
    }
    int port = ctx.c("spin_comm_tcp_port").position();
    // An out-of-range port is stored as 0; for example, 70000 becomes 0.
    m.tcp_port = static_cast<std::uint16_t>(port > 0 && port <= 65535 ? port : 0);
    m.telephone = s(ctx.c("edit_comm_tel_num").text()).substr(0, 31);
    // An address that does not parse is stored as 0.
    m.ip_address = ip_from_text(s(ctx.c("edit_comm_ip").text().trimmed())).value_or(0);
    // The changed marks are only ever set, and only when the encoding actually differs; a block
    // already marked changed stays so.
    if (!m.changed && m.encode_plain(0) != before) {
        m.changed = true;
        ctx.cfg().config_changed = true;
    }
}

}  // namespace ondrel
