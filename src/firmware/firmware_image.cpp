/*
 * Encodes and decodes the 32-byte image header: magic, a 4-character tag, the packed version and
 * the length big-endian, then zero padding. make_synthetic_image fills the bytes after the header
 * from a linear congruential sequence seeded from version and tag. demo_package_entries turns a
 * fixed table into package entries holding such images, and demo_package_messages supplies the two
 * fixed message texts.
 */
#include "firmware/firmware_image.h"

#include "firmware/firmware_package.h"

#include <algorithm>
#include <string_view>

namespace ondrel::firmware {
namespace {
constexpr std::string_view kImageMagic = "ONDRLIMG";
}

Bytes encode_image_header(const ImageHeader& h) {
    Bytes b(kImageHeaderSize, 0);
    std::copy(kImageMagic.begin(), kImageMagic.end(), b.begin());
    // Copies at most four tag characters. A shorter tag leaves zeros, and a longer one is cut.
    for (std::size_t i = 0; i < 4 && i < h.tag.size(); ++i) b[8 + i] = static_cast<std::uint8_t>(h.tag[i]);
    put_be32(b, 12, h.version);
    put_be32(b, 16, h.length);
    return b;
}

std::optional<ImageHeader> decode_image_header(ByteSpan b) {
    // Only the magic is checked; tag, version and length come back exactly as stored.
    if (b.size() < kImageHeaderSize || !std::equal(kImageMagic.begin(), kImageMagic.end(), b.begin())) return std::nullopt;
    ImageHeader h;
    h.tag.assign(b.begin() + 8, b.begin() + 12);
    h.version = get_be32(b, 12);
    h.length = get_be32(b, 16);
    return h;
}

Bytes make_synthetic_image(const std::string& tag, std::uint32_t version, std::size_t size) {
    // The stored length is size cut to 32 bits.
    Bytes image = encode_image_header({tag, version, static_cast<std::uint32_t>(size)});
    // The header is always built whole first. When size is below the header size, the final resize
    // cuts it, so a 10-byte image is the first 10 header bytes.
    image.resize(std::max(size, kImageHeaderSize));
    // The same tag and version always yield the same data bytes. The top byte of each step of the
    // sequence is used.
    std::uint32_t seed = version * 2654435761u;
    for (char c : tag) seed = seed * 31u + static_cast<std::uint8_t>(c);
    for (std::size_t i = kImageHeaderSize; i < image.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        image[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    image.resize(size);
    return image;
}

std::vector<PackageEntrySpec> demo_package_entries() {
    struct Row {
        const char* tag;
        const char* name;
        std::uint16_t version;
        std::size_t size;
        std::uint8_t flags;
    };
    static constexpr Row rows[] = {
        {"FLdr", "Quorra_BOOT_V0300.bin", 0x0300, 8180, 0},
        {"Eas+", "Quorra_APP_V0809.bin", 0x0809, 216904, 0},
        {"DSPe", "Quorra_DSP_V0107.bin", 0x0107, 108792, 0},
        {"fIpS", "Quorra_FIPS_V0809.bin", 0x0809, 196588, 0},
        {"Salv", "app_v0309.bin", 0x0309, 360927, 1},
    };
    std::vector<PackageEntrySpec> out;
    for (const auto& r : rows) {
        PackageEntrySpec e;
        e.tag = r.tag;
        e.name = r.name;
        e.version = r.version;
        e.flags = r.flags;
        // The image header holds what packed_version returns for the row's 16-bit version, while
        // the entry itself keeps the 16-bit form.
        e.data = make_synthetic_image(r.tag, packed_version(r.version), r.size);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<PackageMessageSpec> demo_package_messages() {
    return {
        {1,
         "Varnix Firmware Upgrade - Varnix V8.09 / Torvel V3.09\r\n\r\n"
         "This upgrade installs the Varnix application V8.09, the DSP firmware V1.07\r\n"
         "and the boot loader V3.00.\r\n\r\n"
         "Do not stop the upgrade or power the unit off while it runs.\r\n\r\n"
         "Retrieve the configuration and the log from the unit before you start."},
        {2,
         "The firmware upgrade is complete.\r\n\r\n"
         "Power-cycle or reset the unit, then check the configuration and program it again.\r\n"
         "If SNTP is off, upload the PC time to the unit."},
    };
}

}  // namespace ondrel::firmware
