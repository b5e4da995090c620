// Contacting many units at once: each unit gets a TCP connection of its own, a command frame and a
// wait for its reply, with at most a bounded number of connections in flight. Everything runs on the
// calling thread's event loop, one socket per unit in flight, no thread per unit.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "config/bytes.h"

namespace ondrel {

struct ContactTarget {
    std::size_t index = 0;  // the caller's key (the abort list slot)
    std::uint32_t ip = 0;   // IP address number
    std::uint16_t port = 0;
};

struct ContactResult {
    std::size_t index = 0;
    bool replied = false;          // a reply to the frame came
    std::int32_t reply_code = -101;  // its reply code; -100 when no connection was made, -101 no reply
};

struct ContactLimits {
    int connect_ms = 4000;  // time allowed to open the connection
    int reply_ms = 4000;    // time allowed for a reply to each send
    int retries = 1;        // sends after the first one that went unanswered
};

// The limits of one pass of the system-wide abort with time limit `limit_ms`: the connection within the
// limit (200 to 90,000 ms), one retry, each send waiting the limit when it is at most 4,000 ms, else half.
ContactLimits abort_contact_limits(int limit_ms);

// Runs the contacts. on_started is called as a contact begins, on_result as each one ends (in the order
// they end). Returns false when cancelled() turned true: the contacts in flight are dropped at once and
// the remaining ones are not started.
bool contact_units(const std::vector<ContactTarget>& targets, const Bytes& frame, const ContactLimits& limits,
                   int max_in_flight, const std::function<bool()>& cancelled,
                   const std::function<void(const ContactTarget&)>& on_started,
                   const std::function<void(const ContactResult&)>& on_result);

}  // namespace ondrel
