// The tagged-block file container and the older named-section reader.
#include <gtest/gtest.h>

#include "config/config_container.h"
#include "config/legacy_file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using testing::LegacyFileWriter;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// Each tag is built from two four-letter words.
constexpr BlockTag kMain = BlockTag::of("ConF", "MaiN");
constexpr BlockTag kSnmp = BlockTag::of("ConF", "sNMp");

Bytes filled(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

// Each test gets a new temporary folder, and path names a file inside it.
class Container : public ::testing::Test {
protected:
    TempFolder dir;
    std::string path = dir.file("site.cfg");

    // A file with the given blocks appended in order.
    void make(const std::vector<std::pair<BlockTag, Bytes>>& blocks) {
        ConfigFileHandle h;
        ASSERT_TRUE(create_config_file(path, h));
        for (const auto& [tag, data] : blocks) ASSERT_TRUE(write_block(data, 1, false, h, tag));
        close_config_file(h);
    }
};

TEST(BlockTagTest, WordsSpellTheirLettersAndAreStoredReversed) {
    // word packs the first letter into the top byte: 'M' = 0x4D.
    EXPECT_EQ(BlockTag::word("MaiN"), 0x4D61694Eu);
    BlockHeader h{kMain, 1, 256};
    // encode writes each word little-endian, so the letters appear reversed in the file. They are
    // followed by version 1 and length 256, both little-endian: 16 bytes in all.
    EXPECT_EQ(h.encode(), (Bytes{0x46, 0x6E, 0x6F, 0x43, 0x4E, 0x69, 0x61, 0x4D, 1, 0, 0, 0, 0, 1, 0, 0}));
}

// Creating truncates an existing file. The result is a length byte of 23, the 23-character banner,
// the version word 0x00060060 and a block count of 17, even though no blocks exist yet.
TEST_F(Container, CreateWritesExactlyTheHeaderOverAnExistingFile) {
    write_bytes(path, filled(500, 0xAA));
    ConfigFileHandle h;
    ASSERT_TRUE(create_config_file(path, h));
    close_config_file(h);
    Bytes b = read_bytes(path);
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(b[0], 23);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 24), "VeskEncDecConfiguration");
    EXPECT_EQ(get_le32(b, 24), 0x00060060u);
    EXPECT_EQ(get_le32(b, 28), 17u);
}

// Each bad file must make open_for_update fail and leave the handle closed.
TEST_F(Container, OpenForUpdateRefusesWhatIsNotAConfigurationFile) {
    make({{kMain, filled(256, 1)}});
    Bytes good = read_bytes(path);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes banner = good;
    // XOR with 0x20 flips the letter case of a single banner character.
    banner[5] ^= 0x20;
    Bytes old_version = good;
    put_le32(old_version, 24, 0x0006005F);
    Bytes no_blocks = good;
    put_le32(no_blocks, 28, 0);
    // The 32-byte header is intact, but a file cut to 64 bytes is still refused.
    Bytes sixty_four(good.begin(), good.begin() + 64);
    std::vector<Case> cases = {{"empty file", {}},
                               {"64-byte file", sixty_four},
                               {"banner differs in one character", banner},
                               {"version below 0x00060060", old_version},
                               {"block count 0", no_blocks}};
    for (const auto& c : cases) {
        write_bytes(path, c.bytes);
        ConfigFileHandle h;
        EXPECT_FALSE(open_for_update(path, h)) << c.what;
        EXPECT_FALSE(h.is_open()) << c.what;
    }
    write_bytes(path, good);
    ConfigFileHandle h;
    EXPECT_TRUE(open_for_update(path, h));
    // open_for_update reports the header's block count and the file's size.
    EXPECT_EQ(h.block_count, 17);
    EXPECT_EQ(h.file_size, static_cast<std::int64_t>(good.size()));
}

TEST_F(Container, ReadsTheWantedBlockAmongOthersWithinItsLengthBounds) {
    make({{kMain, filled(256, 1)}, {kSnmp, filled(112, 2)}});
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    Bytes out;
    // read_block(shortest, longest, ...) returns the block's version when found and 0 otherwise.
    EXPECT_EQ(read_block(112, 112, out, h, kSnmp), 1);
    EXPECT_EQ(out, filled(112, 2));
    EXPECT_EQ(read_block(1, 100, out, h, kSnmp), 1) << "a longer block is read in part";
    EXPECT_EQ(out.size(), 100u);
    EXPECT_EQ(read_block(113, 200, out, h, kSnmp), 0) << "a block shorter than the shortest is missing";
    EXPECT_EQ(read_block(1, 1, out, h, BlockTag::of("XXXX", "YYYY")), 0);
    EXPECT_EQ(read_block(0, 10, out, h, kSnmp), 0) << "shortest must be at least 1";
}

// Byte 32 + 12 is the length field of the first block header. A length of 0 or 1048577 stops the
// search there, so the block behind it is not found.
TEST_F(Container, ADamagedBlockHeaderEndsTheSearch) {
    make({{kMain, filled(256, 1)}, {kSnmp, filled(112, 2)}});
    Bytes b = read_bytes(path);
    for (std::uint32_t bad_length : {0u, 1048577u}) {
        Bytes damaged = b;
        put_le32(damaged, 32 + 12, bad_length);
        write_bytes(path, damaged);
        ConfigFileHandle h;
        ASSERT_TRUE(open_for_update(path, h));
        Bytes out;
        EXPECT_EQ(read_block(1, 112, out, h, kSnmp), 0) << "length " << bad_length;
    }
}

