// What the SCTE-18 block's sources share among themselves. Not for use outside src/config.
#pragma once

#include "config/scte18.h"

namespace ondrel::scte18_detail {

using Slots = std::array<Scte18Descriptor, Scte18Recipient::kMaxDescriptors>;

// A recipient slot holding nothing at all, not even the defaults of a new recipient.
inline Scte18Recipient zero_recipient() {
    Scte18Recipient r;
    r.port = 0;
    r.pid = 0;
    r.mtu = 0;
    r.startup_repeats = 0;
    r.location_count = 0;
    return r;
}

}  // namespace ondrel::scte18_detail
