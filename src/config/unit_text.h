// Texts as the unit exchanges them: plain characters without a length byte. Text coming from a unit
// is taken only up to its first character outside 32..126.
#pragma once

#include <string>

#include "config/bytes.h"

namespace ondrel {

inline bool is_unit_text_char(unsigned char c) { return c >= 32 && c <= 126; }

// Up to max_len characters from off, stopping at the first character outside 32..126.
inline std::string get_unit_text(ByteSpan b, std::size_t off, std::size_t max_len) {
    std::string s;
    for (std::size_t i = 0; i < max_len && off + i < b.size() && is_unit_text_char(b[off + i]); ++i)
        s.push_back(static_cast<char>(b[off + i]));
    return s;
}

// The text cut at its first character outside 32..126.
inline std::string printable_prefix(const std::string& s) {
    std::size_t n = 0;
    while (n < s.size() && is_unit_text_char(static_cast<unsigned char>(s[n]))) ++n;
    return s.substr(0, n);
}

}  // namespace ondrel
