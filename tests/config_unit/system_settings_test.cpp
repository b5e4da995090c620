/*
 * Tests the system-settings block: its 176-byte file form, a same-size unit image with big-endian
 * numbers and zero-terminated texts, the corrections made by validate(), and the automatic-test
 * window rules. It also covers version-dependent decoding and loading from short status data and
 * older sections. Expected bytes are built with bytes_with, and records are round-tripped through
 * images, decode_file and a temporary file. A final test checks rows of the time-zone table.
 */
#include <functional>

#include <gtest/gtest.h>

#include "block_file.h"
#include "config/system_settings.h"
#include "config/time_zones.h"

namespace ondrel {
namespace {

using unit_test::bytes_with;
using unit_test::text_bytes;

// The default record is validated first, because the expected bytes are those of the validated
// form.
SystemSettingsBlock validated_defaults() {
    SystemSettingsBlock s;
    s.validate();
    return s;
}

// The file form stores numbers little-endian (time zone 1 as 1, 0). Texts are prefixed with their
// length, so the unit id "0" is stored as 1, '0' and the padded station as 8 followed by eight
// characters.
TEST(SystemSettings, DefaultFileFormIsByteExact) {
    Bytes expected = bytes_with(176, {{6, {1, 0}},
                                      {15, {120, 8}},
                                      {20, {1, 7, 0, 23}},
                                      {28, {1, 0, 1, 6, 1, 0, 3, 1, 1, 0, 1}},
                                      {59, {1, '0'}},
                                      {68, {3, 'E', 'A', 'S'}},
                                      {72, {8, 'S', 'a', 'l', 'v', 'e', 'c', 't', ' '}}});
    EXPECT_EQ(validated_defaults().encode_file(), expected);
}

// Unlike the file form, the unit image writes 600 as 0x02, 0x58 and the time zone as 0, 5. Its
// texts have no length byte and end at the first zero, with the site name at 144.
TEST(SystemSettings, UnitImageIsBigEndianWithZeroTerminatedTexts) {
    SystemSettingsBlock s;
    s.time_zone = 5;
    s.log_options = 3;
    s.lockout_minutes = 600;
    s.unit_id = "1234";
    s.set_site_name("Site A");
    Bytes image = s.to_unit_image();
    Bytes expected = bytes_with(176, {{6, {0, 5}},
                                      {12, {0, 3}},
                                      {15, {120, 8}},
                                      {20, {1, 7, 0, 23}},
                                      {28, {1, 0, 1, 6, 0x02, 0x58, 3, 1, 1, 0, 1}},
                                      {59, text_bytes("1234")},
                                      {68, text_bytes("EAS")},
                                      {72, text_bytes("Salvect ")},
                                      {144, text_bytes("Site A")}});
    EXPECT_EQ(image, expected);

    SystemSettingsBlock back;
    // back is compared with s only after s is validated, because the image carries the validated
    // values.
    ASSERT_TRUE(back.from_unit_image(image));
    s.validate();
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.site_name(), "Site A");
    EXPECT_FALSE(back.from_unit_image(ByteSpan(image).first(175)));
}

// Reading stops at the first unprintable byte. 0x7F ends the unit id after "77" even though '9'
// follows, and 0x0A ends the site name after "N".
TEST(SystemSettings, UnitTextStopsAtFirstUnprintableCharacter) {
    Bytes image = validated_defaults().to_unit_image();
    image[59] = '7';
    image[60] = '7';
    image[61] = 0x7F;
    image[62] = '9';
    image[144] = 'N';
    image[145] = 0x0A;
    SystemSettingsBlock s;
    ASSERT_TRUE(s.from_unit_image(image));
    EXPECT_EQ(s.unit_id, "77");
    EXPECT_EQ(s.site_name(), "N");
}

// Pairs one mutation with a predicate checked after validate(); `what` labels the case when it
// fails.
struct FieldCase {
    const char* what;
    std::function<void(SystemSettingsBlock&)> set;
    std::function<bool(const SystemSettingsBlock&)> holds;
};

TEST(SystemSettings, ValidationCorrectsEachField) {
    // Option bits are masked (0xFF becomes 3 and 7), and out-of-range choices fall back to
    // defaults. Only some originator codes are kept, case-sensitively. The unit id is split as
    // "12\x01" "34" because a single literal would read \x0134 as one escape. Station ids are cut
    // or padded with blanks to 8 characters. Characters 34..46 and control characters become
    // blanks, so "\"A.B\x05/0Z" becomes " A B /0Z" while '/' (47) is kept.
    const std::vector<FieldCase> cases = {
        {"time zone 17 becomes 1", [](auto& s) { s.time_zone = 17; }, [](auto& s) { return s.time_zone == 1; }},
        {"time zone 16 kept", [](auto& s) { s.time_zone = 16; }, [](auto& s) { return s.time_zone == 16; }},
        {"log options masked", [](auto& s) { s.log_options = 0xFF; }, [](auto& s) { return s.log_options == 3; }},
        {"printer 30 becomes on", [](auto& s) { s.printer = 30; }, [](auto& s) { return s.printer == 1; }},
        {"printer 121 becomes on", [](auto& s) { s.printer = 121; }, [](auto& s) { return s.printer == 1; }},
        {"printer 80 kept", [](auto& s) { s.printer = 80; }, [](auto& s) { return s.printer == 80; }},
        {"printer off kept", [](auto& s) { s.printer = 0; }, [](auto& s) { return s.printer == 0; }},
        {"all counties 2 becomes 0", [](auto& s) { s.rwt_all_counties = 2; },
         [](auto& s) { return s.rwt_all_counties == 0; }},
        {"RWT mode 3 becomes disabled", [](auto& s) { s.rwt_mode = 3; }, [](auto& s) { return s.rwt_mode == 0; }},
        {"language 4 becomes English", [](auto& s) { s.alert_language = 4; },
         [](auto& s) { return s.alert_language == 1; }},
        {"language 0 becomes English", [](auto& s) { s.alert_language = 0; },
         [](auto& s) { return s.alert_language == 1; }},
        {"EAN channel 7 becomes 6", [](auto& s) { s.ean_audio_channel = 7; },
         [](auto& s) { return s.ean_audio_channel == 6; }},
        {"EAN channel 0 becomes 6", [](auto& s) { s.ean_audio_channel = 0; },
         [](auto& s) { return s.ean_audio_channel == 6; }},
        {"lockout 0 becomes 60", [](auto& s) { s.lockout_minutes = 0; },
         [](auto& s) { return s.lockout_minutes == 60; }},
        {"lockout 601 becomes 60", [](auto& s) { s.lockout_minutes = 601; },
         [](auto& s) { return s.lockout_minutes == 60; }},
        {"lockout 600 kept", [](auto& s) { s.lockout_minutes = 600; },
         [](auto& s) { return s.lockout_minutes == 600; }},
        {"attempts 1 becomes 3", [](auto& s) { s.lockout_attempts = 1; },
         [](auto& s) { return s.lockout_attempts == 3; }},
        {"attempts 10 becomes 3", [](auto& s) { s.lockout_attempts = 10; },
         [](auto& s) { return s.lockout_attempts == 3; }},
        {"lockout interfaces masked", [](auto& s) { s.lockout_interfaces = 0xFF; },
         [](auto& s) { return s.lockout_interfaces == 7; }},
        {"originator PEP becomes EAS", [](auto& s) { s.originator = "PEP"; },
         [](auto& s) { return s.originator == "EAS"; }},
        {"originator lower case becomes EAS", [](auto& s) { s.originator = "wxr"; },
         [](auto& s) { return s.originator == "EAS"; }},
        {"originator WXR kept", [](auto& s) { s.originator = "WXR"; }, [](auto& s) { return s.originator == "WXR"; }},
        {"originator CIV kept", [](auto& s) { s.originator = "CIV"; }, [](auto& s) { return s.originator == "CIV"; }},
        {"empty unit id becomes 0", [](auto& s) { s.unit_id = ""; }, [](auto& s) { return s.unit_id == "0"; }},
        {"unit id cut at control character", [](auto& s) { s.unit_id = "12\x01" "34"; },
         [](auto& s) { return s.unit_id == "12"; }},
        {"unit id cut to 8", [](auto& s) { s.unit_id = "1234567890"; },
         [](auto& s) { return s.unit_id == "12345678"; }},
        {"two-letter station padded", [](auto& s) { s.station_id = "KX"; },
         [](auto& s) { return s.station_id == "KX      "; }},
        {"plus sign in station becomes blank", [](auto& s) { s.station_id = "K+LM"; },
         [](auto& s) { return s.station_id == "K LM    "; }},
        {"station punctuation 34..46 and control characters become blanks",
         [](auto& s) { s.station_id = "\"A.B\x05/0Z"; }, [](auto& s) { return s.station_id == " A B /0Z"; }},
        {"long station cut to 8", [](auto& s) { s.station_id = "WABCDEFGHI"; },
         [](auto& s) { return s.station_id == "WABCDEFG"; }},
        {"site name cut to 31", [](auto& s) { s.set_site_name(std::string(40, 'x')); },
         [](auto& s) { return s.site_name() == std::string(31, 'x'); }},
    };
    // Each case starts from a fresh default block, so it sees only the field it changes.
    for (const FieldCase& c : cases) {
        SystemSettingsBlock s;
        c.set(s);
        s.validate();
        EXPECT_TRUE(c.holds(s)) << c.what;
    }
}

// Days run 1..7 and hours 0..23. The latest day must be at least 2 after the earliest, and the
// latest hour at least 3 after the earliest. In the first row, 4..4 becomes 2..4. In the fifth
// row, days 3..4 become 2..4 and hours 10..12 become 9..12. Mode 0 always restores 1..7 and 0..23.
TEST(SystemSettings, AutomaticTestWindowKeepsTwoDaysAndThreeHours) {
    struct Case {
        std::uint8_t mode, earliest_day, latest_day, earliest_hour, latest_hour;
        std::uint8_t want_earliest_day, want_latest_day, want_earliest_hour, want_latest_hour;
    };
    const Case cases[] = {
        {1, 4, 4, 0, 23, 2, 4, 0, 23},     // latest day too close: the earliest day moves back
        {2, 1, 7, 18, 2, 1, 7, 18, 21},    // latest hour below 3: moves behind the earliest one
        {1, 5, 2, 20, 1, 5, 7, 20, 23},    // both latest values below their ranges
        {1, 6, 8, 21, 24, 1, 7, 0, 23},    // everything out of range
        {1, 3, 4, 10, 12, 2, 4, 9, 12},    // too close, within range: the earliest values move
        {2, 2, 6, 5, 17, 2, 6, 5, 17},     // a sound window is kept
        {0, 3, 3, 5, 5, 1, 7, 0, 23},      // disabled: the window returns to its defaults
    };
    for (const Case& c : cases) {
        SystemSettingsBlock s;
        s.rwt_mode = c.mode;
        s.rwt_earliest_day = c.earliest_day;
        s.rwt_latest_day = c.latest_day;
        s.rwt_earliest_hour = c.earliest_hour;
        s.rwt_latest_hour = c.latest_hour;
        s.validate();
        EXPECT_EQ(s.rwt_earliest_day, c.want_earliest_day) << int(c.earliest_day) << ".." << int(c.latest_day);
        EXPECT_EQ(s.rwt_latest_day, c.want_latest_day) << int(c.earliest_day) << ".." << int(c.latest_day);
        EXPECT_EQ(s.rwt_earliest_hour, c.want_earliest_hour) << int(c.earliest_hour) << ".." << int(c.latest_hour);
        EXPECT_EQ(s.rwt_latest_hour, c.want_latest_hour) << int(c.earliest_hour) << ".." << int(c.latest_hour);
    }
}

TEST(SystemSettings, OlderVersionsGetTheFieldsAddedLater) {
    // A stored record whose later-version fields hold values other than their defaults.
    Bytes stored = validated_defaults().encode_file();
    stored[17] = 1;  // short weekly test text
    stored[18] = 1;  // all counties
    stored[29] = 1;  // CAP alerts
    stored[30] = 0;  // EAN "United States"
    stored[31] = 3;  // EAN audio channel
    // Bytes 36..38 default to 1, 0, 1; they are inverted here.
    stored[36] = 0;
    stored[37] = 1;
    stored[38] = 0;

    SystemSettingsBlock v1, v2, v3, v4;
    // Version 1 ignores every changed byte and encodes exactly like the validated defaults.
    ASSERT_TRUE(v1.decode_file(stored, 1));
    EXPECT_EQ(v1.cap_alerts, 0);
    EXPECT_EQ(v1.ean_audio_channel, 6);
    EXPECT_EQ(v1.encode_file(), validated_defaults().encode_file());

    // Version 2 reads bytes 29 and 31. Bytes 17, 18, 30 and 36..38 keep their defaults.
    ASSERT_TRUE(v2.decode_file(stored, 2));
    EXPECT_EQ(v2.cap_alerts, 1);
    EXPECT_EQ(v2.ean_audio_channel, 3);
    EXPECT_EQ(v2.short_weekly_test_text, 0);
    EXPECT_EQ(v2.rwt_all_counties, 0);
    EXPECT_EQ(v2.ean_united_states, 1);
    EXPECT_EQ(v2.national_location_code, 1);
    EXPECT_EQ(v2.ean_filter_ignores_location, 0);
    EXPECT_EQ(v2.ean_all_equipment, 1);

    // From version 3 on, every byte is read, so re-encoding reproduces stored exactly. Versions 0
    // and 5 are rejected.
    ASSERT_TRUE(v3.decode_file(stored, 3));
    EXPECT_EQ(v3.encode_file(), stored);
    ASSERT_TRUE(v4.decode_file(stored, 4));
    EXPECT_EQ(v4.encode_file(), stored);

    SystemSettingsBlock other;
    EXPECT_FALSE(other.decode_file(stored, 5));
    EXPECT_FALSE(other.decode_file(stored, 0));
}

// back starts with time zone 3, so a load that did not overwrite it would show. The reserved byte
// must survive too. The station "WXYZ-TV" comes back with '-' turned into a blank and padded to 8.
TEST(SystemSettings, SavedBlockReadsBackIdentical) {
    unit_test::TempConfigFile file;
    SystemSettingsBlock s;
    s.time_zone = 9;
    s.rwt_mode = 2;
    s.rwt_earliest_day = 2;
    s.rwt_latest_day = 5;
    s.cap_alerts = 1;
    s.reserved39[3] = 0xAB;
    s.originator = "CIV";
    s.station_id = "WXYZ-TV";
    s.set_site_name("North Tower");
    SystemSettingsBlock back;
    back.time_zone = 3;
    unit_test::save_and_load(s, back, file);
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.station_id, "WXYZ TV ");
    EXPECT_EQ(back.site_name(), "North Tower");
}

