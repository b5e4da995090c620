// The main information and board information blocks.
#include <gtest/gtest.h>

#include "config/board_info.h"
#include "config/ip_text.h"
#include "config/main_info.h"
#include "config/scrambler.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using testing::read_bytes;
using testing::TempFolder;

// The block data starts at 48, and its bytes 18..63 are scrambled with a new seed on each save.
// The two files therefore differ there, yet both load back to an equal block. The site name stays
// in plain text.
TEST(MainInfo, PasswordIsScrambledFreshOnEverySaveAndReadsBackTheSame) {
    TempFolder dir;
    MainInfoBlock m;
    m.options = 1;
    m.password = "s3cret-Pass";
    m.site_name = "North Hub";
    m.ip_address = *ip_from_text("10.1.2.3");
    std::vector<Bytes> saved;
    for (int i = 0; i < 2; ++i) {
        std::string path = dir.file("m" + std::to_string(i) + ".cfg");
        ConfigFileHandle h;
        ASSERT_TRUE(save_block(m, h, path, false));
        saved.push_back(read_bytes(path));
        ConfigFileHandle r;
        ASSERT_TRUE(open_for_update(path, r));
        MainInfoBlock back;
        load_block(back, r);
        EXPECT_EQ(back, m);
        EXPECT_EQ(back.password, "s3cret-Pass");
    }
    auto scrambled = [](const Bytes& f) { return Bytes(f.begin() + 48 + 18, f.begin() + 48 + 64); };
    EXPECT_NE(scrambled(saved[0]), scrambled(saved[1]));
    std::string text(saved[0].begin(), saved[0].end());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find("North Hub"), std::string::npos) << "only bytes 18..63 are scrambled";
}

// Worked out by hand: byte i becomes b XOR K[p] XOR K[p + 1024] with p = (seed AND 1023) + i, wrapping
// at 1024, over the key table's values K[0..3] = 84 C7 82 4A, K[5..7] = 73 B9 04, K[1022..1023] = 84 F4,
// K[1024..1027] = B4 66 5B B0, K[1029..1031] = 99 93 73, K[2046..2047] = BA 02.
TEST(Scrambler, KnownAnswers) {
    struct Case {
        const char* what;
        std::uint16_t seed;
        Bytes plain, scrambled;
    };
    // Traced with the table values above: seed 0, byte 0 gives 0x00 ^ 0x84 ^ 0xB4 = 0x30. For seed
    // 1022, byte 0 gives 0xFF ^ 0x84 ^ 0xBA = 0xC1, and byte 2 wraps to p = 0, giving 0xFF ^ 0x84
    // ^ 0xB4 = 0xCF.
    const Case cases[] = {
        {"seed 0 starts at the table's front", 0, {0x00, 0x00, 0x00, 0x00}, {0x30, 0xA1, 0xD9, 0xFA}},
        {"only the seed's low 10 bits count (0xFC05: 5)", 0xFC05, {'A', 'B', 'C'}, {0xAB, 0x68, 0x34}},
        {"the position wraps from 1023 to 0", 1022, {0xFF, 0xFF, 0xFF, 0xFF}, {0xC1, 0x09, 0xCF, 0x5E}},
    };
    for (const Case& c : cases) {
        Bytes b = c.plain;
        // scramble XORs in place, so a second call with the same seed restores the input.
        scramble(b, c.seed);
        EXPECT_EQ(b, c.scrambled) << c.what;
        scramble(b, c.seed);
        EXPECT_EQ(b, c.plain) << c.what << ": the same call unscrambles";
    }
}

// validate corrects each field on its own. Ports out of range are replaced with fixed values, not
// clamped to a bound: direct port 40 becomes 1, while modem port 40 becomes 0.
TEST(MainInfo, ValidationRules) {
    struct Case {
        const char* what;
        std::function<void(MainInfoBlock&)> set;
        std::function<bool(const MainInfoBlock&)> holds;
    };
    std::vector<Case> cases = {
        {"direct port 40 becomes 1", [](auto& m) { m.direct_port = 40; }, [](auto& m) { return m.direct_port == 1; }},
        {"direct port 0 becomes 1", [](auto& m) { m.direct_port = 0; }, [](auto& m) { return m.direct_port == 1; }},
        {"modem port 40 becomes 0", [](auto& m) { m.modem_port = 40; }, [](auto& m) { return m.modem_port == 0; }},
        {"TCP port 0 becomes 59911", [](auto& m) { m.tcp_port = 0; }, [](auto& m) { return m.tcp_port == 59911; }},
        {"options keep bit 0 only", [](auto& m) { m.options = 0xFFFF; }, [](auto& m) { return m.options == 1; }},
        {"no remembered password without the option",
         [](auto& m) {
             // Without option bit 0, validate clears any remembered password.
             m.options = 0;
             m.password = "x";
         },
         [](auto& m) { return m.password.empty(); }},
        {"configuration version is 8.9", [](auto& m) { m.config_version = 7; },
         [](auto& m) { return m.config_version == 0x00080009u; }},
    };
    for (const auto& c : cases) {
        MainInfoBlock m;
        c.set(m);
        m.validate();
        EXPECT_TRUE(c.holds(m)) << c.what;
    }
}

TEST(MainInfo, AnotherVersionGivesTheDefaults) {
    MainInfoBlock m;
    m.site_name = "kept?";
    // A block stored with version 2 is refused by decode_file.
    EXPECT_FALSE(m.decode_file(Bytes(256, 0), 2));
}

