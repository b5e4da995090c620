/*
 * Unit tests for the audio, character generator and SNMP configuration blocks. For each block they
 * pin the default file encoding byte by byte and check how validate corrects out-of-range fields.
 * They also convert blocks to and from the unit's image form, read legacy or short status
 * sections, and round-trip a block through a temporary configuration file. Expected buffers are
 * written as a total size plus offset and byte lists, with every other byte zero.
 */
#include <functional>

#include <gtest/gtest.h>

#include "block_file.h"
#include "config/audio.h"
#include "config/chargen.h"
#include "config/ip_text.h"
#include "config/snmp.h"

namespace ondrel {
namespace {

using unit_test::bytes_with;
using unit_test::text_bytes;

// One validation case: set alters a default block, holds tests it after validate, and what names
// the case in a failure.
template <class Block>
struct FieldCase {
    const char* what;
    std::function<void(Block&)> set;
    std::function<bool(const Block&)> holds;
};

// Every case starts from a default-constructed block, so one case's change never leaks into
// another.
template <class Block>
void run_cases(const std::vector<FieldCase<Block>>& cases) {
    for (const auto& c : cases) {
        Block b;
        c.set(b);
        b.validate();
        EXPECT_TRUE(c.holds(b)) << c.what;
    }
}

// ---- Audio ----

TEST(Audio, DefaultFileFormIsByteExact) {
    // The 64-byte default has eleven level and source bytes at the start, then four 8-byte radio
    // entries at 32, 40, 48 and 56, each holding 4 in its byte 3.
    Bytes expected = bytes_with(64, {{0, {15, 15, 9, 9, 28, 28, 48, 48, 13, 9, 24}},
                                     {35, {4}}, {43, {4}}, {51, {4}}, {59, {4}}});
    EXPECT_EQ(AudioBlock().encode_file(), expected);
}

TEST(Audio, ValidationCorrectsEachField) {
    // The pairs pin the edges. Level 10 keeps 48 but 49 falls to 24, an FM station keeps 205 but
    // 206 becomes 0, and a NOAA index keeps 6 but 7 becomes 0.
    run_cases<AudioBlock>({
        {"speaker source 6 becomes DSP", [](auto& a) { a.speaker_source = 6; }, [](auto& a) { return a.speaker_source == 15; }},
        {"speaker source 8 becomes DSP", [](auto& a) { a.speaker_source = 8; }, [](auto& a) { return a.speaker_source == 15; }},
        {"speaker telephone kept", [](auto& a) { a.speaker_source = 7; }, [](auto& a) { return a.speaker_source == 7; }},
        {"balanced microphone kept", [](auto& a) { a.balanced_source = 6; }, [](auto& a) { return a.balanced_source == 6; }},
        {"balanced source 8 becomes DSP", [](auto& a) { a.balanced_source = 8; }, [](auto& a) { return a.balanced_source == 15; }},
        {"speaker volume 0xA0 becomes 9", [](auto& a) { a.speaker_volume = 0xA0; }, [](auto& a) { return a.speaker_volume == 9; }},
        {"balanced volume 0x9F keeps 31", [](auto& a) { a.balanced_volume = 0x9F; }, [](auto& a) { return a.balanced_volume == 31; }},
        {"tone level keeps low 7 bits", [](auto& a) { a.tone_960 = 0xFF; }, [](auto& a) { return a.tone_960 == 127; }},
        {"FSK level keeps low 7 bits", [](auto& a) { a.fsk_mark = 0x85; }, [](auto& a) { return a.fsk_mark == 5; }},
        {"level 8 above 31", [](auto& a) { a.level8 = 32; }, [](auto& a) { return a.level8 == 13; }},
        {"telephone volume above 31", [](auto& a) { a.telephone_volume = 40; }, [](auto& a) { return a.telephone_volume == 9; }},
        {"level 10 above 48", [](auto& a) { a.level10 = 49; }, [](auto& a) { return a.level10 == 24; }},
        {"level 10 of 48 kept", [](auto& a) { a.level10 = 48; }, [](auto& a) { return a.level10 == 48; }},
        {"radio mode 3", [](auto& a) { a.radios[0].mode = 3; }, [](auto& a) { return a.radios[0].mode == 0; }},
        {"radio band 3", [](auto& a) { a.radios[1].band = 3; }, [](auto& a) { return a.radios[1].band == 0; }},
        {"FM station 206", [](auto& a) { a.radios[2] = {2, RadioEntry::kFm, 206, {}}; }, [](auto& a) { return a.radios[2].station == 0; }},
        {"FM station 205 kept", [](auto& a) { a.radios[2] = {2, RadioEntry::kFm, 205, {}}; }, [](auto& a) { return a.radios[2].station == 205; }},
        {"NOAA 162.550 kept", [](auto& a) { a.radios[3] = {2, RadioEntry::kNoaa, 6, {}}; }, [](auto& a) { return a.radios[3].station == 6; }},
        {"NOAA index 7", [](auto& a) { a.radios[3] = {2, RadioEntry::kNoaa, 7, {}}; }, [](auto& a) { return a.radios[3].station == 0; }},
        {"AM station 121", [](auto& a) { a.radios[0] = {2, RadioEntry::kAm, 121, {}}; }, [](auto& a) { return a.radios[0].station == 0; }},
    });
}

TEST(Audio, UnitImageMarksTheParts) {
    AudioBlock a;
    a.speaker_volume = 0xA0;
    a.radios[1] = {2, RadioEntry::kFm, 100, {1, 2, 3, 4}};
    // With neither flag, the image is the validated block's file form, so 0xA0 in speaker_volume
    // shows as 9 at byte 2.
    Bytes image = a.to_unit_image(false, false);
    AudioBlock validated = a;
    validated.validate();
    EXPECT_EQ(image, validated.encode_file());
    EXPECT_EQ(image[2], 9);

    // The first flag puts 255 in byte 0 and the second puts 255 in byte 32, each leaving the other
    // half as encoded. Asking for both gives an empty image.
    EXPECT_EQ(a.to_unit_image(true, false)[0], 255);
    EXPECT_EQ(a.to_unit_image(true, false)[32], 0);
    EXPECT_EQ(a.to_unit_image(false, true)[32], 255);
    EXPECT_EQ(a.to_unit_image(false, true)[0], 15);
    EXPECT_TRUE(a.to_unit_image(true, true).empty());

    // from_unit_image puts 4 back into each radio's byte 3 and refuses an image shorter than 64
    // bytes.
    image[35] = 9;  // the fixed byte of radio 1 comes back as 4
    AudioBlock back;
    ASSERT_TRUE(back.from_unit_image(image));
    EXPECT_EQ(back, validated);
    EXPECT_FALSE(back.from_unit_image(ByteSpan(image).first(63)));
}

TEST(Audio, ShortStatusAndLegacySections) {
    // The 18-byte status gives file bytes 0 to 7 from its first eight bytes and file bytes 8 and 9
    // from its last two, 20 and 10. Its bytes 8 to 15 do not reach the file form.
    Bytes status = bytes_with(18, {{0, {7, 3, 20, 21, 30, 31, 40, 41, 1, 2, 3, 4, 5, 6, 7, 8, 20, 10}}});
    Bytes expansion = bytes_with(16, {{0, {2, 1, 100, 9}}, {4, {1, 0, 5, 0}}, {8, {2, 2, 6, 0}}, {12, {2, 2, 9, 0}}});
    AudioBlock a;
    a.text = "kept?";
    ASSERT_TRUE(a.load_legacy(status, expansion));
    // File byte 10 keeps its default 24. Each 4-byte expansion entry fills the first three bytes
    // of a radio entry, with 4 as byte 3, and the fourth radio's station 9 is stored as 0.
    Bytes expected = bytes_with(64, {{0, {7, 3, 20, 21, 30, 31, 40, 41, 20, 10, 24}},
                                     {32, {2, 1, 100, 4}}, {40, {1, 0, 5, 4}}, {48, {2, 2, 6, 4}}, {56, {2, 2, 0, 4}}});
    EXPECT_EQ(a.encode_file(), expected);

    AudioBlock s;
    // Unlike load_legacy, the short status read leaves level 8 and telephone volume at 13 and 9,
    // while speaker source 7 comes from status byte 0.
    ASSERT_TRUE(s.from_short_status(status, expansion));
    EXPECT_EQ(s.level8, 13);
    EXPECT_EQ(s.telephone_volume, 9);
    EXPECT_EQ(s.speaker_source, 7);

    // A status one byte short fails load_legacy and leaves the whole block, text included, at
    // defaults. A 15-byte expansion section fails the short status read.
    EXPECT_FALSE(a.load_legacy(ByteSpan(status).first(17), expansion));
    EXPECT_EQ(a, AudioBlock());
    EXPECT_FALSE(s.from_short_status(status, ByteSpan(expansion).first(15)));
}

TEST(Audio, SavedBlockReadsBackIdentical) {
    unit_test::TempConfigFile file;
    AudioBlock a;
    a.text = "Studio feed";
    a.radios[2] = {2, RadioEntry::kNoaa, 3, {9, 8, 7, 6}};
    AudioBlock back;
    unit_test::save_and_load(a, back, file);
    EXPECT_EQ(back, a);
}

// ---- Character generator and network ----

TEST(CharGen, DefaultFileFormIsByteExact) {
    // The 176-byte default: the eight bytes at 64 equal the default kestrel image further down,
    // and the block holds telephone idle 120, modem idle 5 and one ring at 90 to 92.
    Bytes expected = bytes_with(176, {{4, {2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 2, 3, 1, 0}},
                                      {64, {1, 0, 3, 2, 1, 1, 1, 2}},
                                      {88, {0, 0, 120, 5, 1}},
                                      {114, {5, 5}}});
    EXPECT_EQ(CharGenBlock().encode_file(), expected);
}

TEST(CharGen, ValidationCorrectsEachField) {
    // Crawl lines run 1 to 11, with 0 and 12 becoming 2. A telephone idle in range snaps down to a
    // multiple of five, 127 to 125, while 25 and 241 fall back to 120.
    run_cases<CharGenBlock>({
        {"setting byte above 3 gets its default", [](auto& c) { c.settings[10] = 4; }, [](auto& c) { return c.settings[10] == 2; }},
        {"setting byte 3 kept", [](auto& c) { c.settings[3] = 3; }, [](auto& c) { return c.settings[3] == 3; }},
        {"bytes 21 and 22 cleared", [](auto& c) { c.set_legacy_flag(true); },
         [](auto& c) { return c.setting21 == 0 && c.setting22 == 0; }},
        {"flag 2", [](auto& c) { c.flag23 = 2; }, [](auto& c) { return c.flag23 == 0; }},
        {"character generator flags", [](auto& c) { c.cg_flags = 0xFF; }, [](auto& c) { return c.cg_flags == 3; }},
        {"display mode 3", [](auto& c) { c.display_mode = 3; }, [](auto& c) { return c.display_mode == 0; }},
        {"colour 5", [](auto& c) { c.colour = 5; }, [](auto& c) { return c.colour == 3; }},
        {"crawl line 12", [](auto& c) { c.crawl_line = 12; }, [](auto& c) { return c.crawl_line == 2; }},
        {"crawl line 0", [](auto& c) { c.crawl_line = 0; }, [](auto& c) { return c.crawl_line == 2; }},
        {"crawl line 11 kept", [](auto& c) { c.crawl_line = 11; }, [](auto& c) { return c.crawl_line == 11; }},
        {"repeat 10", [](auto& c) { c.crawl_repeat = 10; }, [](auto& c) { return c.crawl_repeat == 1; }},
        {"setting 71 of 0", [](auto& c) { c.setting71 = 0; }, [](auto& c) { return c.setting71 == 2; }},
        {"telephone idle 127 rounds down", [](auto& c) { c.telephone_idle = 127; }, [](auto& c) { return c.telephone_idle == 125; }},
        {"telephone idle 25", [](auto& c) { c.telephone_idle = 25; }, [](auto& c) { return c.telephone_idle == 120; }},
        {"telephone idle 241", [](auto& c) { c.telephone_idle = 241; }, [](auto& c) { return c.telephone_idle == 120; }},
        {"telephone idle 240 kept", [](auto& c) { c.telephone_idle = 240; }, [](auto& c) { return c.telephone_idle == 240; }},
        {"modem idle 31", [](auto& c) { c.modem_idle = 31; }, [](auto& c) { return c.modem_idle == 5; }},
        {"rings 0", [](auto& c) { c.rings = 0; }, [](auto& c) { return c.rings == 1; }},
        {"protocol 9", [](auto& c) { c.protocol = 9; }, [](auto& c) { return c.protocol == 0; }},
        {"protocol 8 kept", [](auto& c) { c.protocol = 8; }, [](auto& c) { return c.protocol == 8; }},
        {"setting 115 of 1", [](auto& c) { c.setting115 = 1; }, [](auto& c) { return c.setting115 == 5; }},
        {"protocol 5 loses its texts", [](auto& c) { c.protocol = 5, c.protocol_text1 = "a", c.protocol_text2 = "b"; },
         [](auto& c) { return c.protocol_text1.empty() && c.protocol_text2.empty(); }},
        {"protocol 6 keeps its texts", [](auto& c) { c.protocol = 6, c.protocol_text1 = "a", c.protocol_text2 = "b"; },
         [](auto& c) { return c.protocol_text1 == "a" && c.protocol_text2 == "b"; }},
    });
}

TEST(CharGen, PartImages) {
    CharGenBlock c;
    c.protocol = CharGenBlock::kNewsFeed;
    c.setting115 = 3;
    c.protocol_text1 = "HEADLINES";
    c.protocol_text2 = "http://feed";
    c.dtmf_enabled = 1;
    c.crawl_line = 12;
    // In the serial image, byte 1 carries the protocol (7 for the news feed, 5 for the generic one
    // below) and the two protocol texts start at 4 and 28.
    Bytes serial = c.to_unit_image(CharGenBlock::Part::serial);
    EXPECT_EQ(serial, bytes_with(64, {{0, {0, 7, 5, 3}}, {4, text_bytes("HEADLINES")}, {28, text_bytes("http://feed")}}));
    EXPECT_EQ(c.to_unit_image(CharGenBlock::Part::telephone), bytes_with(24, {{0, {1, 0, 120, 5, 1}}}));
    // This equals the default kestrel bytes, so the crawl line of 12 is written as its corrected
    // value 2 rather than as stored.
    EXPECT_EQ(c.to_unit_image(CharGenBlock::Part::kestrel), bytes_with(24, {{0, {1, 0, 3, 2, 1, 1, 1, 2}}}));
    EXPECT_EQ(c.to_unit_image(CharGenBlock::Part::general).size(), 64u);

    c.protocol = CharGenBlock::kGenericCg;
    // With the generic protocol, the serial image carries neither text, matching validation's
    // clearing for protocol 5.
    EXPECT_EQ(c.to_unit_image(CharGenBlock::Part::serial), bytes_with(64, {{0, {0, 5, 5, 3}}}));

    c.protocol = CharGenBlock::kNewsFeed;
    c.validate();
    c.settings[2] = 0;
    CharGenBlock back;
    for (auto p : {CharGenBlock::Part::general, CharGenBlock::Part::kestrel, CharGenBlock::Part::telephone,
                   CharGenBlock::Part::serial}) {
        // Each part refuses an image one byte short. After all four parts are read, the block
        // equals the source, so together they reproduce it, including the change made after
        // validate.
        Bytes image = c.to_unit_image(p);
        EXPECT_FALSE(back.from_unit_image(p, ByteSpan(image).first(image.size() - 1)));
        ASSERT_TRUE(back.from_unit_image(p, image));
    }
    EXPECT_EQ(back, c);
}

TEST(CharGen, KestrelStatusAndLegacySections) {
    Bytes status = {0x05, 1, 4, 11, 0x83};
    CharGenBlock c;
    ASSERT_TRUE(c.kestrel_from_short_status(status));
    EXPECT_EQ(c.cg_flags, 1);
    EXPECT_EQ(c.display_mode, 1);
    EXPECT_EQ(c.colour, 4);
    EXPECT_EQ(c.crawl_line, 11);
    EXPECT_EQ(c.crawl_repeat, 3);
    EXPECT_FALSE(c.kestrel_from_short_status(ByteSpan(status).first(4)));

    // From the 10-byte network section come DTMF and modem on, telephone idle 60, modem idle 10
    // and rings 3 from byte 5. load_legacy returns the little-endian word in bytes 8 and 9,
    // 0x1234.
    Bytes net = {0x01, 0x01, 60, 10, 0, 3, 0, 0, 0x34, 0x12};
    CharGenBlock legacy;
    EXPECT_EQ(legacy.load_legacy(status, net), 0x1234);
    EXPECT_EQ(legacy.crawl_repeat, 3);
    EXPECT_EQ(legacy.dtmf_enabled, 1);
    EXPECT_EQ(legacy.modem_enabled, 1);
    EXPECT_EQ(legacy.telephone_idle, 60);
    EXPECT_EQ(legacy.modem_idle, 10);
    EXPECT_EQ(legacy.rings, 3);

    // A missing section leaves its part at the defaults.
    EXPECT_EQ(legacy.load_legacy({}, ByteSpan(net).first(9)), 0);
    // An empty status and a 9-byte network section return 0 and reset every field, so the values
    // read just before are not kept.
    EXPECT_EQ(legacy, CharGenBlock());
}

TEST(CharGen, SavedBlockReadsBackIdentical) {
    unit_test::TempConfigFile file;
    CharGenBlock c;
    c.settings = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    c.flag23 = 1;
    c.protocol = CharGenBlock::kLogText;
    c.protocol_text1 = "LOG";
    c.protocol_text2 = std::string(35, 'z');
    c.telephone_idle = 45;
    CharGenBlock back;
    unit_test::save_and_load(c, back, file);
    EXPECT_EQ(back, c);
}

TEST(CharGenDisplay, ValidationAndImage) {
    // The default display record's 256-byte image holds only 12 at byte 2 and 30 at byte 4.
    EXPECT_EQ(CharGenDisplaySettings().to_unit_image(), bytes_with(256, {{2, {12}}, {4, {30}}}));

    CharGenDisplaySettings d;
    d.mode = 1;
    d.line = 0;
    d.style = 3;
    d.period = 241;
    d.text = "ALERT IN EFFECT";
    // The text length 15 goes at byte 12 and the text from byte 13. Bytes 2 and 4 still hold 12
    // and 30 although style and period were set to 3 and 241.
    EXPECT_EQ(d.to_unit_image(), bytes_with(256, {{0, {1, 0, 12, 0, 30}}, {12, {15}}, {13, text_bytes("ALERT IN EFFECT")}}));

    d.mode = 2;
    d.line = 11;
    d.period = 240;
    d.validate();
    EXPECT_TRUE(d.text.empty());
    EXPECT_EQ(d.line, 11);
    EXPECT_EQ(d.period, 240);

    d.mode = 3;  // becomes 0, which is the default record
    d.validate();
    EXPECT_EQ(d, CharGenDisplaySettings());
}

// ---- SNMP ----

std::uint32_t ip(const char* text) { return *ip_from_text(text); }

TEST(Snmp, DefaultFileFormIsByteExact) {
    // The 112-byte default is a 16-byte head, then eight 12-byte server entries. Each entry holds
    // 0x27 at byte 1 and 162 at byte 8, the little-endian low bytes of kinds 0x2700 and port 162.
    Bytes expected(112, 0);
    for (std::size_t i = 0; i < 8; ++i) {
        expected[16 + 12 * i + 1] = 0x27;
        expected[16 + 12 * i + 8] = 162;
    }
    EXPECT_EQ(SnmpBlock().encode_file(), expected);
}

TEST(Snmp, ValidationCorrectsEachField) {
    // Options keep only the 0xF3 bits and kinds the 0x7F00 bits. A port of 0 or the all-ones
    // address empties an entry. server_count is recounted from the non-empty entries wherever they
    // sit, so one entry in slot 3 gives 1 despite a stored 7.
    run_cases<SnmpBlock>({
        {"options masked", [](auto& s) { s.options = 0xFF; }, [](auto& s) { return s.options == 0xF3; }},
        {"kinds masked", [](auto& s) { s.servers[0] = {0xFFFF, ip("10.0.0.1"), 162}; },
         [](auto& s) { return s.servers[0].kinds == 0x7F00 && s.server_count == 1; }},
        {"port 0 resets the entry", [](auto& s) { s.servers[1] = {0x4200, ip("10.0.0.2"), 0}; },
         [](auto& s) { return s.servers[1] == SnmpServer{} && s.server_count == 0; }},
        {"broadcast address resets the entry", [](auto& s) { s.servers[2] = {0x4200, 0xFFFFFFFF, 1162}; },
         [](auto& s) { return s.servers[2] == SnmpServer{} && s.server_count == 0; }},
        {"count recomputed over gaps", [](auto& s) { s.servers[3] = {0x1000, ip("10.0.0.3"), 1162}, s.server_count = 7; },
         [](auto& s) { return s.server_count == 1; }},
    });
}

TEST(Snmp, PutFindAndDeleteServers) {
    SnmpBlock s;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.put_server({0x2100, ip("10.0.0.1") + (static_cast<std::uint32_t>(i) << 24), 162}), i);
    EXPECT_EQ(s.server_count, 8u);
    EXPECT_EQ(s.put_server({0x2100, ip("10.0.0.99"), 162}), -1);  // the ninth is refused
    // The same address and port replace the stored server.
    EXPECT_EQ(s.put_server({0x0400, ip("10.0.0.3"), 162}), 2);
    EXPECT_EQ(s.servers[2].kinds, 0x0400u);
    // Address 0 or port 0 cannot be stored and return -1.
    EXPECT_EQ(s.put_server({0x0400, 0, 162}), -1);
    EXPECT_EQ(s.put_server({0x0400, ip("10.0.0.3"), 0}), -1);

