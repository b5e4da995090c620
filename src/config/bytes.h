// Byte-level readers and writers over explicit offsets and endianness.
// Every record layout in the model is written with these, next to the record it describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

inline std::uint16_t get_le16(ByteSpan b, std::size_t off) {
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
inline std::uint32_t get_le32(ByteSpan b, std::size_t off) {
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::uint64_t get_le64(ByteSpan b, std::size_t off) {
    return static_cast<std::uint64_t>(get_le32(b, off)) | (static_cast<std::uint64_t>(get_le32(b, off + 4)) << 32);
}
inline std::uint16_t get_be16(ByteSpan b, std::size_t off) {
    return static_cast<std::uint16_t>((b[off] << 8) | b[off + 1]);
}
inline std::uint32_t get_be32(ByteSpan b, std::size_t off) {
    return (static_cast<std::uint32_t>(b[off]) << 24) | (static_cast<std::uint32_t>(b[off + 1]) << 16) |
           (static_cast<std::uint32_t>(b[off + 2]) << 8) | static_cast<std::uint32_t>(b[off + 3]);
}
inline std::int32_t get_le32s(ByteSpan b, std::size_t off) { return static_cast<std::int32_t>(get_le32(b, off)); }
inline std::int32_t get_be32s(ByteSpan b, std::size_t off) { return static_cast<std::int32_t>(get_be32(b, off)); }

inline void put_le16(MutableByteSpan b, std::size_t off, std::uint16_t v) {
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_le32(MutableByteSpan b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_le64(MutableByteSpan b, std::size_t off, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_be16(MutableByteSpan b, std::size_t off, std::uint16_t v) {
    b[off] = static_cast<std::uint8_t>(v >> 8);
    b[off + 1] = static_cast<std::uint8_t>(v);
}
inline void put_be32(MutableByteSpan b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// text[N]: N+1 bytes, byte 0 the length (0..N), then the characters.
// A length byte above N is read as N, so a damaged field never reads past its capacity.
inline std::string get_text(ByteSpan b, std::size_t off, std::size_t capacity) {
    std::size_t len = b[off];
    if (len > capacity) len = capacity;
    return std::string(reinterpret_cast<const char*>(b.data() + off + 1), len);
}
// Writes text[N], cutting the text to N characters and zeroing the padding.
inline void put_text(MutableByteSpan b, std::size_t off, std::size_t capacity, std::string_view s) {
    std::size_t len = s.size() < capacity ? s.size() : capacity;
    b[off] = static_cast<std::uint8_t>(len);
    for (std::size_t i = 0; i < capacity; ++i)
        b[off + 1 + i] = i < len ? static_cast<std::uint8_t>(s[i]) : 0;
}

// Plain characters of a fixed-width field (no length byte), zero padded.
inline std::string get_chars(ByteSpan b, std::size_t off, std::size_t width) {
    std::size_t len = 0;
    while (len < width && b[off + len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(b.data() + off), len);
}
inline void put_chars(MutableByteSpan b, std::size_t off, std::size_t width, std::string_view s) {
    for (std::size_t i = 0; i < width; ++i) b[off + i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

}  // namespace ondrel
