// The boot loader's commands byte for byte: payloads, text commands, the version reply, the serial
// dump's reply, and the order an image is programmed in.
#include <gtest/gtest.h>

#include "firmware/bootloader_commands.h"

namespace ondrel::firmware {
namespace {

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(BootLoaderCommands, PayloadsAndTexts) {
    EXPECT_EQ(ping_payload(), (Bytes{0, 0, 'P', 'I'}));
    EXPECT_EQ(reset_payload(), (Bytes{0, 0, 0x55, 0xAA}));
    EXPECT_EQ(version_request_payload(), (Bytes{'V', 'R', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(*memory_read_payload(0x30000, 4064), (Bytes{'M', 'R', 0x0F, 0xE0, 0, 0x03, 0x00, 0x00}));
    EXPECT_EQ(*erase_payload(0x30000, 100000), (Bytes{0, 0x03, 0, 0, 0, 0x01, 0x86, 0xA0}));
    EXPECT_EQ(*program_payload(0x1C0010, Bytes{7, 8, 9}), (Bytes{0, 0x1C, 0x00, 0x10, 0, 3, 7, 8, 9}));
    EXPECT_EQ(*card_memory_read_payload(0x12345678 & 0x3FFFFFF, 16), (Bytes{0x02, 0x34, 0x56, 0x78, 0, 0, 0, 16}));
    EXPECT_EQ(*app_memory_read_payload(0x30000, 4064), (Bytes{0x0F, 0xE0, 0, 0x03, 0x00, 0x00}));
    EXPECT_EQ(*serial_erase(0x30000), "\x01" "EAS+|ERASE|030000\x04");
    EXPECT_EQ(*serial_dump(0x2000, 0x800), "\x01" "EAS+|DUMPMEM|0020000800\x04");
    EXPECT_EQ(serial_enter_boot_loader(), "\x01" "EAS+|BTLDR|\x04" "    ");
    EXPECT_EQ(*program_record(0x30000, Bytes{1, 2}), "S2060300000102F3");
}

TEST(BootLoaderCommands, AddressesBelow0x2000AndOversizedRequestsAreRefused) {
    const Bytes two{1, 2};
    for (std::uint32_t a : {0x0u, 0x1FFFu}) {
        EXPECT_FALSE(memory_read_payload(a, 16)) << a;
        EXPECT_FALSE(erase_payload(a, 16)) << a;
        EXPECT_FALSE(program_payload(a, two)) << a;
        EXPECT_FALSE(serial_erase(a)) << a;
        EXPECT_FALSE(serial_dump(a, 16)) << a;
        EXPECT_FALSE(program_record(a, two)) << a;
        EXPECT_TRUE(image_blocks(a, 100, kEthernetBlock).empty()) << a;
    }
    EXPECT_TRUE(memory_read_payload(0x2000, 16));
    EXPECT_FALSE(memory_read_payload(0x2000, 4097));
    EXPECT_FALSE(memory_read_payload(0x2000, 1));
    EXPECT_FALSE(erase_payload(0x1F0000, 0x10000)) << "address + length above 0x1FFFFF";
    EXPECT_FALSE(program_payload(0x2000, Bytes(4097)));
    EXPECT_FALSE(program_record(0x2000, Bytes(252)));
    EXPECT_FALSE(card_memory_read_payload(0x3FFFFF0, 0x20));
}

TEST(BootLoaderCommands, VersionReply) {
    const struct {
        Bytes reply;
        std::optional<std::uint32_t> version;
    } cases[] = {
        {text("V3.00\x06"), 0x30000},
        {{'V', '3', '.', '0', '0', 0, 0, 0}, 0x30000},     // an Ethernet reply padded with zeros
        {text("BtLdr V2.15\x06"), 0x2000F},
        {text("V12.07 \x06"), 0xC0007},
        {text("V3.00"), std::nullopt},                     // not longer than 5 characters
        {text("3.00xx\x06"), std::nullopt},                // no "V"
        {text("V123.00\x06"), std::nullopt},               // the "." at the 4th place
        {text("V3.0\x06\x06"), std::nullopt},              // one minor digit
        {text("V3.\x06\x06\x06"), std::nullopt},           // the "." last
        {{'V', '3', 0, '.', '0', '0', 0}, std::nullopt},   // cut at the first 0x00
        {text("Vx.00\x06"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_boot_version(c.reply), c.version) << std::string(c.reply.begin(), c.reply.end());
}

TEST(BootLoaderCommands, SerialDumpReplyCleaning) {
    const Bytes data{0x00, 0x7F, 0xA5, 0xFF};
    const struct {
        const char* what;
        Bytes reply;
        std::optional<Bytes> block;
    } cases[] = {
        {"a clean reply", text("\x01" "007FA5FF\x06"), data},
        {"lower case and noise before the SOH", text("xx\x01" "007fa5ff\x06"), data},
        {"trailing characters after the last digit", text("\x01" "007FA5FF\x06\r\n "), data},
        {"a NAK", text("\x01" "007FA5FF\x15"), std::nullopt},
        {"an ESC", text("\x1B\x01" "007FA5FF\x06"), std::nullopt},
        {"too short", text("\x01" "007FA5\x06"), std::nullopt},
        {"cut at the first ACK", text("\x01" "007F\x06" "A5FF\x06"), std::nullopt},
        {"not hexadecimal", text("\x01" "007FZZFF\x06"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_serial_dump_reply(c.reply, 4), c.block) << c.what;
}

TEST(BootLoaderCommands, ProgrammingOrderAndDumpBlocks) {
    auto serial = image_blocks(0x30000, 100000, kSerialRecordBytes);
    ASSERT_EQ(serial.size(), 418u) << "416 records of 240, one of 128, the header";
    EXPECT_EQ(std::count_if(serial.begin(), serial.end(), [](auto& b) { return b.length == 240; }), 416);
    EXPECT_EQ(serial[416].length, 128u);
    EXPECT_EQ(serial.front().address, 0x30020u);
    EXPECT_EQ(serial.back().address, 0x30000u);
    EXPECT_EQ(serial.back().length, 32u);
    EXPECT_EQ(serial_erase_addresses(0x30000, 100000), (std::vector<std::uint32_t>{0x30000, 0x40000}));

    auto small = image_blocks(0x30000, 64, kEthernetBlock);
    ASSERT_EQ(small.size(), 2u);
    EXPECT_EQ(small[0].address, 0x30020u);
    EXPECT_EQ(small[0].length, 32u);
    EXPECT_EQ(small[1].address, 0x30000u);
    EXPECT_TRUE(image_blocks(0x30000, 63, kEthernetBlock).empty());

    auto dump = dump_blocks(0x30000, 0x10000, kEthernetDumpBlock);
    ASSERT_EQ(dump.size(), 17u);
    EXPECT_EQ(dump[15].second, 4064u);
    EXPECT_EQ(dump[16], (std::pair<std::uint32_t, std::uint32_t>{0x30000 + 16 * 4064, 512}));
}

}  // namespace
}  // namespace ondrel::firmware
