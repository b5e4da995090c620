// The counties block (file form, unit image, legacy section, editing helpers) and the location table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/config_block.h"
#include "config/counties.h"
#include "config/location_table.h"

namespace ondrel {
namespace {

// Builds an entry with the state taken from the code, for example 13009 / 1000 = 13. Every other
// field keeps its default.
CountyEntry entry(std::uint32_t code, std::uint16_t mask) {
    CountyEntry e;
    e.code = code;
    e.state = static_cast<std::uint16_t>(code / 1000);
    e.subdivisions = mask;
    return e;
}

// Adds the process id to the name, so test runs in separate processes sharing the temp folder do
// not overwrite each other's files.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + ".cfg"))
        .string();
}

// ---------------------------------------------------------------- location table

TEST(LocationTable, RowsAreOrderedAndEachAreaStartsWithItsWholeAreaRow) {
    // Codes must rise strictly from row to row, which also rules out duplicates. Each row's state
    // must equal its code / 1000.
    auto rows = location_rows();
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].state, rows[i].code / 1000) << i;
        if (i > 0) {
            EXPECT_LT(rows[i - 1].code, rows[i].code) << i;
        }
    }
    // Each state's first_row must point at the whole-area row, whose code is the state number
    // times 1000 and whose abbreviation is empty.
    for (const StateRow& s : state_rows()) {
        ASSERT_LT(s.first_row, rows.size());
        EXPECT_EQ(rows[s.first_row].code, s.number * 1000u) << s.name;
        EXPECT_TRUE(rows[s.first_row].abbreviation.empty()) << s.name;
    }
}

TEST(LocationTable, LooksUpByCode) {
    // 1003 is Baldwin, AL at row index 2. 1002 falls in a gap between counties, while 999 and
    // 100000 lie outside the range of codes.
    const LocationRow* r = location_by_code(1003);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "Baldwin");
    EXPECT_EQ(r->abbreviation, "AL");
    EXPECT_EQ(location_index(*r), 2u);
    EXPECT_EQ(location_by_code(1000)->name, "All of Alabama");
    EXPECT_EQ(location_by_code(96000)->name, "Lake Erie");
    EXPECT_EQ(location_by_code(13009)->abbreviation, "GA");
    EXPECT_EQ(location_by_code(1002), nullptr);   // no such county
    EXPECT_EQ(location_by_code(999), nullptr);    // not a location code
    EXPECT_EQ(location_by_code(100000), nullptr);
    // A hint past the row ends the search without it; a hint before it still finds it.
    EXPECT_EQ(location_by_code(1003, 3), nullptr);
    // The second argument is a starting row. Row 2 lies before 13009's row, so the search still
    // reaches it and returns the same pointer as an unhinted search.
    EXPECT_EQ(location_by_code(13009, 2), location_by_code(13009));
}

TEST(LocationTable, LooksUpByName) {
    // Matching ignores case. "Name, AB" limits the match to that state, and a bare name returns
    // the first match in table order, which is 1003 and not 13009. An unknown abbreviation, a
    // county not in the named state, or an empty text gives null.
    struct Case {
        const char* text;
        std::uint32_t code;  // 0: no match
    } cases[] = {
        {"Baldwin, GA", 13009}, {"Baldwin", 1003},        {"baldwin, ga", 13009}, {"BALDWIN", 1003},
        {"Baldwin, XX", 0},     {"Baldwin, AK", 0},       {"All of Alabama", 1000}, {"Lake Erie", 96000},
        {"Nowhere", 0},         {"", 0},
    };
    for (const Case& c : cases) {
        const LocationRow* r = location_by_name(c.text);
        if (c.code == 0) {
            EXPECT_EQ(r, nullptr) << c.text;
        } else {
            EXPECT_TRUE(r && r->code == c.code) << c.text;
        }
    }
}

