// A test seam of EventPump::wait_until. The shipped programs never set it: their every wait runs to
// its deadline.
#pragma once

#include <cstdint>
#include <functional>

namespace ondrel {

// Once the process has handled no event for idle_ms of real time, a wait with a deadline calls
// skip(ms) with the time it has left, once per idle spell, instead of sleeping on: skip moves the
// tick source on by that much (the wait then ends at its deadline), or acts as an operator would
// while the operation waits. An empty skip (the default) waits every deadline out.
void set_idle_wait_skip(int idle_ms, std::function<void(std::uint32_t)> skip);

}  // namespace ondrel
