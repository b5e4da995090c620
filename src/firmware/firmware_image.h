// The 32-byte header at the front of a programmed image, as far as this system reads it: the images
// the build makes for the demo package carry their kind and version there, and the simulated unit
// reads them back from its flash after a reset to report what it now runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/bytes.h"
#include "firmware/package_builder.h"

namespace ondrel::firmware {

inline constexpr std::size_t kImageHeaderSize = 32;
inline constexpr std::size_t kMinImageSize = 64;

struct ImageHeader {
    std::string tag;             // "FLdr", "DSPe", "Eas+", "fIpS", "Salv"
    std::uint32_t version = 0;   // packed
    std::uint32_t length = 0;    // whole image, header included
};

// Header bytes: "ONDRLIMG", tag, packed version (BE), image length (BE), zeros.
Bytes encode_image_header(const ImageHeader& h);
std::optional<ImageHeader> decode_image_header(ByteSpan bytes);
// A synthetic image: the header, then deterministic data (seeded by tag and version).
Bytes make_synthetic_image(const std::string& tag, std::uint32_t packed_version, std::size_t size);

// The package the build appends to the application: entries named, versioned and sized as the
// shipped package's, holding synthetic images.
std::vector<PackageEntrySpec> demo_package_entries();
std::vector<PackageMessageSpec> demo_package_messages();

}  // namespace ondrel::firmware
