// The one way every operation waits: it blocks in the Qt event loop until an event arrives or the
// deadline passes, re-checking its condition after each event. No busy loop, no fixed sleeps.
#pragma once

#include <functional>

namespace ondrel {

class EventPump {
public:
    // Waits until done() holds or timeout_ms passes (a negative time-out waits without limit).
    // Returns done() at the end.
    static bool wait_until(const std::function<bool()>& done, int timeout_ms);
    // Handles the events already pending, without waiting.
    static void process_pending();
};

}  // namespace ondrel
