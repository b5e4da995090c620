// Making firmware packages: the entries, messages and checksums laid out as the reader expects.
// Used by the package tool of the build and by the tests (which then damage what they built).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/bytes.h"

namespace ondrel::firmware {

struct PackageEntrySpec {
    std::string tag;  // 4 characters
    std::string name;
    Bytes data;
    std::uint16_t version = 0;  // high byte major, low byte minor
    std::uint16_t target = 4;
    std::uint8_t flags = 0;
    Bytes extra;
};

struct PackageMessageSpec {
    std::int32_t type = 1;
    std::string text;
};

// The package bytes as they follow `base` bytes of something else in the same file (the executable):
// every offset is absolute, so the same package appended elsewhere needs another base.
Bytes build_package(const std::vector<PackageEntrySpec>& entries, const std::vector<PackageMessageSpec>& messages,
                    std::uint64_t base = 0);

// Recomputes the trailer's own checksum after a test changed trailer bytes.
void reseal_trailer(Bytes& file);

// The length of the package that ends these bytes (0 when none ends them), so a package can be replaced.
std::uint64_t trailing_package_length(ByteSpan file_tail, std::uint64_t file_size);

}  // namespace ondrel::firmware
