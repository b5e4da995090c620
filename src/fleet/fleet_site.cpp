/*
 * Maps a site's stored main information to its link settings, names link kinds, and judges each
 * site's fleet outcome and version text.
 */
#include "fleet/fleet_site.h"

#include "config/board_info.h"
#include "config/main_info.h"
#include "link/comm_device.h"

namespace ondrel {

SiteLinkSettings link_settings_of(const MainInfoBlock& m) {
    SiteLinkSettings l;
    l.device = m.comm_device;
    l.transport = parse_comm_device(m.comm_device).kind;
    l.address = m.ip_address;
    l.port = m.tcp_port;
    // Without the remember flag the password stays empty.
    if (m.remember_password()) l.password = m.password;
    return l;
}

std::string transport_name(LinkKind kind) {
    switch (kind) {
        case LinkKind::Tcp: return "tcp";
        case LinkKind::Modem: return "modem";
        case LinkKind::Serial: break;
    }
    return "serial";
}

// An uncontacted serial or modem site fails only through its action.
bool site_failed(const FleetSiteStatus& s) { return (s.contacted && !s.reachable) || s.action_failed; }

std::string fleet_version_text(std::uint32_t packed) { return packed == 0 ? "-" : packed_version_text(packed); }

}  // namespace ondrel
