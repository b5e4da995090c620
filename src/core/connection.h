// The one connection to a unit: the transport selected and the state of the link over it.
//
//   Closed --connect--> Connecting --unit answered--> Connected --log-on--> LoggedOn --log-off--> Connected
//                                  \--boot loader answered (when accepted)--> BootLoader
//   any --disconnect, failed connect, cancel--> Closed
#pragma once

#include <optional>

#include "core/link_settings.h"

namespace ondrel {

enum class LinkState { Closed, Connecting, Connected, LoggedOn, BootLoader };

const char* link_state_name(LinkState state);

struct Connection {
    Transport transport = Transport::Serial;
    LinkState state = LinkState::Closed;
    // The versions were asked, with their warnings, since the link last closed: a reconnect asks
    // them again without warning twice.
    bool versions_queried = false;
    // A connect accepts a unit in its boot loader, which answers the probe but no version query
    // (an interrupted programming, or a unit the caller sent there itself).
    bool accepts_boot_loader = false;
    // The address, telephone number and password a command gave for its operations (the transport,
    // port and modem are the session's selection). Unset in the window: its operations take the main
    // page's at each use.
    std::optional<LinkSettings> given;

    // The unit answered on this link: operations may use it.
    bool linked() const {
        return state == LinkState::Connected || state == LinkState::LoggedOn || state == LinkState::BootLoader;
    }
    bool is_tcp() const { return transport == Transport::Tcp; }
    bool is_modem() const { return transport == Transport::Modem; }
    // TCP or modem: the links an idle hour drops.
    bool is_remote() const { return transport != Transport::Serial; }
};

}  // namespace ondrel