TEST(LocationTable, StatesAndMarineAreas) {
    // A state can be found by number or by abbreviation, in either case: Alabama starts at row 0
    // and Alaska at row 68. Numbers 0 and 100, a one-letter text and an unknown abbreviation all
    // return 0, which is also Alabama's row.
    EXPECT_EQ(state_first_row(1u), 0u);
    EXPECT_EQ(state_first_row(2u), 68u);
    EXPECT_EQ(state_first_row("ak"), 68u);
    EXPECT_EQ(state_first_row(0u), 0u);
    EXPECT_EQ(state_first_row(100u), 0u);
    EXPECT_EQ(state_first_row("A"), 0u);
    EXPECT_EQ(state_first_row("ZZ"), 0u);
    EXPECT_EQ(location_rows()[state_first_row("GA")].name, "All of Georgia");

    ASSERT_GE(state_rows().size(), 2u);
    EXPECT_EQ(state_rows()[0].name, "Alabama");
    const StateRow* dc = state_by_abbreviation("dc");
    ASSERT_NE(dc, nullptr);
    // The test relies on state_by_abbreviation returning a pointer into the contiguous state_rows
    // table, so stepping back one row is valid.
    EXPECT_EQ((dc - 1)->name, "Washington");  // the District follows Washington

    // A state's locations begin with its whole-state row. Area 96 has that row alone, and 0 is no
    // state, so its list is empty.
    auto georgia = state_locations(13);
    ASSERT_GT(georgia.size(), 1u);
    EXPECT_EQ(georgia.front().code, 13000u);
    for (const LocationRow& r : georgia) EXPECT_EQ(r.state, 13);
    EXPECT_TRUE(state_locations(0).empty());
    EXPECT_EQ(state_locations(96).size(), 1u);

    // Areas 77 and 96 are marine areas, but only 77 is offshore. Area 72 is a territory and counts
    // as neither.
    EXPECT_TRUE(is_marine_area(96));
    EXPECT_TRUE(is_marine_area(77));
    EXPECT_FALSE(is_marine_area(13));
    EXPECT_FALSE(is_marine_area(72));  // a territory, not a marine area
    EXPECT_TRUE(is_offshore_marine_area(77));
    EXPECT_FALSE(is_offshore_marine_area(96));
    // A description exists only for an offshore area's whole-area code. The inshore 96000 and the
    // sub-area code 77001 both give an empty text.
    EXPECT_EQ(offshore_marine_description(77000),
              "Gulf of Mexico and along the US Gulf Coast from the Mexican border to Bonita Beach FL");
    EXPECT_EQ(offshore_marine_description(96000), "");
    EXPECT_EQ(offshore_marine_description(77001), "");

    // Subdivision numbers run from 1 to 9, and anything outside that range gives an empty name.
    EXPECT_EQ(subdivision_name(1), "Northwest");
    EXPECT_EQ(subdivision_name(5), "Central");
    EXPECT_EQ(subdivision_name(9), "Southeast");
    EXPECT_EQ(subdivision_name(0), "");
    EXPECT_EQ(subdivision_name(10), "");
    // A county's label adds its state abbreviation. A whole-state row has no abbreviation, so its
    // label is the name alone.
    EXPECT_EQ(location_label(*location_by_code(13009)), "Baldwin, GA");
    EXPECT_EQ(location_label(*location_by_code(13000)), "All of Georgia");
}

// ---------------------------------------------------------------- file form and validation

