// A stand-in unit whose clock runs a given number of seconds ahead of the PC's (behind when negative).
#pragma once

#include <chrono>
#include <cstdint>

#include "config_handlers.h"
#include "transfer/unit_clock.h"

namespace ondrel::testing {

inline std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline void drift_clock(sim::UnitEngine& unit, std::int64_t offset_s) {
    sim::UnitConfigState& s = sim::unit_config(unit);
    const std::int64_t now = unix_now();
    s.clock_set = true;
    s.clock_at_set = unit_time_from_unix(now + offset_s);
    s.set_at_unix = now;
}

// How far the unit's clock is from the PC's now, in seconds.
inline std::int64_t clock_offset_s(sim::UnitEngine& unit) {
    return unix_from_unit_time(sim::unit_config(unit).unit_time_now()) - unix_now();
}

}  // namespace ondrel::testing
