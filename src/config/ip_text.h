// Number text helpers shared by every layer: dotted IPv4 text and the IP address number
// (first octet in the low byte), decimal and hexadecimal text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel {

// "10.1.2.3" -> 0x0302010A. Invalid text gives nullopt.
std::optional<std::uint32_t> ip_from_text(std::string_view text);
std::string ip_to_text(std::uint32_t ip);
// A device address is usable when it is neither 0 nor 255.255.255.255.
inline bool ip_is_valid_device_address(std::uint32_t ip) { return ip != 0 && ip != 0xFFFFFFFFu; }

std::string hex_text(std::uint64_t value, int min_digits = 0);
std::string decimal_text(std::int64_t value, int min_digits = 0);

}  // namespace ondrel
