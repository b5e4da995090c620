// The log-on position table: for each of the four variants, the 32 distinct positions (1..63) of the
// password block that carry the password's characters. The unit uses the same table, so these
// values never change.
#pragma once

#include <array>
#include <cstdint>

namespace ondrel {

extern const std::array<std::array<std::uint8_t, 32>, 4> kLogOnPositions;

}  // namespace ondrel
