// Part of EventPump::wait_until's test seam (event_pump_skip.h): while a peer in another process works
// on a request without this process seeing any event of it (an FTP server logging on or storing a
// file), no wait is taken for idle, so the seam never cuts such a wait short. Without the seam set,
// holding changes nothing.
#pragma once

namespace ondrel {

// Nested holds count; each hold_idle_wait_skip(true) is matched by one hold_idle_wait_skip(false).
void hold_idle_wait_skip(bool hold);

}  // namespace ondrel
