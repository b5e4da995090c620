/*
 * Gives each link state the lower-case name shown for it.
 */
#include "core/connection.h"

namespace ondrel {

const char* link_state_name(LinkState state) {
    switch (state) {
        case LinkState::Closed: return "closed";
        case LinkState::Connecting: return "connecting";
        case LinkState::Connected: return "connected";
        case LinkState::LoggedOn: return "logged on";
        case LinkState::BootLoader: return "boot loader";
    }
    // Reached only by a value outside the five enumerators, such as one cast from an integer.
    return "unknown";
}

}  // namespace ondrel
