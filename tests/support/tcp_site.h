// A site whose unit is reached over TCP at an address, remembering the unit's password "1234".
#pragma once

#include <cstdint>
#include <string>

#include "config/site_config.h"

namespace ondrel::testing {

inline void set_tcp_site(SiteConfig& cfg, const std::string& name, std::uint32_t ip, std::uint16_t port) {
    cfg.main_info.site_name = name;
    cfg.system_settings.set_site_name(name);
    cfg.main_info.comm_device = "Ethernet TCP Port";
    cfg.main_info.ip_address = ip;
    cfg.main_info.tcp_port = port;
    cfg.main_info.options |= MainInfoBlock::kOptionRememberPassword;
    cfg.main_info.password = "1234";
}

}  // namespace ondrel::testing