// The unit id is a big-endian 16-bit number at 5..6 (0x04D2 = 1234), rendered as decimal text, and
// the time zone is at 16. The 32-byte config holds playback delay and unit setting at 6..7, the
// originator at 8 and the station at 12, where both '-' and the control byte become blanks. The
// test fields at 27..31 are in the order mode, earliest day, earliest hour, latest day, latest
// hour.
TEST(SystemSettings, FromShortStatus) {
    Bytes status(19, 0);
    status[5] = 0x04;
    status[6] = 0xD2;  // unit identifier 1234
    status[16] = 5;    // time zone
    Bytes config = bytes_with(32, {{6, {10, 3}}, {8, text_bytes("WXR")}, {12, text_bytes("KXYZ-FM\x01")},
                                   {27, {1, 2, 3, 6, 20}}});
    SystemSettingsBlock s;
    ASSERT_TRUE(s.from_short_status(status, config));
    EXPECT_EQ(s.unit_id, "1234");
    EXPECT_EQ(s.time_zone, 5);
    EXPECT_EQ(s.playback_delay, 10);
    EXPECT_EQ(s.unit_setting, 3);
    EXPECT_EQ(s.originator, "WXR");
    EXPECT_EQ(s.station_id, "KXYZ FM ");
    EXPECT_EQ(s.rwt_mode, 1);
    EXPECT_EQ(s.rwt_earliest_day, 2);
    EXPECT_EQ(s.rwt_earliest_hour, 3);
    EXPECT_EQ(s.rwt_latest_day, 6);
    EXPECT_EQ(s.rwt_latest_hour, 20);

    // A status of 18 bytes or less carries no time zone.
    SystemSettingsBlock short_status;
    // With 18 bytes, the time zone keeps its default 1.
    ASSERT_TRUE(short_status.from_short_status(ByteSpan(status).first(18), config));
    EXPECT_EQ(short_status.time_zone, 1);

    // A status of 15 bytes or a config of 31 bytes is rejected.
    EXPECT_FALSE(s.from_short_status(ByteSpan(status).first(15), config));
    EXPECT_FALSE(s.from_short_status(status, ByteSpan(config).first(31)));
}

