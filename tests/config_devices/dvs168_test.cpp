// The DVS-168 servers block.
#include <gtest/gtest.h>

#include "config/dvs168.h"
#include "config/ip_text.h"
#include "config/unit_text.h"

namespace ondrel {
namespace {

std::uint32_t ip(const char* text) { return *ip_from_text(text); }

// Each built server has the one location 1001 and, unless given, the name EAC.
Dvs168Server server(const char* address, std::uint32_t port, std::uint32_t flags = 0, const char* name = "EAC") {
    Dvs168Server s;
    s.ip = ip(address);
    s.port = port;
    s.flags = flags;
    s.name = name;
    s.locations = {1001};
    return s;
}

// After validate, port 0 resets the whole entry to defaults, and the default port is 4098. The EAS
// text protocol's token becomes 1, while other protocols carry the address in the token.
// fixed_value is forced to 8000, and 0x3FFFFFFF is masked to its low five bits plus bit 29. The
// extended texts are cleared unless kExtended is set, and an empty location list counts as one.
// count and enabled are recomputed at the end.
TEST(Dvs168, ValidationRules) {
    Dvs168Block b;
    b.servers[0] = server("10.0.0.1", 0);
    b.servers[1] = server("10.0.0.2", 4098, Dvs168Server::kEasText);
    b.servers[1].token_or_address = 12;
    b.servers[2] = server("10.0.0.3", 4098);
    b.servers[2].token_or_address = 5;
    b.servers[2].fixed_value = 1;
    b.servers[2].flags = 0x3FFFFFFF;  // every bit but the EAS text protocol and bit 31
    b.servers[2].extended_short = "dropped";
    b.servers[2].locations = {};
    b.servers[3] = server("10.0.0.4", 4098, Dvs168Server::kExtended);
    b.servers[3].extended_short = "kept";
    b.servers[3].extended_long = "kept too";
    b.validate();
    EXPECT_EQ(b.servers[0], Dvs168Server{}) << "port 0: defaults";
    EXPECT_EQ(b.servers[0].port, 4098u);
    EXPECT_EQ(b.servers[1].token_or_address, 1u) << "EAS text protocol token 12 becomes 1";
    EXPECT_EQ(b.servers[2].token_or_address, ip("10.0.0.3")) << "other protocols carry the address";
    EXPECT_EQ(b.servers[2].fixed_value, 8000u);
    EXPECT_EQ(b.servers[2].flags, 0x2000001Fu);
    EXPECT_EQ(b.servers[2].extended_short, "");
    EXPECT_EQ(b.servers[2].location_count, 1u);
    EXPECT_EQ(b.servers[3].extended_short, "kept");
    EXPECT_EQ(b.servers[3].extended_long, "kept too");
    EXPECT_EQ(b.count, 3u);
    EXPECT_EQ(b.enabled, 1u);
}

// The 8584-byte file is two words, both 1 here, followed by 16 entries of 536 bytes. The entry
// shown holds the address at 4, port 4098 at 8, the token (the address again) at 12, 8000 at 16,
// location count 1 at 20 and location 1001 at 24. Its texts are stored as a length byte and
// letters: the FTP user at 152, the password length at 280 and the name at 376.
TEST(Dvs168, FileEntryIsByteExact) {
    Dvs168Block b;
    Dvs168Server s = server("10.0.0.7", 4098, Dvs168Server::kFtp | Dvs168Server::kTextWithEan, "N");
    s.ftp_user = "u";
    s.ftp_password = "pw";
    ASSERT_EQ(b.put_server(s), 0);
    Bytes f = b.encode_file();
    ASSERT_EQ(f.size(), 8584u);
    ByteSpan e = ByteSpan(f).subspan(8, 536);
    EXPECT_EQ(get_le32(f, 0), 1u);
    EXPECT_EQ(get_le32(f, 4), 1u);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 28),
              (Bytes{0x0C, 0, 0, 0, 10, 0, 0, 7, 0x02, 0x10, 0, 0, 10, 0, 0, 7, 0x40, 0x1F, 0, 0, 1, 0, 0, 0, 0xE9, 3, 0, 0}));
    EXPECT_EQ(e[152], 1);
    EXPECT_EQ(e[153], 'u');
    EXPECT_EQ(e[280], 2);
    EXPECT_EQ(e[376], 1);
    EXPECT_EQ(e[377], 'N');
}

