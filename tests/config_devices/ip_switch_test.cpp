// The IP switch devices block.
#include <gtest/gtest.h>

#include "config/ip_switch.h"
#include "config/ip_text.h"

namespace ondrel {
namespace {

// Dereferences the parsed result without a check, so every caller passes well-formed dotted text.
std::uint32_t ip(const char* text) { return *ip_from_text(text); }

// Sets only address, port, name and locations; every other field keeps its IpSwitchDevice default,
// and the locations default to the codes 1001 and 500.
IpSwitchDevice device(const char* address, std::uint32_t port, const char* name = "Sw",
                      LocationList locations = {1001, 500}) {
    IpSwitchDevice d;
    d.ip = ip(address);
    d.port = port;
    d.name = name;
    d.locations = locations;
    return d;
}

// The file form is an 8-byte header of enabled flag and count, then 50 entries of 176 bytes: 8 +
// 50 × 176 = 8,808. The first entry starts at 8, so its address sits at 12, port at 16, name at 20
// and location count at 52.
TEST(IpSwitch, FileFormIsByteExact) {
    IpSwitchBlock b;
    ASSERT_EQ(b.put_device(device("10.0.0.5", 9100)), 0);
    Bytes f = b.encode_file();
    ASSERT_EQ(f.size(), 8808u);
    const Bytes head(f.begin(), f.begin() + 64);
    Bytes want(64, 0);
    want[0] = 1;                                   // enabled
    want[4] = 1;                                   // count
    want[12] = 10, want[15] = 5;                   // address, network order
    // 9100 is 0x238C stored low byte first; likewise 1001 is 0x03E9 and 500 is 0x01F4.
    want[16] = 0x8C, want[17] = 0x23;              // port 9100
    want[20] = 2, want[21] = 'S', want[22] = 'w';  // text[31]
    want[52] = 2;                                  // location count
    want[56] = 0xE9, want[57] = 0x03;              // 1001
    want[60] = 0xF4, want[61] = 0x01;              // 500
    EXPECT_EQ(head, want);
    // Everything after the first entry must be zero, so an unused slot encodes as all-zero bytes.
    EXPECT_TRUE(std::all_of(f.begin() + 8 + 176, f.end(), [](std::uint8_t v) { return v == 0; }));
}

// Validation clears whole entries with a port above 16 bits or the broadcast address, repairs the
// rest in place and recounts; it moves nothing, so the cleared slots stay at 0 and 1 until
// normalise.
TEST(IpSwitch, ValidationClearsBadEntriesAndRecounts) {
    IpSwitchBlock b;
    b.devices[0] = device("10.0.0.1", 70000);
    b.devices[1] = device("255.255.255.255", 80);
    b.devices[2] = device("10.0.0.3", 80, "Third", {});
    b.devices[2].reserved = 7;
    b.devices[3] = device("10.0.0.4", 80, "Fourth", {0, 1001});
    b.validate();
    EXPECT_EQ(b.devices[0], IpSwitchDevice{}) << "port 70,000 clears the entry";
    EXPECT_EQ(b.devices[1], IpSwitchDevice{});
    EXPECT_EQ(b.devices[2].location_count, 1u) << "no locations: all locations";
    EXPECT_EQ(b.devices[2].reserved, 0u);
    EXPECT_EQ(b.devices[3].location_count, 1u) << "first code 0: all locations";
    EXPECT_EQ(b.count, 2u);
    EXPECT_EQ(b.enabled, 1u);

    // normalise packs the surviving entries to the front in their old order and leaves the freed
    // slot empty.
    b.normalise();
    EXPECT_EQ(b.devices[0].name, "Third");
    EXPECT_EQ(b.devices[1].name, "Fourth");
    EXPECT_EQ(b.devices[2], IpSwitchDevice{});
}

// Entries are matched by address alone, so a second put with another port overwrites slot 0;
// address 0 or port 0 is refused with -1.
TEST(IpSwitch, PutFindAndDelete) {
    IpSwitchBlock b;
    EXPECT_EQ(b.put_device(device("0.0.0.0", 80)), -1);
    EXPECT_EQ(b.put_device(device("10.0.0.1", 0)), -1);
    EXPECT_EQ(b.put_device(device("10.0.0.1", 80, "A")), 0);
    EXPECT_EQ(b.put_device(device("10.0.0.2", 80, "B")), 1);
    EXPECT_EQ(b.put_device(device("10.0.0.1", 81, "A2")), 0) << "same address, other port: replaced";
    EXPECT_EQ(b.devices[0].port, 81u);
    EXPECT_EQ(b.find_device(ip("10.0.0.2")), 1);
    EXPECT_EQ(b.find_device(ip("10.0.0.2"), 1), -1);
    // An explicit index stores there even with slots 2 to 6 empty, and the count still rises by
    // one to 3.
    EXPECT_EQ(b.put_device(device("10.0.0.9", 80, "Z"), 7), 7) << "an index stores there";
    EXPECT_EQ(b.count, 3u);

    // Deleting shifts every later entry down, including the one from slot 7, so the table stays
    // packed; index 50 is past the last slot.
    EXPECT_TRUE(b.delete_device(0));
    EXPECT_EQ(b.devices[0].name, "B");
    EXPECT_EQ(b.devices[1].name, "Z");
    EXPECT_EQ(b.count, 2u);
    EXPECT_FALSE(b.delete_device(50));

    // Two entries plus these 48 fill all 50 slots.
    for (int i = 2; i < 50; ++i)
        ASSERT_GE(b.put_device(device(("10.1.0." + std::to_string(i)).c_str(), 80)), 0) << i;
    EXPECT_EQ(b.count, 50u);
    EXPECT_EQ(b.put_device(device("10.2.0.1", 80)), -1) << "the 51st is refused";
}

// The unit image opens with an 8-byte prefix of big-endian length and record offset; when the
// first record is 0 a big-endian table header of enabled and count follows. Length 184 is that
// header plus one 176-byte record.
TEST(IpSwitch, UnitImageBytesAndRecordOffset) {
    IpSwitchBlock b;
    b.put_device(device("10.0.0.5", 9100));
    Bytes img = b.to_unit_image(0, 1);
    ASSERT_EQ(img.size(), 16u + 176u);
    Bytes want(16 + 68, 0);
    want[3] = 184;               // length: one record + table header
    want[11] = 1, want[15] = 1;  // enabled, count
    want[20] = 10, want[23] = 5;
    // Here the port is a 32-bit big-endian word, the name has no length byte, and the location
    // count sits at record offset 44.
    want[26] = 0x23, want[27] = 0x8C;
    want[28] = 'S', want[29] = 'w';  // characters only
    want[63] = 2;
    want[66] = 0x03, want[67] = 0xE9;
    EXPECT_EQ(Bytes(img.begin(), img.begin() + 68), Bytes(want.begin(), want.begin() + 68));

    // A later slice has no table header, so the length is 2 × 176 = 352 (0x160); the offset still
    // counts that header: 8 + 10 × 176 = 1,768 (0x6E8).
    Bytes later = b.to_unit_image(10, 2);
    ASSERT_EQ(later.size(), 8u + 352u);
    EXPECT_EQ(Bytes(later.begin(), later.begin() + 8), (Bytes{0, 0, 0x01, 0x60, 0, 0, 0x06, 0xE8}))
        << "record offset 1,768";
    // Records 45 to 57 are asked for but only slots up to 49 exist, so five come back.
    EXPECT_EQ(b.to_unit_image(45, 13).size(), 8u + 5u * 176u) << "cut at device 49";
}

// Slices of 13 start at 0, 13, 26 and 39, the last cut to 11; each reply is passed without its
// 8-byte prefix, and only the first carries the count.
TEST(IpSwitch, UnitImageRoundTrip) {
    IpSwitchBlock b;
    b.put_device(device("10.0.0.1", 9100, "First", {1001, 1003, 600}));
    b.put_device(device("192.168.1.20", 1, "A name of exactly 31 characters", {}));
    b.put_device(device("172.16.0.9", 65535, "", {48201}));
    b.normalise();

    IpSwitchBlock back;
    for (std::size_t first = 0; first < 50; first += 13) {
        Bytes img = b.to_unit_image(first, 13);
        ASSERT_TRUE(back.from_unit_image(ByteSpan(img).subspan(8), first, 13)) << first;
    }
    EXPECT_EQ(back.count, 3u);
    back.normalise();
    EXPECT_EQ(back, b);

    Bytes img = b.to_unit_image(0, 13);
    // A reply one byte short of 13 records is refused.
    EXPECT_FALSE(back.from_unit_image(ByteSpan(img).subspan(8, 8 + 13 * 176 - 1), 0, 13)) << "short reply";
}

TEST(IpSwitch, UnitRecordWithBadAddressOrPortReadsAsEmpty) {
    IpSwitchBlock b;
    b.put_device(device("10.0.0.1", 9100));
    Bytes img = b.to_unit_image(0, 1);
    // Offset 16 + 8 is the first record's port word; 70,000 is out of range, so that record reads
    // in as an empty device while the reply is still accepted.
    put_be32(img, 16 + 8, 70000);
    IpSwitchBlock back;
    ASSERT_TRUE(back.from_unit_image(ByteSpan(img).subspan(8), 0, 1));
    EXPECT_EQ(back.devices[0], IpSwitchDevice{});
}

// The older server list holds 64 entries of 256 bytes with a little-endian address at 0 and a
// 64-bit county mask at 24; bit 0 maps to counties[0], giving location 1001.
TEST(IpSwitch, BuildFromOlderTables) {
    Bytes devs(256 * 64, 0);
    put_le32(devs, 0 * 256, ip("10.0.0.1"));
    put_le64(devs, 0 * 256 + 24, 1);  // county slot 0
    put_le32(devs, 3 * 256, ip("10.0.0.4"));
    std::vector<std::uint32_t> counties(64, 0), users(32, 0);
    counties[0] = 1001;
    OlderServerList servers{devs, counties, users};

    Bytes trvl(252, 0);
    put_le32(trvl, 128, 1);      // enabled
    put_le32(trvl, 132, 70000);  // port out of range: 9100
    put_le32(trvl, 144, 0b0001);
    // 0b0001 + 0b1010 = 0b1011 selects entries 0, 1 and 3; entry 1 is skipped, so two devices
    // result, named by the slot they land in.
    put_le32(trvl, 148, 0b1010);  // the sum selects entries 0, 1 and 3; entry 1 has no address
    IpSwitchBlock b;
    EXPECT_EQ(b.build_from_older_tables(trvl, servers), 2);
    EXPECT_EQ(b.enabled, 1u);
    EXPECT_EQ(b.devices[0].ip, ip("10.0.0.1"));
    EXPECT_EQ(b.devices[0].port, 9100u);
    EXPECT_EQ(b.devices[0].name, "IP Switch 1");
    EXPECT_EQ(b.devices[0].locations[0], 1001u);
    EXPECT_EQ(b.devices[1].name, "IP Switch 2");
    // Entry 3 has no county bits, so its one location is 0, the all-locations code.
    EXPECT_EQ(b.devices[1].locations[0], 0u);

    IpSwitchBlock off;
    // With the enabled word 0 nothing is built and the block stays disabled.
    put_le32(trvl, 128, 0);
    EXPECT_EQ(off.build_from_older_tables(trvl, servers), 0);
    EXPECT_EQ(off.enabled, 0u);
}

}  // namespace
}  // namespace ondrel
