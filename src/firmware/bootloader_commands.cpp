/*
 * Builds the boot loader's requests byte for byte: binary Ethernet payloads with big-endian
 * fields, and serial text commands framed by SOH (0x01) and EOT (0x04), plus S2 records. It also
 * parses the version reply and the hexadecimal memory dump reply. Builders that address the flash
 * check the address against the inclusive range kFirstFlashAddress..kLastFlashAddress and return
 * nullopt when a limit is broken. dump_blocks, image_blocks and serial_erase_addresses plan a
 * transfer as an ordered list of requests for a caller to send.
 */
#include "firmware/bootloader_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "firmware/firmware_image.h"
#include "firmware/srecord.h"

namespace ondrel::firmware {
namespace {

bool flash_address_ok(std::uint32_t address) { return address >= kFirstFlashAddress && address <= kLastFlashAddress; }

// Writes the low 24 bits, most significant first; higher bits are dropped. Example: 0x123456 gives
// 12 34 56.
void put_be24(MutableByteSpan b, std::size_t off, std::uint32_t v) {
    b[off] = static_cast<std::uint8_t>(v >> 16);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
    b[off + 2] = static_cast<std::uint8_t>(v);
}

// Uppercase hex, zero-padded to at least digits. A wider value is not cut, so hex(0x1234567, 6)
// yields seven characters.
std::string hex(std::uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

// Returns -1 for any byte that is not a hex digit; the dump cleaner then refuses the whole reply.
int hex_digit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Bytes ping_payload() { return {0x00, 0x00, 'P', 'I'}; }
Bytes reset_payload() { return {0x00, 0x00, 0x55, 0xAA}; }
Bytes version_request_payload() { return {'V', 'R', 0, 0, 0, 0, 0, 0}; }

// Layout: 'M' and 'R', then the length in bytes 2..3 and the address in bytes 5..7, with bytes 4
// and 5's high part zero. Example: 0x2000 with 256 gives 4D 52 01 00 00 00 20 00.
std::optional<Bytes> memory_read_payload(std::uint32_t address, std::uint32_t length) {
    if (!flash_address_ok(address) || length < 2 || length > 4096) return std::nullopt;
    Bytes p = {'M', 'R', 0, 0, 0, 0, 0, 0};
    put_be16(p, 2, static_cast<std::uint16_t>(length));
    put_be24(p, 5, address);
    return p;
}

// The address goes in bytes 1..3 and the length in bytes 5..7; all other bytes are zero.
std::optional<Bytes> erase_payload(std::uint32_t address, std::uint32_t length) {
    if (!flash_address_ok(address) || length == 0 || address + length > kLastFlashAddress) return std::nullopt;
    Bytes p(8, 0);
    put_be24(p, 1, address);
    put_be24(p, 5, length);
    return p;
}

// A 6-byte head (address at 1..3, data length at 4..5) is followed by the data. The last byte
// written, address + size - 1, must not pass kLastFlashAddress.
std::optional<Bytes> program_payload(std::uint32_t address, ByteSpan data) {
    if (!flash_address_ok(address) || data.size() < 2 || data.size() > 4096 ||
        address + data.size() - 1 > kLastFlashAddress)
        return std::nullopt;
    Bytes p(6, 0);
    put_be24(p, 1, address);
    put_be16(p, 4, static_cast<std::uint16_t>(data.size()));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// Not tied to the flash range. The 32-bit address goes in bytes 0..3 and the length in bytes 6..7,
// and the read must end by 0x3FFFFFF.
std::optional<Bytes> card_memory_read_payload(std::uint32_t address, std::uint32_t length) {
    if (length < 1 || length > 4096 || address + length > 0x3FFFFFF) return std::nullopt;
    Bytes p(8, 0);
    put_be32(p, 0, address);
    put_be16(p, 6, static_cast<std::uint16_t>(length));
    return p;
}

// The length comes first in bytes 0..1, then the 24-bit address in bytes 3..5. The address must
// fit in 24 bits.
std::optional<Bytes> app_memory_read_payload(std::uint32_t address, std::uint32_t length) {
    if (length < 1 || length > 4096 || address > 0xFFFFFF) return std::nullopt;
    Bytes p(6, 0);
    put_be16(p, 0, static_cast<std::uint16_t>(length));
    put_be24(p, 3, address);
    return p;
}

std::string serial_enter_boot_loader() { return "\x01" "EAS+|BTLDR|\x04" "    "; }

std::optional<std::string> serial_erase(std::uint32_t address) {
    if (!flash_address_ok(address)) return std::nullopt;
    // The address is written as six uppercase hex digits; 0x10000 becomes "010000".
    return "\x01" "EAS+|ERASE|" + hex(address, 6) + "\x04";
}

std::optional<std::string> serial_dump(std::uint32_t address, std::uint32_t length) {
    if (!flash_address_ok(address) || length == 0 || length > 0xFFFF) return std::nullopt;
    // Six address digits are followed directly by four length digits, which is why length is
    // capped at 0xFFFF. Example: 0x2000 with 256 gives "0020000100".
    return "\x01" "EAS+|DUMPMEM|" + hex(address, 6) + hex(length, 4) + "\x04";
}

std::optional<std::string> program_record(std::uint32_t address, ByteSpan data) {
    if (!flash_address_ok(address) || data.empty() || data.size() > 251) return std::nullopt;
    // Record type 2 carries a 24-bit address; the data is limited to 251 bytes.
    return format_srecord(2, address, data);
}

std::optional<std::uint32_t> parse_boot_version(ByteSpan reply) {
    if (reply.size() <= 5) return std::nullopt;
    // Only the text before the first zero byte is read. The number is taken after the first 'V' in
    // it.
    std::string text(reply.begin(), std::find(reply.begin(), reply.end(), std::uint8_t{0}));
    auto v = text.find('V');
    if (v == std::string::npos) return std::nullopt;
    text = text.substr(v + 1);
    auto dot = text.find('.');
    // The "." must stand 2nd or 3rd and be followed by the two minor digits.
    if (dot != 1 && dot != 2) return std::nullopt;
    if (dot + 3 > text.size()) return std::nullopt;
    unsigned major = 0, minor = 0;
    // Both parts must parse fully: the major digits up to the dot, and exactly two minor digits.
    // Example: "V3.00" gives 3 * 65536 + 0 = 0x30000, and "V12.34" gives 0xC0022. "V3.0x" is
    // refused.
    auto [pm, em] = std::from_chars(text.data(), text.data() + dot, major);
    auto [pn, en] = std::from_chars(text.data() + dot + 1, text.data() + dot + 3, minor);
    if (em != std::errc() || pm != text.data() + dot || en != std::errc() || pn != text.data() + dot + 3) return std::nullopt;
    return major * 65536u + minor;
}

// Every hex character pair is one byte, so block_length 4 needs at least 8 characters. A NAK
// (0x15) or ESC byte anywhere refuses the reply, whatever else it holds.
std::optional<Bytes> clean_serial_dump_reply(ByteSpan reply, std::size_t block_length) {
    const std::size_t need = 2 * block_length;
    if (reply.size() < need) return std::nullopt;
    if (std::find(reply.begin(), reply.end(), std::uint8_t{0x15}) != reply.end() ||
        std::find(reply.begin(), reply.end(), kEsc) != reply.end())
        return std::nullopt;
    auto begin = reply.begin();
    // Data begins after the first SOH when there is one, otherwise at the start of the reply.
    if (auto soh = std::find(reply.begin(), reply.end(), std::uint8_t{0x01}); soh != reply.end()) begin = soh + 1;
    auto end = reply.end();
    while (end != begin && !(*(end - 1) >= '0' && *(end - 1) <= 'f')) --end;
    end = std::find(begin, end, std::uint8_t{0x06});
    if (static_cast<std::size_t>(end - begin) < need) return std::nullopt;
    Bytes out;
    out.reserve(block_length);
    // Only the first 2 * block_length characters are decoded; any further characters are ignored.
    for (std::size_t i = 0; i < block_length; ++i) {
        int hi = hex_digit(begin[static_cast<std::ptrdiff_t>(2 * i)]);
        int lo = hex_digit(begin[static_cast<std::ptrdiff_t>(2 * i + 1)]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

// Example: address 0x2000, length 10000, block 4064 gives (0x2000, 4064), (0x2FE0, 4064) and
// (0x3FC0, 1872). A zero length or a zero block gives no blocks.
std::vector<std::pair<std::uint32_t, std::uint32_t>> dump_blocks(std::uint32_t address, std::uint32_t length,
                                                                 std::uint32_t block) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    while (length > 0 && block > 0) {
        std::uint32_t n = std::min(length, block);
        out.emplace_back(address, n);
        address += n;
        length -= n;
    }
    return out;
}

std::vector<ImageBlock> image_blocks(std::uint32_t address, std::size_t image_size, std::size_t block) {
    if (!flash_address_ok(address) || image_size < kMinImageSize || block == 0 ||
        address + image_size - 1 > kLastFlashAddress)
        return {};
    std::vector<ImageBlock> out;
    // The data blocks start right after the header and step by block, and the header block is
    // appended last. Example: a 3000-byte image at 0x10000 with block 2800 gives offset 32 length
    // 2800, then offset 2832 length 168, then offset 0 length 32.
    for (std::size_t off = kImageHeaderSize; off < image_size; off += block) {
        std::size_t n = std::min(block, image_size - off);
        out.push_back({static_cast<std::uint32_t>(address + off), off, n});
    }
    out.push_back({address, 0, kImageHeaderSize});
    return out;
}

std::vector<std::uint32_t> serial_erase_addresses(std::uint32_t address, std::size_t image_size) {
    std::vector<std::uint32_t> out;
    // One address per 0x10000 bytes, counted from address. An image of 0x10001 bytes gives two
    // addresses; size 0 gives none.
    for (std::size_t off = 0; off < image_size; off += 0x10000) out.push_back(static_cast<std::uint32_t>(address + off));
    return out;
}

}  // namespace ondrel::firmware
