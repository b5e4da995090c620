// Time for tests: the tick source runs at its normal pace, shifted by however far the test moved it
// on. With idle waits skipped, a wait with a deadline ends at it as soon as the process has handled
// no event for a short spell: a reply time-out, a pause or a reboot wait then costs that spell
// instead of its length, while every reply that comes still ends its wait as in service.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/ops/event_pump_skip.h"
#include "core/ticks.h"
#include "unit_engine.h"

namespace ondrel::testing {

class TestClock {
public:
    // Long enough for the stand-in unit in this process, its pseudo-terminal and the loopback network
    // to have answered (their traffic is events), short enough to be cheap. A test whose unit answers
    // later on purpose (a delay fault, a modem's dial) gives a spell longer than that delay.
    static constexpr int kIdleMs = 50;
    // For a test whose unit has a peer in another process (the card's FTP server), which may take
    // longer to answer on a busy machine.
    static constexpr int kProcessPeerIdleMs = 500;

    TestClock() {
        set_tick_source([s = state_] { return static_cast<std::uint32_t>(steady_ms() + s->shift); });
    }
    ~TestClock() {
        set_idle_wait_skip(0, {});
        set_tick_source({});
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void move_on(std::uint32_t ms) { state_->shift += ms; }

    // Waits with a deadline end at it once the process has been idle for idle_ms.
    void skip_idle_waits(int idle_ms = kIdleMs) {
        if (state_->real_time) return;
        state_->skipping = true;
        watch_idle(idle_ms);
    }
    // From now on every wait runs to its deadline: the test waits for a program in another process,
    // whose work is no event of this one.
    void keep_real_time() {
        state_->real_time = true;
        state_->skipping = false;
        set_idle_wait_skip(0, {});
    }
    // The next time a wait has been idle for idle_ms, action runs (an operator pressing a button
    // while the operation waits on the unit) instead of time moving on.
    void at_next_idle(std::function<void()> action, int idle_ms = kIdleMs) {
        state_->action = std::move(action);
        watch_idle(idle_ms);
    }

    // The stand-in unit keeps this time too (its reboot, its sessions' idle limit).
    void drive(sim::UnitEngine& unit) {
        unit.set_clock([s = state_] { return steady_ms() + s->shift; });
    }

    // Each request with this code (and passing the filter) moves time on by ms.
    template <typename Filter>
    void jump_on(sim::UnitEngine& unit, CommandCode code, std::uint32_t ms, Filter filter) {
        unit.on_request = [s = state_, code, ms, filter](const sim::Request& r) {
            if (r.code == code && filter(r)) s->shift += ms;
        };
    }
    void jump_on(sim::UnitEngine& unit, CommandCode code, std::uint32_t ms) {
        jump_on(unit, code, ms, [](const sim::Request&) { return true; });
    }

private:
    struct State {
        std::int64_t shift = 0;
        bool skipping = false;
        bool real_time = false;
        std::function<void()> action;
    };

    static std::int64_t steady_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void watch_idle(int idle_ms) {
        set_idle_wait_skip(idle_ms, [s = state_](std::uint32_t left) {
            if (s->action) {
                const auto action = std::move(s->action);
                s->action = nullptr;
                action();
            } else if (s->skipping) {
                s->shift += left;
            }
        });
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ondrel::testing
