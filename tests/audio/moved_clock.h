// Time that runs at its normal pace and jumps ahead when the stand-in unit receives a given command:
// a wait measured with the tick source (a reply time-out, the two-minute "not yet" limit) then ends
// without the test waiting it out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/ticks.h"
#include "unit_engine.h"

namespace ondrel::testing {

class MovedClock {
public:
    MovedClock() {
        set_tick_source([shift = shift_] {
            return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count()) +
                   *shift;
        });
    }
    ~MovedClock() { set_tick_source({}); }
    MovedClock(const MovedClock&) = delete;
    MovedClock& operator=(const MovedClock&) = delete;

    // Each request with this code (and passing the filter) moves time on by ms.
    template <typename Filter>
    void jump_on(sim::UnitEngine& unit, CommandCode code, std::uint32_t ms, Filter filter) {
        unit.on_request = [shift = shift_, code, ms, filter](const sim::Request& r) {
            if (r.code == code && filter(r)) *shift += ms;
        };
    }
    void jump_on(sim::UnitEngine& unit, CommandCode code, std::uint32_t ms) {
        jump_on(unit, code, ms, [](const sim::Request&) { return true; });
    }

private:
    std::shared_ptr<std::uint32_t> shift_ = std::make_shared<std::uint32_t>(0);
};

}  // namespace ondrel::testing