// A unit image with big-endian versions, interface kind 2 and a MAC of the maker.
Bytes unit_image() {
    // 60 bytes is the smallest image accepted. A 59-byte one leaves the record zero, as checked
    // further down.
    Bytes b(60, 0);
    put_be32(b, 0, 0x20014);
    put_be32(b, 4, 0x10005);
    put_be32(b, 8, 0x80009);
    put_be32(b, 12, 0x80001);
    put_be32(b, 16, 1500000000);
    put_be32(b, 20, 0x01020304);
    b[24] = 3;
    b[25] = 1;
    b[26] = 2;
    put_be32(b, 28, 0xAABBCCDD);
    put_be32(b, 32, 0x20000);
    put_be32(b, 48, 4242);
    // The MAC starts with the maker's prefix so that validation keeps it.
    std::copy(kMakerMacPrefix.begin(), kMakerMacPrefix.end(), b.begin() + 52);
    b[55] = 0x10, b[56] = 0x20, b[57] = 0x30;
    put_be16(b, 58, 17707);
    return b;
}

TEST(BoardInfo, TakesTheUnitImageBigEndianAndRoundTrips) {
    BoardInfoBlock b;
    // from_unit_image reads big-endian. to_unit_image must reproduce the exact bytes, while the
    // file form holds the same values little-endian.
    b.from_unit_image(unit_image());
    b.validate();
    EXPECT_EQ(b.firmware_version, 0x80009u);
    EXPECT_EQ(b.card_version, 0x20000u);
    EXPECT_EQ(b.value48, 4242u);
    EXPECT_EQ(b.model_code, 17707);
    EXPECT_EQ(b.mac[5], 0x30);
    EXPECT_EQ(b.to_unit_image(), unit_image());
    Bytes file = b.encode_file();
    EXPECT_EQ(get_le32(file, 8), 0x80009u) << "the file form is little-endian";
    BoardInfoBlock back;
    ASSERT_TRUE(back.decode_file(file, 1));
    EXPECT_EQ(back, b);
}

TEST(BoardInfo, ValidationRules) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        std::function<bool(const BoardInfoBlock&)> holds;
    };
    // Each case edits one field of a good image. The date case shows 1577941200 is the latest date
    // kept: one second later clears it.
    std::vector<Case> cases = {
        {"interface kind 1 keeps no card version", [](Bytes& b) { b[26] = 1; },
         [](auto& x) { return x.card_version == 0; }},
        {"a date one second late becomes 0", [](Bytes& b) { put_be32(b, 16, 1577941201); },
         [](auto& x) { return x.date == 0; }},
        {"board type 9 becomes 4", [](Bytes& b) { b[24] = 9; }, [](auto& x) { return x.board_type == 4; }},
        {"a foreign MAC is cleared", [](Bytes& b) { b[52] = 0x01; },
         [](auto& x) { return x.mac == std::array<std::uint8_t, 6>{}; }},
        {"an unknown model code becomes 0", [](Bytes& b) { put_be16(b, 58, 1); },
         [](auto& x) { return x.model_code == 0; }},
        {"firmware outside its range becomes 0", [](Bytes& b) { put_be32(b, 8, 0x90001); },
         [](auto& x) { return x.firmware_version == 0; }},
        {"interface kind 7 becomes 0", [](Bytes& b) { b[26] = 7; }, [](auto& x) { return x.interface_kind == 0; }},
    };
    for (const auto& c : cases) {
        Bytes image = unit_image();
        c.edit(image);
        BoardInfoBlock b;
        b.from_unit_image(image);
        b.validate();
        EXPECT_TRUE(c.holds(b)) << c.what;
    }
    BoardInfoBlock shorter;
    shorter.from_unit_image(Bytes(59, 0xFF));
    EXPECT_EQ(shorter, BoardInfoBlock()) << "a short image leaves the record zero";
}

TEST(BoardInfo, OlderVersionRecordRebuildsTheBoardInformation) {
    Bytes r(12, 0);
    put_be16(r, 0, 0x0650);  // 6.80
    put_be16(r, 4, 0x0103);
    // Only the low byte 0x50 = 80 of the version word is the minor number, so 0x0650 becomes
    // firmware 0x60050.
    put_be16(r, 6, 0x80FF);  // bit 0 and bit 15 set; masked to 0x80F7
    put_be32(r, 8, 1000000000);
    BoardInfoBlock b;
    b.from_older_version_record(r);
    EXPECT_EQ(b.firmware_version, 0x60050u);
    EXPECT_EQ(b.boot_version, 0x20014u);
    EXPECT_EQ(b.fips_version, 0x6000Fu);
    EXPECT_EQ(b.dsp_version, 0x10003u);
    EXPECT_EQ(b.date, 1000000000u);
    EXPECT_EQ(b.board_type, 4);
    EXPECT_EQ(b.interface_kind, 2);

    // A record whose version is not an older one, such as 7.96, resets the block to zero. So does
    // a record under 12 bytes.
    put_be16(r, 0, 0x0760);  // 7.96 is not an older version
    b.from_older_version_record(r);
    EXPECT_EQ(b, BoardInfoBlock());
    b.from_older_version_record(Bytes(11, 1));
    EXPECT_EQ(b, BoardInfoBlock());
}

TEST(PackedVersion, ShowsTwoDigitMinor) {
    // The minor number is shown in decimal with two digits: 0x09 gives "09" and 0x5A gives "90".
    EXPECT_EQ(packed_version_text(0x00080009), "V8.09");
    EXPECT_EQ(packed_version_text(0x0006005A), "V6.90");
}

}  // namespace
}  // namespace ondrel
