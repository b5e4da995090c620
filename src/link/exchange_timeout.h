// The time-out a command exchange really waits for a reply.
#pragma once

namespace ondrel {

// 0 or less: 20,000 ms over TCP, 5,000 ms otherwise. Over TCP a time-out below tcp_floor_ms (2,000
// for send_command, 1,000 for send_command_code) becomes 5,000 ms; on serial and modem links a
// time-out below 50 ms becomes 50 ms.
constexpr int exchange_timeout(bool tcp, int timeout_ms, int tcp_floor_ms) {
    if (timeout_ms <= 0) return tcp ? 20000 : 5000;
    if (tcp) return timeout_ms < tcp_floor_ms ? 5000 : timeout_ms;
    return timeout_ms < 50 ? 50 : timeout_ms;
}

}  // namespace ondrel
