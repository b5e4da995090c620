// Millisecond ticks and the wrap-tolerant elapsed-time helper every time-out is measured with.
// The tick source can be replaced (tests move time forward without waiting).
#pragma once

#include <cstdint>
#include <functional>

namespace ondrel {

std::uint32_t tick_ms();
// Milliseconds since an earlier tick, correct across the 32-bit counter wrapping.
inline std::uint32_t elapsed_ms(std::uint32_t since) { return tick_ms() - since; }
inline std::uint32_t elapsed_between(std::uint32_t since, std::uint32_t now) { return now - since; }

// Replaces the tick source; an empty function restores the steady clock.
void set_tick_source(std::function<std::uint32_t()> source);

}  // namespace ondrel
