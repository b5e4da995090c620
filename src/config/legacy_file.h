// The older named-section configuration file, read only for import: a 48-byte header and
// sections {length, kind, name length, name, data}. Numbers little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"
#include "config/file_io.h"

namespace ondrel {

struct LegacySection {
    std::string name;
    std::int64_t data_position = 0;
    std::int32_t length = 0;
};

struct LegacyFileHandle {
    static constexpr std::size_t kHeaderSize = 48;
    static constexpr std::int32_t kMaxSection = 262144;
    // The older program wrote a few dozen sections; a file claiming more is walked no further than
    // this, so a hostile file of millions of tiny sections costs no more than a real one.
    static constexpr std::int32_t kMaxSections = 4096;

    RawFile file;
    std::int64_t data_position = 0;
    std::int32_t version = 0;  // major * 65536 + minor
    std::int64_t file_size = 0;
    std::int32_t section_count = 0;
    // The sections in file order, walked once on the first search.
    std::vector<LegacySection> sections;
    bool sections_read = false;

    bool is_open() const { return file.is_open(); }
    void clear();
};

inline constexpr std::string_view kLegacyBanners[] = {"Salvect MANAGEMENT SOFTWARE CONFIG",
                                                     "Quorra PC CONFIG DATABASE"};

// major * 65536 + minor; a nonsense major of 32768 or more does not fit and reads as a very new file.
std::int32_t legacy_version(std::uint16_t major, std::uint16_t minor);

bool open_legacy(const std::string& path, LegacyFileHandle& h);
// Returns the section's data length D and positions data_position at its data; 0 when not found.
std::int32_t find_section(LegacyFileHandle& h, std::string_view name);
// Reads exactly length bytes of the named section; fails when it is missing or shorter.
bool read_section(std::string_view name, std::size_t length, Bytes& out, LegacyFileHandle& h);
void close_legacy(LegacyFileHandle& h);

}  // namespace ondrel
