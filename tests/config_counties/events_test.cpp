// The event code table, the EAS events block and the text and EAN block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "config/config_block.h"
#include "config/eas_events.h"
#include "config/event_table.h"
#include "config/text_ean.h"

namespace ondrel {
namespace {

// The table holds 62 codes in a fixed order. Lookup is exact and case-sensitive and needs all
// three letters; a miss gives -1 from event_code_index and nullptr from find_event_code.
// kFirstLocalAccessEvent is the row of LA1, and alert_type_name gives an empty string for 4, one
// past the highest alert type that validation keeps.
TEST(EventTable, LooksUpByCode) {
    ASSERT_EQ(event_codes().size(), 62u);
    EXPECT_EQ(event_code_index("EAN"), 0);
    EXPECT_EQ(event_code_index("RWT"), 3);
    EXPECT_EQ(event_code_index("LA9"), 61);
    EXPECT_EQ(event_code_index("rwt"), -1);  // letter case counts
    EXPECT_EQ(event_code_index("RW"), -1);
    EXPECT_EQ(find_event_code("XYZ"), nullptr);

    const EventCode* toe = find_event_code("TOE");
    ASSERT_NE(toe, nullptr);
    EXPECT_EQ(toe->name, "911 Telephone Outage Emergency");
    EXPECT_EQ(toe->class_bits, 0x2D);
    EXPECT_EQ(toe->alert_type, kAlertEmergency);
    EXPECT_EQ(toe->priority, 14);

    // The article depends on the name: "an" before the EAN name and "a" before the RWT name.
    EXPECT_EQ(event_name_with_article(*find_event_code("EAN")), "an Emergency Action Notification");
    EXPECT_EQ(event_name_with_article(*find_event_code("RWT")), "a Required Weekly Test");
    EXPECT_EQ(event_codes()[kFirstLocalAccessEvent].code, "LA1");
    EXPECT_EQ(alert_type_name(2), "Statement");
    EXPECT_EQ(alert_type_name(4), "");
}

// ---------------------------------------------------------------- EAS events block

TEST(EasEventsBlock, Defaults) {
    // A default block copies each of the 62 table rows into entries 0 to 61 and leaves entries 62
    // and 63 as empty EventEntry values. Enable flags start at 3 for the first four rows and at 2
    // from entry 4 on.
    EasEventsBlock b;
    EXPECT_EQ(b.entries[0].enable_flags, 3);
    EXPECT_EQ(b.entries[3].enable_flags, 3);
    EXPECT_EQ(b.entries[4].enable_flags, 2);
    EXPECT_EQ(b.entries[61].code, "LA9");
    for (std::size_t i = 0; i < 62; ++i) EXPECT_EQ(b.entries[i].timing, 1) << i;
    EXPECT_EQ(b.entries[62], EventEntry{});
    EXPECT_EQ(b.entries[63], EventEntry{});
}

// Entry 60 is given a custom code so that a custom entry is checked next to a table entry. Both
// forms are 1536 bytes, 64 entries of 24 bytes each, and the two forms differ only in where the
// three code letters go.
TEST(EasEventsBlock, FileFormAndUnitImageAreByteExact) {
    EasEventsBlock b;
    b.entries[60].code = "XYZ";
    b.entries[60].custom = 1;
    b.entries[60].options = 9;
    b.validate();
    Bytes f = b.encode_file();
    ASSERT_EQ(f.size(), 1536u);
    // In the file form each entry starts with the code length 3 and then the letters. The unit
    // image below puts the letters first with a zero after them, and the other shown bytes match
    // the file form byte for byte.
    const std::uint8_t rmt_file[24] = {3, 'R', 'M', 'T', 3, 0x0F, 1, 2, 0, 0, 0, 12, 0};
    // The options value 9 lands in the tenth byte and the custom flag in the thirteenth.
    const std::uint8_t xyz_file[24] = {3, 'X', 'Y', 'Z', 2, 0x2D, 1, 1, 0, 9, 0, 14, 1};
    EXPECT_TRUE(std::equal(std::begin(rmt_file), std::end(rmt_file), f.begin() + 2 * 24));
    EXPECT_TRUE(std::equal(std::begin(xyz_file), std::end(xyz_file), f.begin() + 60 * 24));
    // Entries 62 and 63 encode as zeros.
    EXPECT_TRUE(std::all_of(f.begin() + 62 * 24, f.end(), [](std::uint8_t x) { return x == 0; }));

    Bytes img = b.to_unit_image();
    ASSERT_EQ(img.size(), 1536u);
    const std::uint8_t rmt_unit[24] = {'R', 'M', 'T', 0, 3, 0x0F, 1, 2, 0, 0, 0, 12, 0};
    const std::uint8_t xyz_unit[24] = {'X', 'Y', 'Z', 0, 2, 0x2D, 1, 1, 0, 9, 0, 14, 1};
    EXPECT_TRUE(std::equal(std::begin(rmt_unit), std::end(rmt_unit), img.begin() + 2 * 24));
    EXPECT_TRUE(std::equal(std::begin(xyz_unit), std::end(xyz_unit), img.begin() + 60 * 24));

    EasEventsBlock from_file, from_unit;
    // decode_file takes a format version: version 1 is read, and the same bytes under version 2
    // are refused.
    ASSERT_TRUE(from_file.decode_file(f, 1));
    ASSERT_TRUE(from_unit.from_unit_image(img));
    EXPECT_EQ(from_file, b);
    EXPECT_EQ(from_unit, b);
    EXPECT_FALSE(from_file.decode_file(f, 2));
}

// Each case edits one entry and checks what a read of the stored form leaves. Out-of-range fields
// fall back to the table row or are masked, class bits always come from the table, and a custom
// code survives only at entries 60 or 61, with exactly three letters and the custom flag set.
TEST(EasEventsBlock, Validation) {
    struct Case {
        const char* what;
        int index;
        void (*edit)(EventEntry&);
        void (*check)(const EventEntry&);
    } cases[] = {
        {"timing is stored as 1", 2, [](EventEntry& e) { e.timing = 7; },
         [](const EventEntry& e) { EXPECT_EQ(e.timing, 1); }},
        {"custom code kept in entry 60", 60, [](EventEntry& e) { e.code = "XYZ", e.custom = 1; },
         [](const EventEntry& e) { EXPECT_EQ(e.code, "XYZ"); EXPECT_EQ(e.custom, 1); }},
        {"custom code refused below 60", 12, [](EventEntry& e) { e.code = "XYZ", e.custom = 1; },
         [](const EventEntry& e) { EXPECT_EQ(e.code, "CFW"); EXPECT_EQ(e.custom, 0); }},
        {"two-letter custom code dropped", 61, [](EventEntry& e) { e.code = "XY", e.custom = 1; },
         [](const EventEntry& e) { EXPECT_EQ(e.code, "LA9"); EXPECT_EQ(e.custom, 0); }},
        {"code without custom flag restored", 61, [](EventEntry& e) { e.code = "XYZ", e.custom = 0; },
         [](const EventEntry& e) { EXPECT_EQ(e.code, "LA9"); }},
        {"enable bit 0 gains bit 1", 5, [](EventEntry& e) { e.enable_flags = 1; },
         [](const EventEntry& e) { EXPECT_EQ(e.enable_flags, 3); }},
        {"enable high bits dropped", 5, [](EventEntry& e) { e.enable_flags = 0xFC; },
         [](const EventEntry& e) { EXPECT_EQ(e.enable_flags, 0); }},
        {"class bits from the table", 5, [](EventEntry& e) { e.class_bits = 0xFF; },
         [](const EventEntry& e) { EXPECT_EQ(e.class_bits, 0x0D); }},
        {"alert type above 3", 6, [](EventEntry& e) { e.alert_type = 9; },
         [](const EventEntry& e) { EXPECT_EQ(e.alert_type, kAlertWarning); }},
        {"alert type kept", 6, [](EventEntry& e) { e.alert_type = 0; },
         [](const EventEntry& e) { EXPECT_EQ(e.alert_type, kAlertWatch); }},
        {"priority above 15", 2, [](EventEntry& e) { e.priority = 16; },
         [](const EventEntry& e) { EXPECT_EQ(e.priority, 12); }},
        {"priority kept", 2, [](EventEntry& e) { e.priority = 15; },
         [](const EventEntry& e) { EXPECT_EQ(e.priority, 15); }},
        {"options low bits", 2, [](EventEntry& e) { e.options = 0xF9; },
         [](const EventEntry& e) { EXPECT_EQ(e.options, 9); }},
        {"reserved byte cleared", 10, [](EventEntry& e) { e.reserved8 = 1; },
         [](const EventEntry& e) { EXPECT_EQ(e.reserved8, 0); }},
        {"unused entry cleared", 62, [](EventEntry& e) { e.code = "ABC", e.priority = 3; },
         [](const EventEntry& e) { EXPECT_EQ(e, EventEntry{}); }},
    };
    // Each case starts from a fresh default block, so an edit never carries into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EasEventsBlock b;
        c.edit(b.entries[static_cast<std::size_t>(c.index)]);
        // Through the file form, as a stored block is read.
        EasEventsBlock back;
        // The check reads the decoded copy, so it sees the entry as validated while the file form
        // was read.
        ASSERT_TRUE(back.decode_file(b.encode_file(), 1));
        c.check(back.entries[static_cast<std::size_t>(c.index)]);
    }
}

// 1488 bytes, the 62 used entries of 24 bytes each, is the shortest file form accepted. Whatever
// fills entries 62 and 63 is ignored and those entries come back empty, while 1487 bytes is
// refused.
TEST(EasEventsBlock, ShortestBlockAccepted) {
    Bytes f = EasEventsBlock().encode_file();
    std::fill(f.begin() + 62 * 24, f.end(), 0xEE);  // garbage in the unused entries
    EasEventsBlock b;
    ASSERT_TRUE(b.decode_file(ByteSpan(f).first(1488), 1));
    EXPECT_EQ(b, EasEventsBlock());
    ASSERT_TRUE(b.decode_file(f, 1));
    EXPECT_EQ(b.entries[62], EventEntry{});
    EXPECT_FALSE(b.decode_file(ByteSpan(f).first(1487), 1));
}

// A table code such as LA8 finds its own row even when that entry now holds a custom code; a
// custom code is found only where it is stored. event_name takes a code or, with an empty code, an
// index. A custom entry is named by its code and a table row by the table's name, while an unknown
// code or index 62 gives an empty string.
TEST(EasEventsBlock, EventIndexAndName) {
    EasEventsBlock b;
    b.entries[60].code = "XYZ";
    b.entries[60].custom = 1;
    EXPECT_EQ(b.event_index("EAN"), 0);
    EXPECT_EQ(b.event_index("LA8"), 60);  // the table row wins
    EXPECT_EQ(b.event_index("XYZ"), 60);
    EXPECT_EQ(b.event_index("ZZZ"), -1);
    EXPECT_EQ(b.event_index("XY"), -1);
    EXPECT_EQ(b.event_name("XYZ"), "XYZ");
    EXPECT_EQ(b.event_name("RWT"), "Required Weekly Test");
    EXPECT_EQ(b.event_name("", 3), "Required Weekly Test");
    EXPECT_EQ(b.event_name("", 60), "XYZ");
    EXPECT_EQ(b.event_name("", 61), "Local Access Event 9");
    EXPECT_EQ(b.event_name("QQQ"), "");
    EXPECT_EQ(b.event_name("", 62), "");
}

// A unit image one byte short of 1536 is refused and the block keeps its earlier contents,
// including entry 5's cleared flags.
TEST(EasEventsBlock, UnitImageRefusedWhenShort) {
    EasEventsBlock b;
    b.entries[5].enable_flags = 0;
    Bytes img = EasEventsBlock().to_unit_image();
    EXPECT_FALSE(b.from_unit_image(ByteSpan(img).first(1535)));
    EXPECT_EQ(b.entries[5].enable_flags, 0);
}

// An 84-byte unit record fills one entry. The code letters are at 0, the enable byte is at 46 and
// the priority is at 55. Here enable 0x05 becomes flags 3, priority 9 is kept, options fall from 9
// to 0, timing is 1 and the alert type is the table's.
TEST(EasEventsBlock, PerEventRecordFromUnit) {
    Bytes rec(84, 0);
    rec[0] = 'T', rec[1] = 'O', rec[2] = 'R';
    rec[46] = 0x05;  // bit 0 with a forwarding bit: enabled
    put_be16(rec, 50, 0x0107);
    rec[55] = 9;
    EasEventsBlock b;
    b.entries[45].options = 9;
    ASSERT_TRUE(b.from_unit_event_record(45, rec));
    const EventEntry& e = b.entries[45];
    EXPECT_EQ(e.code, "TOR");
    EXPECT_EQ(e.enable_flags, 3);
    EXPECT_EQ(e.priority, 9);
    EXPECT_EQ(e.options, 0);
    EXPECT_EQ(e.timing, 1);
    EXPECT_EQ(e.alert_type, kAlertWarning);

    // A low priority such as 2 is replaced by the table's 14, just as values above 15 are.
    rec[55] = 2;  // too low: the table's priority
    rec[46] = 0x04;  // a forwarding bit without bit 0 is not kept
    ASSERT_TRUE(b.from_unit_event_record(45, rec));
    EXPECT_EQ(b.entries[45].priority, 14);
    EXPECT_EQ(b.entries[45].enable_flags, 0);

    EasEventsBlock untouched;
    // A record whose code is not the entry's own, or one shorter than 84 bytes, is refused and
    // leaves the block equal to a default one.
    EXPECT_FALSE(untouched.from_unit_event_record(44, rec));  // "TOR" is not entry 44's code
    EXPECT_FALSE(untouched.from_unit_event_record(45, ByteSpan(rec).first(83)));
    EXPECT_EQ(untouched, EasEventsBlock());
}

// The legacy section is 62 records of 98 bytes, 6076 in all. Each record holds its code text at
// the start, the enable byte at 48 and the priority at 57. After loading, timing is 1, the alert
// type is the table's and options are 0, whatever bytes 8 and 52 hold.
TEST(EasEventsBlock, LegacySection) {
    Bytes section(6076, 0);
    for (std::size_t i = 0; i < 62; ++i) section[i * 98] = 3;  // text[3] codes, contents ignored
    section[2 * 98 + 48] = 0x05;
    section[2 * 98 + 52] = 30;
    section[2 * 98 + 57] = 7;
    section[2 * 98 + 8] = 0x77;  // not a legacy field
    section[7 * 98 + 48] = 0x00;
    section[7 * 98 + 57] = 40;   // above 15: the table's
    EasEventsBlock b;
    ASSERT_TRUE(b.load_legacy(section));
    EXPECT_EQ(b.entries[2].code, "RMT");
    EXPECT_EQ(b.entries[2].enable_flags, 3);
    EXPECT_EQ(b.entries[2].priority, 7);
    EXPECT_EQ(b.entries[2].timing, 1);
    EXPECT_EQ(b.entries[2].alert_type, kAlertStatement);
    EXPECT_EQ(b.entries[2].options, 0);
    EXPECT_EQ(b.entries[7].enable_flags, 0);
    EXPECT_EQ(b.entries[7].priority, 14);
    EXPECT_EQ(b.entries[62], EventEntry{});

    // A section one byte short is refused and the block keeps its earlier contents.
    EasEventsBlock s;
    s.entries[9].enable_flags = 0;
    EXPECT_FALSE(s.load_legacy(ByteSpan(section).first(6075)));
    EXPECT_EQ(s, EasEventsBlock());
}

// ---------------------------------------------------------------- text and EAN block

TEST(TextEanBlock, FileFormAndUnitImageAreByteExact) {
    TextEanBlock b;
    b.ean_text = "HELLO";
    b.eat_text = std::string(255, 'Z');
    // The file form is 516 bytes. Two two-byte lengths, low byte first, sit at 0 and 2. Then each
    // text follows as a length byte plus a 255-byte area: EAN at 4 and EAT at 260.
    Bytes f = b.encode_file();
    Bytes want(516, 0);
    want[0] = 5;
    want[2] = 255;
    want[4] = 5;
    std::copy_n("HELLO", 5, want.begin() + 5);
    want[260] = 255;
    std::fill(want.begin() + 261, want.end(), 'Z');
    EXPECT_EQ(f, want);

    // The unit image stores the lengths high byte first and each text without a length byte in a
    // 256-byte area at 4 and 260. A 255-character text therefore still ends with a zero at byte
    // 515.
    Bytes img = b.to_unit_image();
    Bytes want_img(516, 0);
    want_img[1] = 5;
    want_img[3] = 255;
    std::copy_n("HELLO", 5, want_img.begin() + 4);
    std::fill(want_img.begin() + 260, want_img.begin() + 515, 'Z');
    EXPECT_EQ(img, want_img);

    TextEanBlock from_file, from_unit;
    ASSERT_TRUE(from_file.decode_file(f, 1));
    ASSERT_TRUE(from_unit.from_unit_image(img));
    EXPECT_EQ(from_file, b);
    EXPECT_EQ(from_unit, b);
}

// validate turns a tab and a byte outside ASCII into spaces and cuts each text to 255 characters.
TEST(TextEanBlock, ValidationAndUnitImageEdges) {
    TextEanBlock b;
    b.ean_text = "A\tB\xE9" "C";
    b.eat_text = std::string(300, 'x');
    b.validate();
    EXPECT_EQ(b.ean_text, "A B C");
    EXPECT_EQ(b.eat_text.size(), 255u);

    Bytes img(516, 'Q');  // no zero anywhere: each area is read whole and cut to 255
    TextEanBlock u;
    ASSERT_TRUE(u.from_unit_image(img));
    EXPECT_EQ(u.ean_text, std::string(255, 'Q'));
    EXPECT_EQ(u.eat_text, std::string(255, 'Q'));

    TextEanBlock kept;
    kept.ean_text = "keep";
    // A unit image one byte short is refused and the earlier text stays.
    EXPECT_FALSE(kept.from_unit_image(ByteSpan(img).first(515)));
    EXPECT_EQ(kept.ean_text, "keep");
}

// ---------------------------------------------------------------- stored in a configuration file

TEST(EventBlocks, SavedBlocksReadBackIdentical) {
    // The file name carries the process id, which keeps runs in separate processes apart. The two
    // blocks are saved into a new file, then the file is reopened and the blocks are loaded in the
    // saved order. The edits are all ones that validation keeps: a custom code in entry 61,
    // cleared enable flags and priority 3.
    std::string path =
        (std::filesystem::temp_directory_path() / ("events-roundtrip-" + std::to_string(::getpid()) + ".cfg")).string();
    EasEventsBlock events;
    events.entries[61].code = "ABC";
    events.entries[61].custom = 1;
    events.entries[10].enable_flags = 0;
    events.entries[20].priority = 3;
    TextEanBlock texts;
    texts.ean_text = "Stay tuned.";
    texts.eat_text = "All clear.";
    {
        ConfigFileHandle h;
        ASSERT_TRUE(create_config_file(path, h));
        EXPECT_TRUE(save_block(events, h, path, false));
        EXPECT_TRUE(save_block(texts, h, path, false));
        close_config_file(h);
    }
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    EasEventsBlock events_back;
    TextEanBlock texts_back;
    load_block(events_back, h);
    load_block(texts_back, h);
    close_config_file(h);
    std::filesystem::remove(path);
    EXPECT_EQ(events_back, events);
    EXPECT_EQ(texts_back, texts);
}

}  // namespace
}  // namespace ondrel
