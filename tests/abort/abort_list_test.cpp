// The abort list and its file "site_info.dat": the header checks, the entries taken, the packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "alerts/abort_list.h"
#include "config/bytes.h"
#include "config/ip_text.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

// Builds a unit from dotted text. The dereference means every address passed here must parse, or
// the optional is empty.
AbortUnit unit(const char* ip, std::uint16_t port, const char* name) {
    return AbortUnit{*ip_from_text(ip), port, "", name};
}

// A file image: the header with the given fields and the entries of units 10.0.0.1, 10.0.0.2, ...
Bytes image(std::size_t held, std::uint16_t header_count, std::uint32_t version = 1, std::uint16_t entry_size = 64,
            const char* magic = "eTiSrdnO") {
    // Header layout as the reader expects it: eight magic bytes at 0, a little-endian 32-bit
    // version at 8, a 16-bit entry size at 12 and a 16-bit entry count at 14. Entries start at
    // byte 16.
    Bytes b(16, 0);
    std::copy(magic, magic + 8, b.begin());
    put_le32(b, 8, version);
    put_le16(b, 12, entry_size);
    put_le16(b, 14, header_count);
    // `held` and `header_count` are independent, so a header can claim more or fewer entries than
    // the image really holds.
    for (std::size_t i = 0; i < held; ++i) {
        auto e = encode_abort_entry(unit(("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)).c_str(),
                                         static_cast<std::uint16_t>(5000 + i), "unit"));
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// Makes the file one byte short, so its last entry is incomplete.
Bytes cut_last_byte(Bytes b) {
    b.pop_back();
    return b;
}

Bytes with_entry_at(Bytes b, std::size_t index, const AbortEntryBytes& e) {
    // Entry `index` starts at 16 + 64*index, so index 2 is overwritten at bytes 144..207. There is
    // no bounds check, so the image must already hold that entry.
    std::copy(e.begin(), e.end(), b.begin() + static_cast<std::ptrdiff_t>(16 + 64 * index));
    return b;
}

// A list padded with empty slots behind its units, as a header that counts every slot would have it.
Bytes padded(std::size_t units, std::size_t slot_count) {
    // The header counts every slot. `padded(2, 5)` gives two real units and three empty entries,
    // all listed in the header.
    Bytes b = image(units, static_cast<std::uint16_t>(slot_count));
    for (std::size_t i = units; i < slot_count; ++i) b.insert(b.end(), empty_abort_entry().begin(), empty_abort_entry().end());
    return b;
}

// One row of the reading table: the image, the count `decode_file` must return, and the problem
// text it must report.
struct FileCase {
    const char* name;
    Bytes bytes;
    // The number `decode_file` returns: the entries it took from the file, which can exceed the
    // units that end up in the list.
    std::size_t loaded;
    // What the reading says is wrong (empty: the file was read whole).
    const char* problem;
    // Units in the list afterwards, when fewer than the entries read.
    std::size_t listed = static_cast<std::size_t>(-1);
};

// Each `FileCase` runs the same checks on its own image, named by the case's `name` through the
// instantiation's name generator.
class AbortFileRead : public ::testing::TestWithParam<FileCase> {};

// The list's reading rule stands; whatever it leaves out of the file is named.
TEST_P(AbortFileRead, TakesWhatTheHeaderAndTheFileAllowAndSaysWhatItLeftOut) {
    AbortList list;
    EXPECT_EQ(list.decode_file(GetParam().bytes), GetParam().loaded);
    // `listed` defaults to SIZE_MAX, so without it the expected count is `loaded`. For `padded(2,
    // 5)` it is min(5, 2) = 2.
    EXPECT_EQ(list.count(), std::min(GetParam().loaded, GetParam().listed));
    EXPECT_EQ(list.reading().whole, std::string(GetParam().problem).empty());
    EXPECT_EQ(list.reading().problem, GetParam().problem);
}

// The cases cover each header field refused in turn, counts above, below and at the file's length,
// the 1024-entry cap, and damage inside an entry. In "Over1024Cut", 1030 listed minus the 1024
// that fit leaves 6 unread.
INSTANTIATE_TEST_SUITE_P(
    Files, AbortFileRead,
    ::testing::Values(
        FileCase{"ThreeOfThree", image(3, 3), 3, ""},
        FileCase{"WrittenEmpty", image(0, 0), 0, ""},
        FileCase{"PaddedWithEmptySlots", padded(2, 5), 5, "", 2},
        FileCase{"HeaderSaysTenFileHoldsThree", image(3, 10), 3, "its header lists 10 entries but it holds only 3"},
        FileCase{"HeaderSaysTwoFileHoldsThree", image(3, 2), 2, "it holds 1 entry behind the 2 its header lists, not read"},
        FileCase{"VersionThreeAccepted", image(1, 1, 3), 1, ""},
        FileCase{"VersionFourRefused", image(100, 100, 4), 0,
                 "its format version is 4; versions 1 to 3 are read: none of the 100 entries it holds were read"},
        FileCase{"VersionZeroRefused", image(1, 1, 0), 0,
                 "its format version is 0; versions 1 to 3 are read: none of the 1 entry it holds were read"},
        FileCase{"EntrySize32Refused", image(2, 2, 1, 32), 0,
                 "its entries are 32 bytes long, not 64: none of the 2 entries it holds were read"},
        FileCase{"CountZeroRefused", image(1, 0), 0, "its header lists no entries: none of the 1 entry it holds were read"},
        FileCase{"WrongMagicRefused", image(1, 1, 1, 64, "eTiSrdnX"), 0,
                 "its header is not that of an Encoder/Decoder list: none of the 1 entry it holds were read"},
        FileCase{"HeaderOnlyRefused", image(0, 1), 0, "its header lists 1 entry but it holds none"},
        FileCase{"ShorterThanOneEntryRefused", cut_last_byte(image(1, 1)), 0, "its header lists 1 entry but it holds none"},
        FileCase{"ShorterThanTheHeader", Bytes(10, 0), 0, "it is 10 bytes long, shorter than its header"},
        FileCase{"Over1024Cut", image(1030, 1030), 1024,
                 "it lists 1030 entries; the list holds 1024: the 6 behind them were not read"},
        FileCase{"ThirdOfFortyWithoutPort", with_entry_at(image(40, 40), 2, encode_abort_entry(unit("10.9.9.9", 0, "x"))), 40,
                 "entry 3 is damaged (its port is 0): it and the 37 entries behind it were not read", 2},
        FileCase{"FirstWithoutMark", with_entry_at(image(2, 2), 0, AbortEntryBytes{}), 2,
                 "entry 1 is damaged (it does not begin with \"rDnO\"): it and the 1 entry behind it were not read", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The reading counts what it could not take; an abort over a damaged list still reaches the valid
// entries behind the damaged one.
TEST(AbortList, DamagedEntryKeepsTheReadableOnesBehindIt) {
    // Entry 3 has port 0 and entry 11 carries the broadcast address. The list keeps only the two
    // entries before the damage. The 38 behind are not read, and 36 of them are readable, because
    // the broadcast one is not counted.
    Bytes b = with_entry_at(image(40, 40), 2, encode_abort_entry(unit("10.9.9.9", 0, "x")));
    b = with_entry_at(b, 10, encode_abort_entry(unit("255.255.255.255", 1, "broadcast")));
    AbortList list;
    list.decode_file(b);
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(list.reading().not_read, 38u);
    ASSERT_EQ(list.reading().readable_behind.size(), 36u);
    EXPECT_EQ(decode_abort_entry(list.reading().readable_behind.front()).ip, *ip_from_text("10.0.0.4"));
    EXPECT_EQ(decode_abort_entry(list.reading().readable_behind.back()).ip, *ip_from_text("10.0.0.40"));
}

TEST(AbortList, InvalidEntryAndEverythingBehindItBecomeEmpty) {
    AbortList list;
    // The return value is 3, the entries the header and file allow, even though only one unit
    // survives the damaged second entry.
    EXPECT_EQ(list.decode_file(with_entry_at(image(3, 3), 1, encode_abort_entry(unit("10.9.9.9", 0, "no port")))), 3u);
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.entry(1), empty_abort_entry());
    EXPECT_EQ(list.entry(2), empty_abort_entry()) << "a stale unit behind the end of the list";
    EXPECT_EQ(list.add(unit("10.0.0.3", 1, "again")), 1) << "the address of the stale entry is free to add";
}

// Pins the exact bytes of the empty slot that fills removed and damaged positions. Its first ten
// bytes are fixed and the rest are zero.
TEST(AbortList, EmptyEntryIsByteExact) {
    const AbortEntryBytes& e = empty_abort_entry();
    const Bytes expected_start = {'r', 'D', 'n', 'O', 0, 0, 0, 0, 0x07, 0xEA};
    EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), e.begin()));
    EXPECT_TRUE(std::all_of(e.begin() + 10, e.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(AbortList, FileRoundTripIsByteExact) {
    // Padding bytes behind the texts are kept as the file had them.
    Bytes original = image(3, 3, 2);
    // Byte 120 lies 40 bytes into the second entry, in space the decoder does not interpret. The
    // round trip must carry it through unchanged.
    original[16 + 64 + 40] = 0x5A;
    AbortList list;
    ASSERT_EQ(list.decode_file(original), 3u);
    Bytes written = list.encode_file();
    // Encoding always writes version 1. Patching the original's version bytes to 1 leaves the
    // version as the only expected difference, which this removes.
    put_le32(original, 8, 1);  // written as version 1
    EXPECT_EQ(written, original);
}

TEST(AbortList, EntryFieldsAndCapacities) {
    AbortUnit u{*ip_from_text("192.168.1.20"), 4000, "ERR", std::string(40, 'n')};
    AbortEntryBytes e = encode_abort_entry(u);
    EXPECT_EQ(get_le32(e, 4), 0x1401A8C0u);
    EXPECT_EQ(get_le16(e, 8), 4000);
    // The byte at offset 10 holds the length of the three-character first text. The byte at 32
    // holds the name's length after the 40 characters are cut to 31.
    EXPECT_EQ(e[10], 3);
    EXPECT_EQ(e[32], 31) << "name cut to 31 characters";
    EXPECT_EQ(decode_abort_entry(e).name, std::string(31, 'n'));
}

TEST(AbortList, AddStoresOverTheSameAddressAndRefusesThe1025th) {
    AbortList list;
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(list.add(unit(("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)).c_str(), 1, "")), i);
    EXPECT_EQ(list.add(unit("10.2.0.1", 1, "one too many")), -1);
    EXPECT_EQ(list.add(unit("10.1.0.5", 2, "renamed")), 4);
    EXPECT_EQ(list.count(), 1024u);
    EXPECT_EQ(list.unit(4).name, "renamed");
}

TEST(AbortList, DeleteMovesTheLastIntoTheHole) {
    AbortList list;
    list.add(unit("10.0.0.1", 1, "a"));
    list.add(unit("10.0.0.2", 1, "b"));
    list.add(unit("10.0.0.3", 1, "c"));
    // Removing slot 0 of a, b, c moves c into slot 0 and empties slot 2, so order is not
    // preserved.
    ASSERT_TRUE(list.remove(0));
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.unit(0).name, "c");
    EXPECT_EQ(list.unit(1).name, "b");
    EXPECT_EQ(list.entry(2), empty_abort_entry());
    ASSERT_TRUE(list.remove(1));  // the last one itself
    EXPECT_EQ(list.count(), 1u);
    // After the last unit is removed, index 1 equals the count and is refused.
    EXPECT_FALSE(list.remove(1));
}

TEST(AbortList, FullListIsWrittenWhole) {
    AbortList list;
    for (int i = 0; i < 1024; ++i) list.add(unit(("10.3." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)).c_str(), 7, ""));
    testing::TempFolder folder;
    const std::string path = folder.file("site_info.dat");
    // Exercises the largest list the file can hold. Reading it back must return all 1024 entries
    // with the last address intact.
    ASSERT_TRUE(list.write_file(path));
    AbortList back;
    EXPECT_EQ(back.read_file(path), 1024u);
    EXPECT_EQ(back.unit(1023).ip, list.unit(1023).ip);
}

TEST(AbortList, MissingFileIsAnEmptyListUnreadableIsNot) {
    AbortList list;
    list.add(unit("10.0.0.1", 1, "a"));
    // A missing file clears any earlier units and counts as a whole reading of an empty list, not
    // as a problem.
    EXPECT_EQ(list.read_file("/nonexistent/site_info.dat"), 0u);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(list.reading().whole);
    testing::TempFolder folder;  // a folder where the file should be cannot be read as a list
    // Unlike the missing file, an existing path that cannot be read as a file is reported and
    // marks the reading as not whole.
    EXPECT_EQ(list.read_file(folder.path()), 0u);
    EXPECT_FALSE(list.reading().whole);
    EXPECT_EQ(list.reading().problem, "it cannot be read");
}

}  // namespace
}  // namespace ondrel