// put_server replaces a server with the same address and port, otherwise fills the next free slot,
// and returns -1 once all 16 are used. delete_server moves later servers down and empties the last
// slot. Address 0xFFFFFFFF with port 0 deletes every server.
TEST(Dvs168, PutDeleteAndLimits) {
    Dvs168Block b;
    EXPECT_EQ(b.put_server(server("10.0.0.1", 4098, 0, "A")), 0);
    EXPECT_EQ(b.put_server(server("10.0.0.1", 4099, 0, "B")), 1) << "same address, other port: another server";
    EXPECT_EQ(b.put_server(server("10.0.0.1", 4099, 0, "B2")), 1) << "same address and port: replaced";
    EXPECT_EQ(b.find_server(ip("10.0.0.1"), 4099), 1);
    EXPECT_EQ(b.find_server(ip("10.0.0.1"), 4099, 1), -1);
    for (int i = 2; i < 16; ++i) ASSERT_EQ(b.put_server(server(("10.1.0." + std::to_string(i)).c_str(), 4098)), i);
    EXPECT_EQ(b.put_server(server("10.2.0.1", 4098)), -1) << "the 17th server is refused";
    EXPECT_EQ(b.count, 16u);

    EXPECT_TRUE(b.delete_server(0));
    EXPECT_EQ(b.servers[0].name, "B2");
    EXPECT_EQ(b.servers[15], Dvs168Server{});
    EXPECT_EQ(b.delete_servers(ip("10.1.0.5"), 4098), 1);
    EXPECT_EQ(b.count, 14u);
    EXPECT_EQ(b.delete_servers(0xFFFFFFFF, 0), 14);
    EXPECT_EQ(b.enabled, 0u);
}

TEST(Dvs168, UnitServerListTakesEightEacServers) {
    Dvs168Block b;
    b.put_server(server("10.0.1.1", 4098, Dvs168Server::kDcmSplicer));
    b.put_server(server("10.0.1.2", 4098, Dvs168Server::kEasText));
    for (int i = 0; i < 10; ++i) b.put_server(server(("10.0.0." + std::to_string(i + 1)).c_str(), 4098));
    // Only servers with neither the DCM splicer nor the EAS text flag enter the list, at most
    // eight of them in slot order. Of the twelve slots here, that is slots 2 to 9.
    const std::vector<int> list = b.unit_server_list();
    EXPECT_EQ(list, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    Bytes img = b.to_unit_image(0, 4);
    ASSERT_EQ(img.size(), 16u + 4u * 568u);
    EXPECT_EQ(img[11], 1);
    EXPECT_EQ(img[15], 8) << "list length";
    EXPECT_EQ(get_le32(img, 16 + 4), ip("10.0.0.1"));
    // Asking for eight records from index 4 gives only the four left in the list. The second
    // big-endian header word is the offset 4 × 568 + 8.
    Bytes rest = b.to_unit_image(4, 8);
    EXPECT_EQ(rest.size(), 8u + 4u * 568u) << "cut at the list's end";
    EXPECT_EQ(get_be32(rest, 4), 4u * 568u + 8u);
}

// The unit record is big-endian. It holds the flags word at 0, the address at 4, port 4098 at 8
// and the zero-terminated name at 12. Then come the token at 44, 8000 at 48, location count 1 at
// 52 and location 1001 at 56. The FTP user and password are at 184 and 312.
TEST(Dvs168, UnitRecordLayout) {
    Dvs168Block b;
    Dvs168Server s = server("10.0.0.7", 4098, Dvs168Server::kFtp | Dvs168Server::kTextWithEan | Dvs168Server::kNoEomAbort, "Hub");
    s.ftp_user = "user";
    s.ftp_password = "pass";
    b.put_server(s);
    Bytes img = b.to_unit_image(0, 1);
    ByteSpan r = ByteSpan(img).subspan(16);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 16), (Bytes{0, 0, 0, 0x1C, 10, 0, 0, 7, 0, 0, 0x10, 0x02, 'H', 'u', 'b', 0}));
    EXPECT_EQ(Bytes(r.begin() + 44, r.begin() + 64), (Bytes{10, 0, 0, 7, 0, 0, 0x1F, 0x40, 0, 0, 0, 1, 0, 0, 0x03, 0xE9, 0, 0, 0, 0}));
    EXPECT_EQ(get_unit_text(r, 184, 127), "user");
    EXPECT_EQ(get_unit_text(r, 312, 63), "pass");
}

