/*
 * Tests the network-card configuration block: its 436-byte file form, the corrections made by
 * validate(), the four unit images, and loading from short status data and older sections. Each
 * unit image is an 8-byte header whose fourth byte holds the data length, followed by the data. In
 * that data, numbers are big-endian and addresses keep the byte order that ip() returns. Round
 * trips run through encode_file/decode_file, to_unit_image/from_unit_image, or a real file via
 * save_and_load. When a card follows a SystemSettingsBlock, its NTP time zone is refreshed from
 * that block at each validate().
 */
#include <functional>

#include <gtest/gtest.h>

#include "block_file.h"
#include "config/ip_text.h"
#include "config/network_card.h"

namespace ondrel {
namespace {

using unit_test::bytes_with;
using unit_test::text_bytes;
using Part = NetworkCardBlock::Part;

// Turns dotted text into the block's 32-bit address form, so expectations use the same
// representation the block stores. The result is dereferenced directly, so only well-formed
// literals are passed in.
std::uint32_t ip(const char* text) { return *ip_from_text(text); }

// The file form stores numbers little-endian; for example 0x80, 0x25 reads as 0x2580 = 9600. Every
// byte not listed must be zero.
TEST(NetworkCard, DefaultFileFormIsByteExact) {
    Bytes expected = bytes_with(436, {{0, {0x80, 0x25}},     // 9600
                                      {4, {0xFD, 0xE9}},     // 59901
                                      {8, {0x07, 0xEA}},     // 59911
                                      {12, {0x0F, 0xEA}},    // 59919
                                      {16, {0x08, 0xEA}},    // 59912
                                      {24, {30}},
                                      {28, {127}},
                                      {32, {32}},
                                      {108, {0x05, 0xEA}},   // 59909
                                      {248, {255, 255, 255, 0}},
                                      {256, {1}},
                                      {416, {0x80, 0x51, 0x01}},  // 86400
                                      {424, {0x40, 0x1F}},        // 8000
                                      {428, {2}},
                                      {432, {0x9A, 0x01}}});      // 410
    EXPECT_EQ(NetworkCardBlock().encode_file(), expected);
}

// Pairs one mutation with a predicate checked after validate(); `what` labels the case when it
// fails.
struct FieldCase {
    const char* what;
    std::function<void(NetworkCardBlock&)> set;
    std::function<bool(const NetworkCardBlock&)> holds;
};

TEST(NetworkCard, ValidationCorrectsEachField) {
    // Validation replaces a bad value with its default rather than rejecting the record. The
    // internal port 0x10015 keeps only its low 16 bits, 0x0015 = 21, which is below 22, so it
    // becomes 59901. A host name of two or more characters clears the server address. When both
    // NTP servers are rejected, the SNTP flag is cleared; with one server left, a non-zero flag
    // becomes 1.
    const std::vector<FieldCase> cases = {
        {"internal port with low 16 bits below 22", [](auto& n) { n.main_settings.internal_port = 0x10015; },
         [](auto& n) { return n.main_settings.internal_port == 59901; }},
        {"internal port 22 kept", [](auto& n) { n.main_settings.internal_port = 22; },
         [](auto& n) { return n.main_settings.internal_port == 22; }},
        {"command port 0", [](auto& n) { n.main_settings.command_port = 0; },
         [](auto& n) { return n.main_settings.command_port == 59911; }},
        {"command port 65536", [](auto& n) { n.main_settings.command_port = 65536; },
         [](auto& n) { return n.main_settings.command_port == 59911; }},
        {"audio port above 65535", [](auto& n) { n.main_settings.audio_port = 70000; },
         [](auto& n) { return n.main_settings.audio_port == 59919; }},
        {"receiver port above 65535", [](auto& n) { n.main_settings.receiver_port = 70000; },
         [](auto& n) { return n.main_settings.receiver_port == 59912; }},
        {"FTP flag non-zero", [](auto& n) { n.main_settings.ftp_disabled = 7; },
         [](auto& n) { return n.main_settings.ftp_disabled == 1; }},
        {"timeout 1", [](auto& n) { n.main_settings.timeout = 1; },
         [](auto& n) { return n.main_settings.timeout == 30; }},
        {"timeout 255 kept", [](auto& n) { n.main_settings.timeout = 255; },
         [](auto& n) { return n.main_settings.timeout == 255; }},
        {"TTL 0", [](auto& n) { n.main_settings.ip_ttl = 0; }, [](auto& n) { return n.main_settings.ip_ttl == 127; }},
        {"multicast TTL 256", [](auto& n) { n.main_settings.multicast_ttl = 256; },
         [](auto& n) { return n.main_settings.multicast_ttl == 32; }},
        {"host name of two characters clears the server address",
         [](auto& n) { n.main_settings.server_address = ip("10.0.0.1"), n.main_settings.server_host = "ab"; },
         [](auto& n) { return n.main_settings.server_address == 0; }},
        {"host name of one character keeps the server address",
         [](auto& n) { n.main_settings.server_address = ip("10.0.0.1"), n.main_settings.server_host = "a"; },
         [](auto& n) { return n.main_settings.server_address == ip("10.0.0.1"); }},
        {"multicast server address", [](auto& n) { n.main_settings.server_address = ip("239.1.1.1"); },
         [](auto& n) { return n.main_settings.server_address == 0; }},
        {"option flag non-zero", [](auto& n) { n.main_settings.option_flag = 2; },
         [](auto& n) { return n.main_settings.option_flag == 1; }},
        {"subnet mask 0", [](auto& n) { n.ip.subnet_mask = 0; },
         [](auto& n) { return n.ip.subnet_mask == ip("255.255.255.0"); }},
        {"subnet mask 255.255.0.0 kept", [](auto& n) { n.ip.subnet_mask = ip("255.255.0.0"); },
         [](auto& n) { return n.ip.subnet_mask == ip("255.255.0.0"); }},
        {"gateway 224.0.0.1", [](auto& n) { n.ip.gateway = ip("224.0.0.1"); },
         [](auto& n) { return n.ip.gateway == 0; }},
        {"gateway 192.168.1.1 kept", [](auto& n) { n.ip.gateway = ip("192.168.1.1"); },
         [](auto& n) { return n.ip.gateway == ip("192.168.1.1"); }},
        {"DNS server 223.5.5.5 kept", [](auto& n) { n.ip.dns_primary = ip("223.5.5.5"); },
         [](auto& n) { return n.ip.dns_primary == ip("223.5.5.5"); }},
        {"broadcast static address", [](auto& n) { n.ip.address = ip("255.255.255.255"); },
         [](auto& n) { return n.ip.address == 0; }},
        {"secondary DNS multicast", [](auto& n) { n.ip.dns_secondary = ip("230.0.0.1"); },
         [](auto& n) { return n.ip.dns_secondary == 0; }},
        {"NTP primary 127.0.0.1 and SNTP flag",
         [](auto& n) { n.ntp.primary = ip("127.0.0.1"), n.ntp.enabled = 1; },
         [](auto& n) { return n.ntp.primary == 0 && n.ntp.enabled == 0; }},
        {"NTP servers 127.0.0.0 and 255.255.255.255",
         [](auto& n) { n.ntp.primary = ip("127.0.0.0"), n.ntp.secondary = 0xFFFFFFFF, n.ntp.enabled = 1; },
         [](auto& n) { return n.ntp.primary == 0 && n.ntp.secondary == 0 && n.ntp.enabled == 0; }},
        {"SNTP flag kept with one server",
         [](auto& n) { n.ntp.secondary = ip("10.1.1.1"), n.ntp.enabled = 5; },
         [](auto& n) { return n.ntp.secondary == ip("10.1.1.1") && n.ntp.enabled == 1; }},
        {"interval of 30 minutes", [](auto& n) { n.ntp.interval = 1800; },
         [](auto& n) { return n.ntp.interval == 86400; }},
        {"interval of a week kept", [](auto& n) { n.ntp.interval = 604800; },
         [](auto& n) { return n.ntp.interval == 604800; }},
        {"sample rate 11025", [](auto& n) { n.audio_file.sample_rate = 11025; },
         [](auto& n) { return n.audio_file.sample_rate == 8000; }},
        {"sample rate 5500 kept", [](auto& n) { n.audio_file.sample_rate = 5500; },
         [](auto& n) { return n.audio_file.sample_rate == 5500; }},
        {"sample size 3", [](auto& n) { n.audio_file.sample_size = 3; },
         [](auto& n) { return n.audio_file.sample_size == 2; }},
        {"volume 513", [](auto& n) { n.audio_file.volume = 513; },
         [](auto& n) { return n.audio_file.volume == 410; }},
    };
    // Each case starts from a fresh default block, so it sees only the field it changes.
    for (const FieldCase& c : cases) {
        NetworkCardBlock n;
        c.set(n);
        n.validate();
        EXPECT_TRUE(c.holds(n)) << c.what;
    }
}

// follow_time_zone links the card to the system block by pointer. The value is pulled in only by
// validate(), so the system block must stay alive while the card is validated. copy_time_zone
// makes a one-time copy with no link.
TEST(NetworkCard, NtpTimeZoneFollowsTheSystemSettings) {
    SystemSettingsBlock system;
    NetworkCardBlock card;
    // The link is set before the time zone changes; the first validate() picks up 7.
    card.follow_time_zone(&system);
    system.time_zone = 7;
    card.validate();
    EXPECT_EQ(card.ntp.time_zone, 7u);
    system.time_zone = 3;
    EXPECT_EQ(card.ntp.time_zone, 7u);  // until the next validation
    card.validate();
    EXPECT_EQ(card.ntp.time_zone, 3u);

    // This card never follows the system block, so only the explicit copy sets its time zone.
    NetworkCardBlock alone;
    system.time_zone = 12;
    alone.copy_time_zone(system);
    EXPECT_EQ(alone.ntp.time_zone, 12u);
}

// The NTP image has a 24-byte payload. The interval is written big-endian: 7200 = 0x1C20 gives 0,
// 0, 0x1C, 0x20. The time zone 5 comes from the followed system block.
TEST(NetworkCard, NtpImageIsByteExactAndFillsAMissingServer) {
    SystemSettingsBlock system;
    system.time_zone = 5;
    NetworkCardBlock card;
    card.follow_time_zone(&system);
    card.ntp.enabled = 1;
    card.ntp.secondary = ip("10.0.0.5");
    card.ntp.interval = 7200;
    Bytes expected = {0, 0, 0, 24, 0, 0, 0, 0,                    // header
                      0, 0, 0, 1,    0, 0, 0, 0,                  // enabled, reserved
                      10, 0, 0, 5,   10, 0, 0, 5,                 // primary filled from the secondary
                      0, 0, 0x1C, 0x20, 0, 0, 0, 5};              // interval, time zone
    // A missing primary server is filled from the secondary only in the image.
    EXPECT_EQ(card.to_unit_image(Part::ntp), expected);
    EXPECT_EQ(card.ntp.primary, 0u);  // the record itself is unchanged

    // The reverse case: a missing secondary is filled from the primary. Data offsets 8 and 12 are
    // the primary and secondary slots, after the 8-byte header.
    card.ntp.primary = ip("10.0.0.9");
    card.ntp.secondary = 0;
    Bytes image = card.to_unit_image(Part::ntp);
    EXPECT_EQ(get_le32(image, 8 + 8), ip("10.0.0.9"));
    EXPECT_EQ(get_le32(image, 8 + 12), ip("10.0.0.9"));
}

// ip_trio_image has no header. It is address, subnet mask and gateway, 4 bytes each. The untouched
// mask shows its default 255.255.255.0.
TEST(NetworkCard, IpImagesAreByteExact) {
    NetworkCardBlock card;
    card.ip.address = ip("192.168.1.10");
    card.ip.gateway = ip("192.168.1.1");
    card.ip.dns_primary = ip("8.8.8.8");
    EXPECT_EQ(card.ip_trio_image(), (Bytes{192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1}));

    // The IP image is 164 bytes, with 156 = 164 - 8 in the header. The trio and a following 0, 0,
    // 0, 1 sit at 8, and the primary DNS server sits at data offset 144.
    Bytes expected = bytes_with(164, {{3, {156}},
                                      {8, {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 0, 0, 0, 1}},
                                      {8 + 144, {8, 8, 8, 8}}});
    EXPECT_EQ(card.to_unit_image(Part::ip), expected);

    // Audio payload of 12 bytes: rate 5500 = 0x157C, size 1 and volume 512 = 0x0200, each as a
    // big-endian 32-bit word.
    Bytes audio = {0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0x15, 0x7C, 0, 0, 0, 1, 0, 0, 0x02, 0x00};
    card.audio_file = {5500, 1, 512};
    EXPECT_EQ(card.to_unit_image(Part::audio_file), audio);
}

// The main image is 252 bytes, with 244 = 252 - 8 in the header. Ports are big-endian words at
// data offsets 0 and 8. The server flag is at 104, the server address at 112, and the host name at
// 116, followed by a zero byte.
TEST(NetworkCard, MainImageLayoutAndEveryPartReadsBack) {
    NetworkCardBlock card;
    card.main_settings.command_port = 4000;
    card.main_settings.server_flag = 1;
    card.main_settings.server_address = ip("10.2.3.4");
    card.main_settings.server_host = "x";
    card.ip.address = ip("172.16.0.2");
    card.ntp.primary = ip("10.9.9.9");
    card.ntp.secondary = ip("10.9.9.8");
    card.ntp.enabled = 1;
    card.audio_file.volume = 100;

    Bytes main = card.to_unit_image(Part::main);
    ASSERT_EQ(main.size(), 252u);
    EXPECT_EQ(main[3], 244);
    EXPECT_EQ(get_be32(main, 8 + 0), 9600u);
    EXPECT_EQ(get_be32(main, 8 + 8), 4000u);
    EXPECT_EQ(get_be32(main, 8 + 104), 1u);
    EXPECT_EQ(get_le32(main, 8 + 112), ip("10.2.3.4"));
    EXPECT_EQ(main[8 + 116], 'x');
    EXPECT_EQ(main[8 + 117], 0);

    NetworkCardBlock back;
    // Each part's image length must equal 8 plus image_data_length. After all four parts are read
    // back, back equals card, so together they restore every value set above.
    for (Part p : {Part::main, Part::ip, Part::ntp, Part::audio_file}) {
        Bytes image = card.to_unit_image(p);
        EXPECT_EQ(image.size(), 8 + NetworkCardBlock::image_data_length(p));
        ByteSpan data = ByteSpan(image).subspan(8);
        // from_unit_image takes the data without its header and rejects data that is one byte
        // short.
        EXPECT_FALSE(back.from_unit_image(p, data.first(data.size() - 1)));
        ASSERT_TRUE(back.from_unit_image(p, data));
    }
    EXPECT_EQ(back, card);
}

// The framed result is a 13-byte prefix followed by the two image bytes, unchanged.
TEST(NetworkCard, CommandPrefix) {
    Bytes image = {1, 2};
    Bytes framed = NetworkCardBlock::with_command_prefix(image, NetworkCardBlock::kIpTrioCode);
    EXPECT_EQ(framed, (Bytes{0, 0, 0, 0, 0, 13, 0, 2, 0, 0, 0, 0, 0, 1, 2}));
}

// decode_file takes the stored version. Version 1 ignores the audio port, which stays at its
// default 59919. Versions 2 and 3 decode the same record. Version 4 is rejected, and so is 435
// bytes, one short of the file form.
TEST(NetworkCard, VersionsOneToThreeAreAccepted) {
    NetworkCardBlock card;
    card.main_settings.audio_port = 5000;
    Bytes stored = card.encode_file();

    NetworkCardBlock v1, v2, v3, v4;
    ASSERT_TRUE(v1.decode_file(stored, 1));
    EXPECT_EQ(v1.main_settings.audio_port, 59919u);
    ASSERT_TRUE(v2.decode_file(stored, 2));
    EXPECT_EQ(v2.main_settings.audio_port, 5000u);
    ASSERT_TRUE(v3.decode_file(stored, 3));
    EXPECT_EQ(v3, v2);
    EXPECT_FALSE(v4.decode_file(stored, 4));
    EXPECT_FALSE(v4.decode_file(ByteSpan(stored).first(435), 2));
}

// A full file round trip. The long host name and non-default mask, DNS server, NTP and audio
// values must all survive save and load.
TEST(NetworkCard, SavedBlockReadsBackIdentical) {
    unit_test::TempConfigFile file;
    NetworkCardBlock card;
    card.main_settings.server_host = "updates.example.net";
    card.ip.address = ip("10.20.30.40");
    card.ip.subnet_mask = ip("255.255.252.0");
    card.ip.dns_secondary = ip("1.1.1.1");
    card.ntp.primary = ip("10.0.0.1");
    card.ntp.enabled = 1;
    card.ntp.time_zone = 4;
    card.audio_file.sample_size = 1;
    NetworkCardBlock back;
    unit_test::save_and_load(card, back, file);
    EXPECT_EQ(back, card);
}

// The 32-byte status holds the address at 0, a big-endian command port at 6 (0x1F90 = 8080), the
// mask at 8, the gateway at 12, and the TTL and multicast TTL at 24 and 25. A buffer of 25 bytes
// is rejected.
TEST(NetworkCard, ShortNetworkStatusAndLegacySections) {
    Bytes status = bytes_with(32, {{0, {10, 1, 2, 3}}, {6, {0x1F, 0x90}}, {8, {255, 255, 0, 0}},
                                   {12, {10, 1, 0, 1}}, {24, {64, 0}}});
    NetworkCardBlock card;
    card.ntp.primary = ip("10.5.5.5");
    ASSERT_TRUE(card.from_short_network_status(status));
    EXPECT_EQ(card.ip.address, ip("10.1.2.3"));
    EXPECT_EQ(card.ip.subnet_mask, ip("255.255.0.0"));
    EXPECT_EQ(card.ip.gateway, ip("10.1.0.1"));
    EXPECT_EQ(card.main_settings.command_port, 8080u);
    EXPECT_EQ(card.main_settings.ip_ttl, 64u);
    EXPECT_EQ(card.main_settings.multicast_ttl, 32u);  // 0 is out of range
    EXPECT_EQ(card.ntp.primary, ip("10.5.5.5"));       // the NTP settings are not part of the status
    EXPECT_FALSE(card.from_short_network_status(ByteSpan(status).first(25)));

    // Files older than 6.90 take "DIGTLEAS" in the same layout.
    NetworkCardBlock old;
    // Only the status is used here. The empty first section is not read, and the NTP primary stays
    // at its default 0.
    EXPECT_TRUE(old.load_legacy(0x60059, {}, status));
    EXPECT_EQ(old.ip.address, ip("10.1.2.3"));
    EXPECT_EQ(old.ntp.primary, 0u);

    // From 6.90 "TRVLMAIN" is the whole record.
    NetworkCardBlock source;
    source.ip.address = ip("192.0.2.7");
    source.audio_file.volume = 300;
    NetworkCardBlock imported;
    // With this version, the first section is decoded as a full encode_file record, so every field
    // of source comes back.
    EXPECT_TRUE(imported.load_legacy(0x6005A, source.encode_file(), status));
    EXPECT_EQ(imported, source);
    // A failed import resets the block to its defaults, even after an earlier success.
    EXPECT_FALSE(imported.load_legacy(0x6005A, {}, status));
    EXPECT_EQ(imported, NetworkCardBlock());
}

TEST(NetworkCard, OlderTrvlmainCarriesTheNtpSettings) {
    Bytes trvlmain = bytes_with(252, {{48, {1, 0, 0, 0}},
                                      {56, {10, 0, 0, 1}},
                                      {60, {127, 0, 0, 1}},
                                      {64, {0x10, 0x0E, 0, 0}},   // 3600
                                      {68, {2, 0, 0, 0}}});
    NetworkCardBlock card;
    ASSERT_TRUE(card.load_legacy_ntp(trvlmain));
    EXPECT_EQ(card.ntp.enabled, 1u);
    EXPECT_EQ(card.ntp.primary, ip("10.0.0.1"));
    EXPECT_EQ(card.ntp.secondary, 0u);
    EXPECT_EQ(card.ntp.interval, 3600u);
    EXPECT_EQ(card.ntp.time_zone, 2u);
    EXPECT_FALSE(card.load_legacy_ntp(ByteSpan(trvlmain).first(251)));
}

}  // namespace
}  // namespace ondrel
