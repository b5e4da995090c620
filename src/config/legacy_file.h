// The older named-section configuration file, read only for import: a 48-byte header and
// sections {length, kind, name length, name, data}. Numbers little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/bytes.h"
#include "config/file_io.h"

namespace ondrel {

struct LegacyFileHandle {
    static constexpr std::size_t kHeaderSize = 48;
    static constexpr std::int32_t kMaxSection = 262144;

    RawFile file;
    std::int64_t data_position = 0;
    std::int32_t version = 0;  // major * 65536 + minor
    std::int64_t file_size = 0;
    std::int32_t section_count = 0;

    bool is_open() const { return file.is_open(); }
    void clear();
};

inline constexpr std::string_view kLegacyBanners[] = {"Salvect MANAGEMENT SOFTWARE CONFIG",
                                                     "Quorra PC CONFIG DATABASE"};

bool open_legacy(const std::string& path, LegacyFileHandle& h);
// Returns the section's data length D and positions data_position at its data; 0 when not found.
std::int32_t find_section(LegacyFileHandle& h, std::string_view name);
// Reads exactly length bytes of the named section; fails when it is missing or shorter.
bool read_section(std::string_view name, std::size_t length, Bytes& out, LegacyFileHandle& h);
void close_legacy(LegacyFileHandle& h);

}  // namespace ondrel