TEST(CountiesBlock, FileFormIsByteExact) {
    // The file form is 64 entries of 24 bytes, 1536 in all. Each entry holds the code as LE32 at
    // offset 0, the state as LE16 at 4, the mask as LE16 at 6, zeros at 8..17, and reserved18 at
    // 18..23.
    CountiesBlock b;
    b.entries[0] = entry(1003, 511);
    b.entries[0].reserved18 = {1, 2, 3, 4, 5, 6};
    b.entries[2] = entry(13009, 0x011);
    Bytes f = b.encode_file();
    ASSERT_EQ(f.size(), 1536u);

    Bytes want(1536, 0);
    // 1003 is 0x03EB and 511 is 0x01FF, each stored low byte first, and state 1 sits at offset 4.
    const std::uint8_t e0[] = {0xEB, 0x03, 0, 0, 0x01, 0, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    // Entry 2 begins at 2 * 24 = 48. 13009 is 0x32D1, state 13 is 0x0D, and the mask 0x011
    // follows.
    const std::uint8_t e2[] = {0xD1, 0x32, 0, 0, 0x0D, 0, 0x11, 0x00};
    std::copy(std::begin(e0), std::end(e0), want.begin());
    std::copy(std::begin(e2), std::end(e2), want.begin() + 48);
    EXPECT_EQ(f, want);

    CountiesBlock back;
    ASSERT_TRUE(back.decode_file(f, 1));
    EXPECT_EQ(back, b);
    // The same bytes are refused when the second argument is 2 rather than 1.
    EXPECT_FALSE(back.decode_file(f, 2));
}

TEST(CountiesBlock, ValidationOfStoredEntries) {
    // Codes below 1000 or above 99999, and code 0, empty the whole entry. The state is rewritten
    // from the code, so 7 becomes 13, and a mask of 0xFFFF becomes 511. Bytes 8..17 are read but
    // always written back as zero.
    struct Case {
        std::uint32_t code;
        std::uint16_t state, mask;
        std::uint8_t reserved_byte;  // written into bytes 8..17
        std::uint32_t want_code;
        std::uint16_t want_state, want_mask;
    } cases[] = {
        {999, 0, 511, 0, 0, 0, 0},           {1000, 1, 511, 0, 1000, 1, 511},
        {99999, 99, 3, 0, 99999, 99, 3},     {100000, 100, 511, 0, 0, 0, 0},
        {13009, 7, 0xFFFF, 0xAA, 13009, 13, 511}, {0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes data(24, 0);
        put_le32(data, 0, c.code);
        put_le16(data, 4, c.state);
        put_le16(data, 6, c.mask);
        for (std::size_t i = 8; i < 18; ++i) data[i] = c.reserved_byte;
        // Byte 18 starts reserved18, which survives decoding for kept entries but not for dropped
        // ones.
        data[18] = 0x42;
        CountiesBlock b;
        ASSERT_TRUE(b.decode_file(data, 1));
        const CountyEntry& e = b.entries[0];
        EXPECT_EQ(e.code, c.want_code) << c.code;
        EXPECT_EQ(e.state, c.want_state) << c.code;
        EXPECT_EQ(e.subdivisions, c.want_mask) << c.code;
        EXPECT_EQ(e.reserved18[0], c.want_code ? 0x42 : 0) << c.code;  // kept, unless the entry is dropped
        Bytes f = b.encode_file();
        for (std::size_t i = 8; i < 18; ++i) EXPECT_EQ(f[i], 0) << c.code;
    }
}

TEST(CountiesBlock, ShorterStoredBlockDefinesOnlyItsEntries) {
    CountiesBlock full;
    full.entries[0] = entry(1003, 1);
    full.entries[1] = entry(13009, 2);
    full.entries[2] = entry(96000, 4);
    Bytes f = full.encode_file();
    // Keeping only 48 bytes leaves two whole entries. Entry 2 and everything after it must come
    // out empty.
    f.resize(48);
    CountiesBlock b;
    // Decoding clears every entry first, so this stale entry 5 is gone afterwards and the count is
    // 2.
    b.entries[5] = entry(1001, 1);  // stale content must not survive the load
    ASSERT_TRUE(b.decode_file(f, 1));
    EXPECT_EQ(b.entries[0], full.entries[0]);
    EXPECT_EQ(b.entries[1], full.entries[1]);
    EXPECT_EQ(b.count(), 2u);
}

TEST(CountiesBlock, SavedBlockReadsBackIdentical) {
    // Entries at the first, a middle and the last index, one with nonzero reserved bytes, check
    // that the full 64-entry form survives a save and a load through a real file.
    std::string path = temp_path("counties-roundtrip");
    CountiesBlock b;
    b.entries[0] = entry(1003, 0x1FF);
    b.entries[7] = entry(13009, 0x021);
    b.entries[63] = entry(96000, 0);
    b.entries[63].reserved18 = {9, 8, 7, 6, 5, 4};
    {
        ConfigFileHandle h;
        ASSERT_TRUE(create_config_file(path, h));
        EXPECT_TRUE(save_block(b, h, path, false));
        close_config_file(h);
    }
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    CountiesBlock back;
    // Stale entry 3 and the changed flag set before the load must both be reset by load_block.
    back.entries[3] = entry(1001, 1);
    back.changed = true;
    load_block(back, h);
    close_config_file(h);
    std::filesystem::remove(path);
    EXPECT_EQ(back, b);
    EXPECT_FALSE(back.changed);
}

TEST(CountiesBlock, MissingBlockLeavesAllEntriesEmpty) {
    // A freshly created file holds no counties block. Loading from it clears the entries instead
    // of keeping what was there.
    std::string path = temp_path("counties-missing");
    ConfigFileHandle h;
    ASSERT_TRUE(create_config_file(path, h));
    CountiesBlock b;
    b.entries[0] = entry(1003, 1);
    load_block(b, h);
    close_config_file(h);
    std::filesystem::remove(path);
    EXPECT_EQ(b.count(), 0u);
}

// ---------------------------------------------------------------- unit image

TEST(CountiesBlock, UnitImagePacksCountiesBigEndian) {
    // The unit image is a 4-byte header followed by 64 slots of 24 bytes, 1540 in all. Valid
    // entries are packed from slot 0 in entry order, so entries 3 and 10 become slots 0 and 1, and
    // byte 1 holds their count of 2.
    CountiesBlock b;
    b.entries[3] = entry(1003, 0x1FF);
    b.entries[10] = entry(96000, 0x005);
    b.entries[20] = entry(999, 7);  // not a location: dropped
    Bytes img = b.to_unit_image();
    ASSERT_EQ(img.size(), 1540u);

    Bytes want(1540, 0);
    want[1] = 2;
    // Each slot holds the code as BE32, the state as BE16 and the mask as BE16. 1003 is
    // 0x000003EB.
    const std::uint8_t s0[] = {0x00, 0x00, 0x03, 0xEB, 0x00, 0x01, 0x01, 0xFF};
    // Slot 1 starts at 4 + 24 = 28. 96000 is 0x00017700 and its state is 96, which is 0x60.
    const std::uint8_t s1[] = {0x00, 0x01, 0x77, 0x00, 0x00, 0x60, 0x00, 0x05};
    std::copy(std::begin(s0), std::end(s0), want.begin() + 4);
    std::copy(std::begin(s1), std::end(s1), want.begin() + 28);
    EXPECT_EQ(img, want);
}

TEST(CountiesBlock, UnitImageCount) {
    CountiesBlock empty;
    Bytes img = empty.to_unit_image();
    Bytes want(1540, 0);
    want[1] = 1;  // the unit expects at least one slot
    EXPECT_EQ(img, want);

    CountiesBlock ten;
    // Ten valid entries with the odd codes 1001 to 1019 give a count byte of exactly 10.
    for (std::size_t i = 0; i < 10; ++i) ten.entries[i] = entry(static_cast<std::uint32_t>(1001 + 2 * i), 511);
    EXPECT_EQ(ten.to_unit_image()[1], 10);
}

TEST(CountiesBlock, UnitImageCountyOfLicense) {
    // Builds an image with each code at its slot, every mask 511, and byte 3 holding the index of
    // the county of license.
    auto image_with = [](std::vector<std::uint32_t> codes, std::uint8_t license) {
        Bytes img(1540, 0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            put_be32(img, 4 + 24 * i, codes[i]);
            put_be16(img, 4 + 24 * i + 6, 511);
        }
        img[3] = license;
        return img;
    };
    // On reading, the entry at the license index trades places with entry 0. With index 5, 13009
    // moves to the front and 1001 goes to 5. Index 0 or an index past the packed entries moves
    // nothing. Invalid slots are skipped first, so in the last case index 2 names 1005.
    struct Case {
        std::vector<std::uint32_t> slots;
        std::uint8_t license;
        std::vector<std::uint32_t> want;  // entries 0.. after reading
    } cases[] = {
        {{1001, 1003, 1005, 1007, 1009, 13009, 13011}, 5, {13009, 1003, 1005, 1007, 1009, 1001, 13011}},
        {{1001, 1003, 1005}, 5, {1001, 1003, 1005, 0, 0, 0}},  // entry 5 empty: order kept
        {{1001, 1003, 1005}, 0, {1001, 1003, 1005}},
        {{1001, 1003, 1005}, 200, {1001, 1003, 1005}},  // no such entry
        // invalid slots are skipped and the rest packed; the license index counts packed entries
        {{1001, 5, 1003, 100000, 1005}, 2, {1005, 1003, 1001, 0}},
    };
    for (const Case& c : cases) {
        CountiesBlock b;
        ASSERT_TRUE(b.from_unit_image(image_with(c.slots, c.license)));
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(b.entries[i].code, c.want[i]) << i;
    }
}

TEST(CountiesBlock, UnitImageReadsBackAndRefusesShortImage) {
    // Encoding and then decoding must give back an equal block.
    CountiesBlock b;
    b.entries[0] = entry(1003, 0x1FF);
    b.entries[1] = entry(13009, 0x101);
    CountiesBlock back;
    ASSERT_TRUE(back.from_unit_image(b.to_unit_image()));
    EXPECT_EQ(back, b);

    // An image one byte short is refused, and the block keeps its earlier entries untouched.
    Bytes short_image = b.to_unit_image();
    short_image.pop_back();
    CountiesBlock kept;
    kept.entries[4] = entry(1001, 1);
    EXPECT_FALSE(kept.from_unit_image(short_image));
    EXPECT_EQ(kept.entries[4].code, 1001u);
}

TEST(CountiesBlock, PerCountyRecordFromUnit) {
    // For entries 1 and up, a unit record is 96 bytes with the code as BE32 at 0 and the mask as
    // BE16 at 8. The state is derived from the code, and 0xFFFF is reduced to 511.
    Bytes rec(96, 0);
    put_be32(rec, 0, 13009);
    put_be16(rec, 8, 0xFFFF);
    CountiesBlock b;
    ASSERT_TRUE(b.from_unit_county_record(3, rec));
    EXPECT_EQ(b.entries[3], entry(13009, 511));

    Bytes rec0(96, 0);  // entry 0's fields begin 7 bytes later
    put_be32(rec0, 7, 1003);
    put_be16(rec0, 15, 0x003);
    ASSERT_TRUE(b.from_unit_county_record(0, rec0));
    EXPECT_EQ(b.entries[0], entry(1003, 3));

    // A 95-byte record and an index of 64, past the last entry, are both refused without touching
    // entry 5.
    EXPECT_FALSE(b.from_unit_county_record(5, ByteSpan(rec).first(95)));
    EXPECT_FALSE(b.from_unit_county_record(64, rec));
    EXPECT_TRUE(b.entries[5].empty());
}

// ---------------------------------------------------------------- legacy section

TEST(CountiesBlock, LegacySection) {
    // The legacy section is 64 records of 98 bytes. Each record holds the code as LE32 at 0, the
    // mask as LE16 at 8, and a license flag at 96.
    Bytes section(6272, 0);
    auto record = [&](std::size_t i, std::uint32_t code, std::uint16_t mask, std::uint8_t license) {
        put_le32(section, i * 98, code);
        put_le16(section, i * 98 + 8, mask);
        section[i * 98 + 4] = 0x55;  // fields other than code and mask are not taken
        section[i * 98 + 96] = license;
    };
    record(0, 1003, 3, 0);
    record(4, 13009, 0xFFFF, 1);
    record(7, 999, 511, 0);
    record(9, 1001, 511, 1);  // only the first marked record is the county of license

    // Record 4, the first flagged one, swaps with entry 0. Invalid code 999 empties entry 7, and
    // flagged record 9 stays where it is, which leaves 3 entries in all.
    CountiesBlock b;
    std::vector<std::int32_t> codes;
    ASSERT_TRUE(b.load_legacy(section, codes));
    EXPECT_EQ(b.entries[0], entry(13009, 511));
    EXPECT_EQ(b.entries[4], entry(1003, 3));
    EXPECT_TRUE(b.entries[7].empty());
    EXPECT_EQ(b.entries[9], entry(1001, 511));
    // codes always gets one raw value per record, 64 in all, whatever their validity.
    ASSERT_EQ(codes.size(), 64u);
    EXPECT_EQ(codes[0], 1003);  // record order, before the county of license moves
    EXPECT_EQ(codes[4], 13009);
    EXPECT_EQ(codes[7], 999);   // raw, not validated
    EXPECT_EQ(b.count(), 3u);

    // A section one byte short is refused and leaves the block empty with all 64 codes zero. A
    // short unit image, in contrast, leaves the block unchanged.
    CountiesBlock s;
    s.entries[0] = entry(1003, 1);
    EXPECT_FALSE(s.load_legacy(ByteSpan(section).first(6271), codes));
    EXPECT_EQ(s.count(), 0u);
    EXPECT_EQ(codes, std::vector<std::int32_t>(64, 0));
}

// ---------------------------------------------------------------- editing helpers and texts

TEST(CountiesBlock, PutFindRemove) {
    // put_entry returns the index it used. The first call stores at 0 and reduces the mask to 511,
    // and an invalid code returns -1.
    CountiesBlock b;
    EXPECT_EQ(b.put_entry(entry(13009, 0xFFFF)), 0);
    EXPECT_EQ(b.entries[0].subdivisions, 511);  // validated on the way in
    EXPECT_EQ(b.put_entry(entry(1003, 1)), 1);
    EXPECT_EQ(b.put_entry(entry(13009, 2)), 0);  // same code: replaced in place
    EXPECT_EQ(b.entries[0].subdivisions, 2);
    EXPECT_EQ(b.put_entry(entry(999, 1)), -1);
    // Entries can be found by code or by a name resolved through the location table, where a bare
    // "Baldwin" means 1003.
    EXPECT_EQ(b.find_entry(1003u), 1);
    EXPECT_EQ(b.find_entry("Baldwin, GA"), 0);
    EXPECT_EQ(b.find_entry("Baldwin"), 1);
    b.remove_entry(13009);
    EXPECT_TRUE(b.entries[0].empty());
    EXPECT_EQ(b.put_entry(entry(96000, 0)), 0);  // first empty entry is reused
}

TEST(CountiesBlock, AddingLocations) {
    // Picking a county first adds its whole-state entry, once, with mask 511. The repeated 13009
    // is skipped, and the marine area 96000 goes in alone.
    CountiesBlock b;
    std::vector<std::uint32_t> picks = {13009, 13011, 96000, 13009};
    EXPECT_TRUE(b.add_locations(picks));
    ASSERT_EQ(b.count(), 4u);
    EXPECT_EQ(b.entries[0], entry(13000, 511));  // whole state first
    EXPECT_EQ(b.entries[1], entry(13009, 511));
    EXPECT_EQ(b.entries[2], entry(13011, 511));
    EXPECT_EQ(b.entries[3], entry(96000, 511));  // marine area: no extra entry

    // Texas has more locations than fit. add_locations returns false but still fills all 64
    // entries.
    CountiesBlock full;
    std::vector<std::uint32_t> many;
    for (const LocationRow& r : state_locations(48)) many.push_back(r.code);  // Texas: more than 64
    ASSERT_GT(many.size(), 64u);
    EXPECT_FALSE(full.add_locations(many));
    EXPECT_EQ(full.count(), 64u);
    EXPECT_STREQ(CountiesBlock::kTooManyCountiesMessage, "A maximum of 64 counties is supported.");
}

TEST(CountiesBlock, LocationsAndSubdivisionsTexts) {
    // validate runs after entries 0 and 1 are set, so only their masks are reduced, and 0xFFFF
    // becomes 511. Entry 2's mask of 0 stays raw.
    CountiesBlock b;
    b.entries[0] = entry(1003, 0x011);
    b.entries[1] = entry(13009, 0xFFFF);
    b.validate();
    b.entries[2] = entry(13011, 0);
    // An empty list, a list holding 0, and codes below 1000 all read as "All Locations".
    std::vector<std::uint32_t> none, all = {0}, users = {500, 999};
    std::vector<std::uint32_t> mixed = {1003, 0, 48001, 13009, 750};
    EXPECT_EQ(b.locations_text(none), "All Locations");
    EXPECT_EQ(b.locations_text(all), "All Locations");
    EXPECT_EQ(b.locations_text(users), "All Locations");
    // 0 and 750 are left out, 48001 appears as its number, and 1003 and 13009 appear by name alone
    // without their state.
    EXPECT_EQ(b.locations_text(mixed), "Baldwin, 48001, Baldwin");

    // 0x011 sets bits 0 and 4, which are subdivisions 1 and 5. A full mask reads as "All
    // subdivisions", while a zero mask or a code missing from the block gives an empty text.
    EXPECT_EQ(b.subdivisions_text(1003), "Northwest, Central");
    EXPECT_EQ(b.subdivisions_text(13009), "All subdivisions");
    EXPECT_EQ(b.subdivisions_text(13011), "");
    EXPECT_EQ(b.subdivisions_text(48001), "");
}

}  // namespace
}  // namespace ondrel