    EXPECT_EQ(s.find_server(ip("10.0.0.3"), 162), 2);
    // Given 2 as its third argument, the search does not report the match in slot 2; a different
    // port finds nothing.
    EXPECT_EQ(s.find_server(ip("10.0.0.3"), 162, 2), -1);
    EXPECT_EQ(s.find_server(ip("10.0.0.3"), 163), -1);

    // Deleting by address and port closes the gap: later entries move down one slot and slot 7
    // becomes empty.
    s.delete_server(ip("10.0.0.2"), 162);
    EXPECT_EQ(s.server_count, 7u);
    EXPECT_EQ(s.servers[1].address, ip("10.0.0.3"));
    EXPECT_EQ(s.servers[7], SnmpServer{});
    // The one-argument call with 0 removes the first entry the same way.
    s.delete_server(0);
    EXPECT_EQ(s.servers[0].address, ip("10.0.0.3"));
    EXPECT_EQ(s.server_count, 6u);
    // An explicit slot is used even past the free slot 6, and the recount of 7 includes it.
    EXPECT_EQ(s.put_server({0x1000, ip("10.9.9.9"), 1162}, 7), 7);
    EXPECT_EQ(s.server_count, 7u);
    // The all-ones address with port 0 clears every entry, giving back the default block.
    s.delete_server(0xFFFFFFFFu, 0);
    EXPECT_EQ(s.server_count, 0u);
    EXPECT_EQ(s, SnmpBlock());
}

TEST(Snmp, UnitImageBothWays) {
    SnmpBlock s;
    s.enabled = 1;
    s.options = 0x31;
    s.put_server({0x2100, ip("10.0.0.7"), 162});
    Bytes image = s.to_unit_image();
    // The image adds an 8-byte head whose byte 3 is 112, the length of the data after it. Enabled,
    // options and count follow as big-endian words at 8, 16 and 20. Kinds 0x2100 shows as
    // 0,0,0x21,0 and port 162 as 0,162, the opposite order to the file form.
    Bytes expected = bytes_with(120, {{3, {112}},
                                      {8, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x31, 0, 0, 0, 1}},
                                      {24, {0, 0, 0x21, 0, 10, 0, 0, 7, 0, 162}}});
    for (std::size_t i = 1; i < 8; ++i) {
        expected[24 + 12 * i + 2] = 0x27;
        expected[24 + 12 * i + 9] = 162;
    }
    EXPECT_EQ(image, expected);

