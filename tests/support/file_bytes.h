// Small helpers to build and inspect files byte by byte in tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/bytes.h"

namespace ondrel::testing {

// The extra parentheses around the first iterator keep this from parsing as a function
// declaration.
inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Least significant byte first: 0x01020304 appends 04 03 02 01.
inline void append_le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A legacy named-section file, written section by section.
class LegacyFileWriter {
public:
    // Lays out a 48-byte header: the banner length in one byte at 0, the banner text from 1, the
    // major version at 40, the minor at 42 and the section count at 44, which bytes() fills in.
    explicit LegacyFileWriter(std::uint16_t major, std::uint16_t minor,
                              const std::string& banner = "Salvect MANAGEMENT SOFTWARE CONFIG")
        : bytes_(48, 0), major_(major), minor_(minor) {
        bytes_[0] = static_cast<std::uint8_t>(banner.size());
        std::copy(banner.begin(), banner.end(), bytes_.begin() + 1);
        put_le16(bytes_, 40, major);
        put_le16(bytes_, 42, minor);
    }
    // Each section is its data size, kind and name length as 32-bit little-endian words, then the
    // name and the data; sections land in the order of the calls.
    LegacyFileWriter& section(const std::string& name, const Bytes& data, std::int32_t kind = 1) {
        append_le32(bytes_, static_cast<std::uint32_t>(data.size()));
        append_le32(bytes_, static_cast<std::uint32_t>(kind));
        append_le32(bytes_, static_cast<std::uint32_t>(name.size()));
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        ++count_;
        return *this;
    }
    // The main information section that carries the file's version.
    LegacyFileWriter& main_info() {
        // 269 zero bytes, with the version repeated in the first four.
        Bytes m(269, 0);
        put_le16(m, 0, major_);
        put_le16(m, 2, minor_);
        return section("MAININFO", m);
    }
    Bytes bytes() const {
        Bytes b = bytes_;
        // The count is written only here and never below 2, so a writer with one section still
        // reports 2.
        put_le32(b, 44, static_cast<std::uint32_t>(count_ < 2 ? 2 : count_));
        return b;
    }
    void write(const std::string& path) const { write_bytes(path, bytes()); }

private:
    Bytes bytes_;
    std::uint16_t major_, minor_;
    int count_ = 0;
};

}  // namespace ondrel::testing
