// The unit's boot loader commands, byte for byte: the Ethernet operations the network card hands to
// the boot loader (binary frame payloads, big-endian), the serial text commands and S2 records, the
// version reply, the cleaning of a serial memory dump, and the order in which an image is programmed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/bytes.h"
#include "link/command_codes.h"

namespace ondrel::firmware {

namespace btl {
inline constexpr CommandCode kControl = 0xC0001;       // ping, reset
inline constexpr CommandCode kRead = 0xC0002;          // version request, memory read
inline constexpr CommandCode kErase = 0xC0003;
inline constexpr CommandCode kProgram = 0xC0004;
inline constexpr CommandCode kCardMemoryRead = 0xC0005;
inline constexpr CommandCode kEnterBootLoader = 0x10001;
inline constexpr CommandCode kUnitReset = 0x10003;
inline constexpr CommandCode kAppMemoryRead = 0x30010;
}  // namespace btl

inline constexpr std::uint32_t kFirstFlashAddress = 0x2000;
inline constexpr std::uint32_t kLastFlashAddress = 0x1FFFFF;
inline constexpr std::uint8_t kEsc = 0x1B;

// Ethernet payloads. Each builder that addresses the flash refuses an address below 0x2000.
Bytes ping_payload();
Bytes reset_payload();
Bytes version_request_payload();
std::optional<Bytes> memory_read_payload(std::uint32_t address, std::uint32_t length);   // 2..4096
std::optional<Bytes> erase_payload(std::uint32_t address, std::uint32_t length);         // address + length <= 0x1FFFFF
std::optional<Bytes> program_payload(std::uint32_t address, ByteSpan data);              // 2..4096 bytes
std::optional<Bytes> card_memory_read_payload(std::uint32_t address, std::uint32_t length);  // 1..4096
std::optional<Bytes> app_memory_read_payload(std::uint32_t address, std::uint32_t length);

// Serial text commands.
std::string serial_enter_boot_loader();  // the text frame and four spaces
inline constexpr const char* kSerialVersion = "\x01" "VERSION\x04";
inline constexpr const char* kSerialProgram = "\x01" "EAS+|PROGRAM|\x04";
inline constexpr const char* kSerialEnd = "S9030000FC";
std::optional<std::string> serial_erase(std::uint32_t address);
std::optional<std::string> serial_dump(std::uint32_t address, std::uint32_t length);  // length 1..0xFFFF
// An S2 record of 1 to 251 data bytes for the flash.
std::optional<std::string> program_record(std::uint32_t address, ByteSpan data);

// The packed version in a version reply ("V3.00" -> 0x30000), from a reply longer than 5 characters.
std::optional<std::uint32_t> parse_boot_version(ByteSpan reply);

// One block of a serial memory dump: the data of a "DUMPMEM" reply, or nothing when the reply is
// short, refused (NAK, ESC) or not hexadecimal.
std::optional<Bytes> clean_serial_dump_reply(ByteSpan reply, std::size_t block_length);

// The reads of a memory dump: (address, length) blocks of at most block bytes.
std::vector<std::pair<std::uint32_t, std::uint32_t>> dump_blocks(std::uint32_t address, std::uint32_t length,
                                                                 std::uint32_t block);
inline constexpr std::uint32_t kEthernetDumpBlock = 4064;
inline constexpr std::uint32_t kSerialDumpBlock = 2048;

// The order an image is programmed in: the data after the 32-byte header in blocks, the header last.
struct ImageBlock {
    std::uint32_t address = 0;
    std::size_t offset = 0;  // in the image
    std::size_t length = 0;
};
inline constexpr std::size_t kEthernetBlock = 2800;
inline constexpr std::size_t kSerialRecordBytes = 240;
// Empty when the address is below 0x2000, the image shorter than 64 bytes or beyond the flash.
std::vector<ImageBlock> image_blocks(std::uint32_t address, std::size_t image_size, std::size_t block);
// The serial erase addresses: one per 64 KiB of the image, rounded up.
std::vector<std::uint32_t> serial_erase_addresses(std::uint32_t address, std::size_t image_size);

}  // namespace ondrel::firmware
