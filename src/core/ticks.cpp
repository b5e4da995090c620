/*
 * Supplies the millisecond tick from a replaceable function kept in a function-local static,
 * falling back to the steady clock's milliseconds cut down to 32 bits when none is set.
 */
#include "core/ticks.h"

#include <chrono>

namespace ondrel {
namespace {

std::function<std::uint32_t()>& source() {
    static std::function<std::uint32_t()> s;
    return s;
}

}  // namespace

std::uint32_t tick_ms() {
    if (source()) return source()();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void set_tick_source(std::function<std::uint32_t()> s) { source() = std::move(s); }

}  // namespace ondrel
