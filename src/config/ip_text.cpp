/*
 * Parses and prints dotted IPv4 text with the first octet in the low byte, and formats integers as
 * zero-padded decimal or uppercase hexadecimal text.
 */
#include "config/ip_text.h"

#include <charconv>
#include <cstdio>

namespace ondrel {

std::optional<std::uint32_t> ip_from_text(std::string_view text) {
    std::uint32_t ip = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // Each part must be 1 to 3 digits and at most 255. "010" reads as 10, while "0010", "256"
        // or an empty part fail.
        if (ec != std::errc() || next == p || next - p > 3 || value > 255) return std::nullopt;
        ip |= value << (8 * octet);
        p = next;
    }
    // Anything after the fourth octet, as in "1.2.3.4.5", is refused.
    if (p != end) return std::nullopt;
    return ip;
}

std::string ip_to_text(std::uint32_t ip) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, ip >> 24);
    return buf;
}

std::string hex_text(std::uint64_t value, int min_digits) {
    char buf[32];
    // hex_text(255, 4) gives "00FF".
    std::snprintf(buf, sizeof buf, "%0*llX", min_digits, static_cast<unsigned long long>(value));
    return buf;
}

std::string decimal_text(std::int64_t value, int min_digits) {
    char buf[32];
    // The sign counts toward the width: decimal_text(-42, 5) gives "-0042".
    std::snprintf(buf, sizeof buf, "%0*lld", min_digits, static_cast<long long>(value));
    return buf;
}

}  // namespace ondrel