// The 57-byte section holds the flag bits in byte 8, a little-endian unit id at 10..11 (0x10E1 =
// 4321) and the time zone at 24. The 33-byte EAS section stores its texts with a length byte: the
// originator "CIVX" keeps only its first 3 characters, and "WABC" is padded to 8. The flag is
// overwritten on every call.
TEST(SystemSettings, LegacySections) {
    Bytes systemrc = bytes_with(57, {{8, {0x02}}, {10, {0xE1, 0x10}}, {24, {9, 0}}});
    Bytes eas = bytes_with(33, {{0, {0x55}},
                                {6, {7, 2}},
                                {8, {4, 'C', 'I', 'V', 'X'}},
                                {13, {4, 'W', 'A', 'B', 'C'}},
                                {28, {2, 2, 4, 6, 10}}});
    SystemSettingsBlock s;
    bool flag = false;
    ASSERT_TRUE(s.load_legacy(systemrc, eas, flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(s.time_zone, 9);
    EXPECT_EQ(s.unit_id, "4321");
    EXPECT_EQ(s.rwt_mode, 2);
    EXPECT_EQ(s.rwt_earliest_day, 2);
    EXPECT_EQ(s.rwt_earliest_hour, 4);
    EXPECT_EQ(s.rwt_latest_day, 6);
    EXPECT_EQ(s.rwt_latest_hour, 10);
    EXPECT_EQ(s.unit_setting, 2);
    EXPECT_EQ(s.playback_delay, 7);
    EXPECT_EQ(s.originator, "CIV");
    EXPECT_EQ(s.station_id, "WABC    ");

    systemrc[8] = 0x04;  // only bits 0..1 count
    ASSERT_TRUE(s.load_legacy(systemrc, eas, flag));
    EXPECT_FALSE(flag);

    // A short section leaves the defaults.
    s.time_zone = 4;
    // A failed load leaves the block at its defaults, undoing the earlier time zone 4.
    EXPECT_FALSE(s.load_legacy(ByteSpan(systemrc).first(56), eas, flag));
    EXPECT_EQ(s, SystemSettingsBlock());
    EXPECT_FALSE(s.load_legacy(systemrc, ByteSpan(eas).first(32), flag));
}

// Rows are indexed from 0. A row may have no daylight name. An index past the table still returns
// a named entry.
TEST(TimeZones, TableRows) {
    const auto& table = time_zone_table();
    EXPECT_EQ(table[0].utc_offset_hours, -5);
    EXPECT_EQ(table[1].standard, "EST");
    EXPECT_EQ(table[6].daylight, "AKDT");
    EXPECT_TRUE(table[4].daylight.empty());
    EXPECT_EQ(table[16].name, "Wake Time");
    EXPECT_EQ(table[16].utc_offset_hours, 12);
    EXPECT_EQ(time_zone(99).name, "Indiana Eastern");
}

}  // namespace
}  // namespace ondrel
