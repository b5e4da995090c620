// What the four network device tables share: location lists, the ranged transfer piece, the test
// request and the readers of the older device tables.
#include <gtest/gtest.h>

#include "config/device_table.h"
#include "config/ip_text.h"

namespace ondrel {
namespace {

// recount_locations counts the codes from 500 to 99,999. When none count, or when the first code
// is 0 and the rule is asked for, the list becomes all locations: count 1 and first entry 0.
// Otherwise the first entry is left as it was, so 499 stays when 2003 is the only code that
// counts.
TEST(DeviceTable, LocationRecount) {
    struct Case {
        const char* what;
        LocationList codes;
        bool zero_first_means_all;
        std::uint32_t count;
        std::uint32_t first_after;
    };
    const Case cases[] = {
        {"empty list is all locations", {}, false, 1, 0},
        {"codes and user numbers count", {1001, 500, 99999}, false, 3, 1001},
        {"codes outside 500..99,999 do not count", {499, 100000, 2003}, false, 1, 499},
        {"nothing that counts becomes location 0", {499, 100000}, false, 1, 0},
        {"first code 0 counts the others without the rule", {0, 1001, 1003}, false, 2, 0},
        {"first code 0 is all locations with the rule", {0, 1001, 1003}, true, 1, 0},
    };
    for (const Case& c : cases) {
        LocationList codes = c.codes;
        EXPECT_EQ(recount_locations(codes, c.zero_first_means_all), c.count) << c.what;
        EXPECT_EQ(codes[0], c.first_after) << c.what;
    }
}

// A piece starting at record 0 gets a 16-byte header of big-endian words. These are the length 208
// (8 plus two 100-byte records), offset 0, and the last two arguments, 1 and 7. A later piece gets
// only 8 bytes: its length 100 and the offset 308, which is three 100-byte records past an 8-byte
// header.
TEST(DeviceTable, RangedPieceHeaderAndOffset) {
    RangedPiece first = begin_ranged_piece(0, 2, 100, 1, 7);
    ASSERT_EQ(first.bytes.size(), 16u + 200u);
    EXPECT_EQ(first.records_at, 16u);
    EXPECT_EQ(Bytes(first.bytes.begin(), first.bytes.begin() + 16),
              (Bytes{0, 0, 0, 208, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7}));

    RangedPiece later = begin_ranged_piece(3, 1, 100, 1, 7);
    ASSERT_EQ(later.bytes.size(), 8u + 100u);
    EXPECT_EQ(later.records_at, 8u);
    EXPECT_EQ(Bytes(later.bytes.begin(), later.bytes.begin() + 8), (Bytes{0, 0, 0, 100, 0, 0, 1, 0x34}));

    // A reply for start 0 needs the 8-byte header plus count times size bytes. Its first word
    // becomes header_value and its second becomes record_count. A reply for a later start is
    // accepted with just the 200 record bytes.
    Bytes reply(8 + 200, 0);
    reply[3] = 1;
    reply[7] = 5;
    auto r = open_ranged_reply(reply, 0, 2, 100);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->records_at, 8u);
    EXPECT_EQ(r->header_value, 1);
    EXPECT_EQ(r->record_count, 5);
    EXPECT_FALSE(open_ranged_reply(ByteSpan(reply).first(207), 0, 2, 100));
    EXPECT_TRUE(open_ranged_reply(ByteSpan(reply).first(200), 4, 2, 100));
}

// The request is four big-endian words: the first argument 5, the address bytes in the text's
// order, port 5050 (0x13BA) and 12345 (0x3039).
TEST(DeviceTable, TestRequestKeepsTheAddressInNetworkOrder) {
    Bytes req = device_test_request(5, *ip_from_text("10.1.2.3"), 5050, 12345);
    EXPECT_EQ(req, (Bytes{0, 0, 0, 5, 10, 1, 2, 3, 0, 0, 0x13, 0xBA, 0, 0, 0x30, 0x39}));
}

// Each 256-byte server entry holds its address at 0, a 32-bit user mask at 16 and a 64-bit county
// mask at 24.
TEST(DeviceTable, OlderServerListSelectsAddressedServersAndBuildsLocations) {
    Bytes devs(OlderServerList::kEntrySize * OlderServerList::kEntries, 0);
    auto server = [&](std::size_t n, std::uint32_t ip, std::uint32_t user_mask, std::uint64_t county_mask) {
        put_le32(devs, n * 256, ip);
        put_le32(devs, n * 256 + 16, user_mask);
        put_le64(devs, n * 256 + 24, county_mask);
    };
    server(0, *ip_from_text("10.0.0.1"), 0b10, 0b101);
    server(1, 0, 0, 1);  // no address: never selected
    server(2, *ip_from_text("10.0.0.3"), 0, 0);
    server(63, *ip_from_text("10.0.0.64"), 0x1000000, (1ull << 3) | (1ull << 63));
    std::vector<std::uint32_t> counties(64, 0);
    counties[0] = 1001;
    counties[2] = 48201;
    counties[3] = 999;  // not a county code
    counties[63] = 2013;
    std::vector<std::uint32_t> users(32, 0);
    users[1] = 501;
    users[24] = 777;  // beyond the 24-bit mask
    OlderServerList list{devs, counties, users};

    // Servers come back in index order, and server 1 never appears because it has no address.
    EXPECT_EQ(list.selected(0xFFFFFFFFFFFFFFFFull), (std::vector<std::size_t>{0, 2, 63}));
    EXPECT_EQ(list.selected(0b10), std::vector<std::size_t>{});
    EXPECT_EQ(list.address(2), *ip_from_text("10.0.0.3"));
    // Index 64, one past the last entry, gives address 0.
    EXPECT_EQ(list.address(64), 0u);

    // Server 0's county bits 0 and 2 give 1001 and 48201, and its user bit 1 gives 501. Server 63
    // keeps only 2013: 999 is skipped as no county code, and bit 24 lies outside the user mask.
    LocationList l0 = list.locations(0);
    EXPECT_EQ((std::vector<std::uint32_t>(l0.begin(), l0.begin() + 4)), (std::vector<std::uint32_t>{1001, 48201, 501, 0}));
    EXPECT_EQ(list.locations(2), LocationList{}) << "no mask bits: all locations";
    LocationList l63 = list.locations(63);
    EXPECT_EQ(l63[0], 2013u);
    EXPECT_EQ(l63[1], 0u);
}

// A device is usable only with a non-negative value, a non-empty name and a nonzero server mask.
// older_device gives nothing for an index past a table cut to seven devices.
TEST(DeviceTable, OlderDeviceUsability) {
    Bytes messgdvs(OlderDevice::kSize * OlderDevice::kEntries, 0);
    auto at = [&](std::size_t i) { return MutableByteSpan(messgdvs).subspan(i * OlderDevice::kSize, OlderDevice::kSize); };
    for (std::size_t i = 0; i < 4; ++i) {
        put_le32(at(i), OlderDevice::kValueAt, 5050);
        put_text(at(i), OlderDevice::kNameAt, 31, "Dev");
        put_le64(at(i), OlderDevice::kServerMaskAt, 1);
    }
    put_le32(at(1), OlderDevice::kValueAt, 0x80000000u);  // negative value
    at(2)[OlderDevice::kNameAt] = 0;
    put_le64(at(3), OlderDevice::kServerMaskAt, 0);
    EXPECT_TRUE(older_device(messgdvs, 0)->usable());
    EXPECT_FALSE(older_device(messgdvs, 1)->usable());
    EXPECT_FALSE(older_device(messgdvs, 2)->usable());
    EXPECT_FALSE(older_device(messgdvs, 3)->usable());
    EXPECT_FALSE(older_device(ByteSpan(messgdvs).first(1024 * 7), 7));
}

}  // namespace
}  // namespace ondrel