    SnmpBlock back;
    // from_unit_image takes the data after the 8-byte head; starting one byte later leaves 111
    // bytes and is refused.
    ASSERT_TRUE(back.from_unit_image(ByteSpan(image).subspan(8)));
    EXPECT_EQ(back, s);
    EXPECT_FALSE(back.from_unit_image(ByteSpan(image).subspan(9)));

    // Only the first server-count entries are read.
    Bytes data(image.begin() + 8, image.end());
    data[16 + 12 + 4] = 10;
    data[16 + 12 + 7] = 8;
    ASSERT_TRUE(back.from_unit_image(data));
    EXPECT_EQ(back.server_count, 1u);
    EXPECT_EQ(back.servers[1], SnmpServer{});
}

TEST(Snmp, LegacyServersFromTheOlderDeviceTable) {
    // Byte 80 enables SNMP and byte 88's 0xF7 comes out as options 0xF3. The device table is 64
    // records of 256 bytes, each starting with a little-endian address.
    Bytes trvlmain = bytes_with(252, {{80, {1, 0, 0, 0}}, {88, {0xF7, 0x21, 0, 0}}, {92, {5}}, {96, {2}}});
    Bytes devs(64 * 256, 0);
    put_le32(devs, 0 * 256, ip("10.1.1.1"));
    put_le32(devs, 2 * 256, ip("10.1.1.3"));
    put_le32(devs, 3 * 256, ip("10.1.1.4"));  // not selected by the mask 5 + 2 = 7
    SnmpBlock s;
    // Device 1 has no address, so only devices 0 and 2 become servers, both with kinds 0x2100 and
    // port 162.
    ASSERT_TRUE(s.load_legacy(trvlmain, devs));
    EXPECT_EQ(s.enabled, 1u);
    EXPECT_EQ(s.options, 0xF3u);
    EXPECT_EQ(s.server_count, 2u);
    EXPECT_EQ(s.servers[0], (SnmpServer{0x2100, ip("10.1.1.1"), 162}));
    EXPECT_EQ(s.servers[1], (SnmpServer{0x2100, ip("10.1.1.3"), 162}));

    // With byte 80 cleared, the block comes back at defaults although the device table still holds
    // addresses; a section under 128 bytes is refused.
    trvlmain[80] = 0;
    ASSERT_TRUE(s.load_legacy(trvlmain, devs));
    EXPECT_EQ(s, SnmpBlock());
    EXPECT_FALSE(s.load_legacy(ByteSpan(trvlmain).first(127), devs));
}

// A reserved value of 77 and a server in slot 5, with slots 1 to 4 empty, must both survive the
// file round trip.
TEST(Snmp, SavedBlockReadsBackIdentical) {
    unit_test::TempConfigFile file;
    SnmpBlock s;
    s.enabled = 1;
    s.reserved = 77;
    s.put_server({0x4200, ip("192.168.0.20"), 1162});
    s.put_server({0x0800, ip("192.168.0.21"), 162}, 5);
    SnmpBlock back;
    unit_test::save_and_load(s, back, file);
    EXPECT_EQ(back, s);
}

}  // namespace
}  // namespace ondrel
