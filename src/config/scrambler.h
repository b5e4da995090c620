// The configuration scrambler: an in-place XOR of a byte range with a fixed 2,048-byte key table,
// positioned by a 16-bit seed. The same call scrambles and unscrambles. Used for remembered
// passwords, user accounts and scrambled frame payloads; shared by the application and the unit simulator.
#pragma once

#include <cstdint>

#include "config/bytes.h"

namespace ondrel {

void scramble(MutableByteSpan range, std::uint16_t seed);

}  // namespace ondrel