// The header's count of 17 limits the search. The 18th block exists in the file but is never
// reached.
TEST_F(Container, TheBlockCountBoundsTheSearch) {
    std::vector<std::pair<BlockTag, Bytes>> blocks;
    for (int i = 0; i < 17; ++i) blocks.push_back({BlockTag{0x41414141u + static_cast<std::uint32_t>(i), 1}, filled(4, 0)});
    blocks.push_back({kSnmp, filled(112, 2)});
    make(blocks);
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    Bytes out;
    EXPECT_EQ(read_block(1, 112, out, h, kSnmp), 0);
}

// With replace true, a block of the same length is rewritten in place and a longer one is refused.
// A missing tag is appended as a 16-byte header plus its 8 bytes of data.
TEST_F(Container, ReplaceRewritesInPlaceAndAppendsAMissingBlock) {
    make({{kMain, filled(256, 1)}, {kSnmp, filled(112, 2)}});
    std::size_t size = read_bytes(path).size();
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    EXPECT_TRUE(write_block(filled(256, 9), 1, true, h, kMain));
    EXPECT_FALSE(write_block(filled(300, 9), 1, true, h, kMain)) << "longer than the stored block";
    EXPECT_TRUE(write_block(filled(8, 7), 1, true, h, BlockTag::of("OdEv", "IpGp")));
    close_config_file(h);
    Bytes b = read_bytes(path);
    EXPECT_EQ(b.size(), size + 16 + 8);
    // The first block's data starts at 32 + 16 = 48.
    EXPECT_EQ(Bytes(b.begin() + 48, b.begin() + 48 + 256), filled(256, 9));
    EXPECT_EQ(Bytes(b.end() - 8, b.end()), filled(8, 7));
}

// Replacing a block with shorter data keeps its stored length and zero-fills the rest. The file
// size does not change, and the new version 2 is what read_block returns.
TEST_F(Container, ReplacingWithShorterDataKeepsTheBlocksBehindIt) {
    const BlockTag a = BlockTag::of("AAAA", "aaaa"), b = BlockTag::of("BBBB", "bbbb"), c = BlockTag::of("CCCC", "cccc");
    make({{a, filled(100, 1)}, {b, filled(50, 2)}, {c, filled(40, 3)}});
    const std::size_t size = read_bytes(path).size();
    {
        ConfigFileHandle h;
        ASSERT_TRUE(open_for_update(path, h));
        ASSERT_TRUE(write_block(filled(60, 9), 2, true, h, a));
        close_config_file(h);
    }
    EXPECT_EQ(read_bytes(path).size(), size);
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    Bytes out;
    EXPECT_EQ(read_block(1, 100, out, h, a), 2);
    Bytes expected = filled(60, 9);
    expected.resize(100, 0);
    EXPECT_EQ(out, expected) << "the new data, zero-filled to the stored length";
    EXPECT_EQ(read_block(50, 50, out, h, b), 1) << "the block behind the shortened one is still found";
    EXPECT_EQ(out, filled(50, 2));
    EXPECT_EQ(read_block(40, 40, out, h, c), 1);
    EXPECT_EQ(out, filled(40, 3));
}

// A closed handle, 3 bytes of data or an empty tag each make write_block fail. 4-byte blocks are
// accepted elsewhere in this file.
TEST_F(Container, WriteRefusesBadLengthsAndAClosedHandle) {
    ConfigFileHandle closed;
    EXPECT_FALSE(write_block(filled(8, 0), 1, false, closed, kMain));
    make({});
    ConfigFileHandle h;
    ASSERT_TRUE(create_config_file(path, h));
    EXPECT_FALSE(write_block(filled(3, 0), 1, false, h, kMain));
    EXPECT_FALSE(write_block(filled(8, 0), 1, false, h, BlockTag{}));
}

TEST(LegacyFile, FindsSectionsByExactNameAndReadsThem) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    // The writer's major 6 and minor 90 come back packed as 0x6005A (0x5A = 90).
    LegacyFileWriter(6, 90).main_info().section("COUNTIES", data).write(path);
    LegacyFileHandle h;
    ASSERT_TRUE(open_legacy(path, h));
    EXPECT_EQ(h.version, 0x6005A);
    Bytes out;
    // read_section succeeds when the section is at least the asked length, and returns exactly
    // that many bytes.
    EXPECT_TRUE(read_section("COUNTIES", 300, out, h));
    EXPECT_EQ(out, data);
    EXPECT_TRUE(read_section("COUNTIES", 10, out, h));
    EXPECT_FALSE(read_section("COUNTIES", 301, out, h)) << "shorter than asked";
    EXPECT_FALSE(read_section("Counties", 10, out, h)) << "names compare with case";
    EXPECT_FALSE(read_section("MISSING", 1, out, h));
}

// Only one other banner is accepted. A banner that differs only in the case of its last letter is
// refused, as is version 5.99.
TEST(LegacyFile, RefusesOtherBannersAndVersionsBelowSix) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    LegacyFileWriter(6, 0, "Quorra PC CONFIG DATABASE").main_info().section("X", Bytes(100)).write(path);
    LegacyFileHandle h;
    EXPECT_TRUE(open_legacy(path, h));
    LegacyFileWriter(5, 99).main_info().section("X", Bytes(100)).write(path);
    EXPECT_FALSE(open_legacy(path, h));
    LegacyFileWriter(6, 0, "Salvect MANAGEMENT SOFTWARE CONFIg").main_info().section("X", Bytes(100)).write(path);
    EXPECT_FALSE(open_legacy(path, h));
}

}  // namespace
}  // namespace ondrel