TEST(Dvs168, UnitImageRoundTrip) {
    Dvs168Block b;
    for (int i = 0; i < 6; ++i) {
        Dvs168Server s = server(("10.0.0." + std::to_string(i + 1)).c_str(), static_cast<std::uint32_t>(4098 + i),
                                static_cast<std::uint32_t>(i % 2 ? Dvs168Server::kFtp : Dvs168Server::kMediaroom),
                                ("Server " + std::to_string(i)).c_str());
        s.ftp_user = "ftp" + std::to_string(i);
        s.ftp_password = std::string(63, 'p');
        s.locations = {1001, static_cast<std::uint32_t>(501 + i)};
        b.put_server(s);
    }
    b.normalise();
    Dvs168Block back;
    Bytes first = b.to_unit_image(0, 4), second = b.to_unit_image(4, 4);
    // The first piece keeps 8 header bytes after the cut, including the list length, which sets
    // count to 6 before all six records arrive. The later piece is passed as bare records.
    ASSERT_TRUE(back.from_unit_image(ByteSpan(first).subspan(8), 0, 4));
    EXPECT_EQ(back.count, 6u);
    ASSERT_TRUE(back.from_unit_image(ByteSpan(second).subspan(8), 4, 2));
    back.normalise();
    EXPECT_EQ(back, b);
    // One record that is a byte short of 568 is refused.
    EXPECT_FALSE(back.from_unit_image(ByteSpan(second).subspan(8, 567), 4, 1));
}

// The legacy section is the file form without its 8-byte header. Loading it validates each entry,
// so the port-0 entry 1 comes back empty and count is 1; a section a byte short of 8584 minus 8 is
// refused.
TEST(Dvs168, LegacySectionIsTheEntriesWithoutHeader) {
    Dvs168Block src;
    src.put_server(server("10.0.0.1", 4098));
    src.put_server(server("10.0.0.2", 0));  // refused
    Bytes f = src.encode_file();
    Bytes section(f.begin() + 8, f.end());
    put_le32(section, 536 + 8, 0);  // entry 1 is in the section with port 0
    put_le32(section, 536 + 4, ip("10.0.0.2"));
    Dvs168Block b;
    ASSERT_TRUE(b.load_legacy(section));
    EXPECT_EQ(b.count, 1u);
    EXPECT_EQ(b.servers[1], Dvs168Server{});
    EXPECT_FALSE(b.load_legacy(ByteSpan(section).first(8575)));
}

TEST(Dvs168, ServersFromOlderDevices) {
    Bytes dev(1024, 0);
    put_le32(dev, 4, 4100);
    dev[20] = 0x04;
    put_text(dev, 992, 31, "Old");
    const LocationList locs = {1001};
    struct Case {
        std::uint32_t type;
        std::uint32_t flags;
        std::uint32_t token;
    };
    // The device type, the word at 0, selects the flags and token: types 0 and 8 carry the given
    // address as token, type 5 gets token 1, and type 3 below gives no server. The port comes from
    // the word at 4, and the name from the text at 992.
    for (Case c : {Case{0, 0x02, 0x0100000A}, Case{8, 0x0B, 0x0100000A}, Case{5, 0x40000002, 1}}) {
        put_le32(dev, 0, c.type);
        auto s = Dvs168Block::server_from_older_device(OlderDevice{dev}, ip("10.0.0.1"), locs, "u", "p");
        ASSERT_TRUE(s) << c.type;
        Dvs168Block::validate_server(*s);
        EXPECT_EQ(s->flags, c.flags) << c.type;
        EXPECT_EQ(s->token_or_address, c.token) << c.type;
        EXPECT_EQ(s->port, 4100u);
        EXPECT_EQ(s->name, "Old");
        EXPECT_EQ(s->ftp_user, "u");
        EXPECT_EQ(s->ftp_password, "p");
    }
    put_le32(dev, 0, 3);
    EXPECT_FALSE(Dvs168Block::server_from_older_device(OlderDevice{dev}, ip("10.0.0.1"), locs));

    Bytes devs(256 * 64, 0);
    for (int n = 0; n < 20; ++n) put_le32(devs, static_cast<std::size_t>(n) * 256, ip(("10.9.0." + std::to_string(n + 1)).c_str()));
    std::vector<std::uint32_t> counties(64, 0), users(32, 0);
    put_le32(dev, 0, 0);
    // The mask at 668 names servers 0 to 19. add_older_device stops once the block holds 16 and
    // returns the number added.
    put_le64(dev, 668, 0xFFFFF);  // 20 servers
    Dvs168Block b;
    EXPECT_EQ(b.add_older_device(OlderDevice{dev}, OlderServerList{devs, counties, users}), 16) << "at most 16";
    EXPECT_EQ(b.count, 16u);
}

}  // namespace
}  // namespace ondrel
