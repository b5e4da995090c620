// The vision overlay block: devices, the shared display settings and their unit records.
#include <gtest/gtest.h>

#include <functional>

#include "config/ip_text.h"
#include "config/unit_text.h"
#include "config/vision.h"

namespace ondrel {
namespace {

// Dereferences the parsed address without a check, so every caller must pass text that parses as
// an IPv4 address.
std::uint32_t ip(const char* text) { return *ip_from_text(text); }

// Builds a device that passes validation as it stands. Each rule case then changes a single field,
// so any correction seen comes from that field alone.
VisionEntry device(const char* address, std::uint32_t port = 59901, const char* name = "Overlay") {
    VisionEntry d;
    d.ip = ip(address);
    d.port = port;
    d.name = name;
    // One non-zero location, so the "first location 0" case is the only one that starts the list
    // with 0.
    d.locations = {1001};
    return d;
}

// Table-driven test: each case edits a fresh device, runs the static validate_device on it in
// place, and checks the corrected entry.
TEST(Vision, DeviceValidationRules) {
    struct Case {
        const char* what;
        std::function<void(VisionEntry&)> set;
        std::function<bool(const VisionEntry&)> holds;
    };
    // Port 0 resets the whole entry to VisionEntry{}, so every other field is lost too. Device
    // flags keep 0x0F, while the display rules further down keep only 0x0E. Out-of-range image
    // positions are replaced, not clamped to a bound: alert x 851 and 0 both become 10, and logo y
    // 480 becomes 400. validate_device leaves crawl_font_size 100 as it is, though
    // validate_display corrects that same value to 30.
    const std::vector<Case> cases = {
        {"port 0 gives the defaults", [](auto& d) { d.port = 0; }, [](auto& d) { return d == VisionEntry{}; }},
        {"flags AND 0x0F", [](auto& d) { d.flags = 0xFF; }, [](auto& d) { return d.flags == 0x0F; }},
        {"UDP port 70000 becomes 59902", [](auto& d) { d.udp_port = 70000; }, [](auto& d) { return d.udp_port == 59902; }},
        {"address copy follows the address", [](auto& d) { d.ip_copy = 5; },
         [](auto& d) { return d.ip_copy == d.ip; }},
        {"log-on texts are fixed", [](auto& d) { d.log_on_text1 = "x", d.text444 = "y"; },
         [](auto& d) { return d.log_on_text1 == "volkari" && d.log_on_text2 == "volkari" && d.text444.empty(); }},
        {"full screen off clears the colour's low byte", [](auto& d) { d.full_screen = 0, d.background = 0x123456FF; },
         [](auto& d) { return d.background == 0x12345600; }},
        {"full screen on sets it", [](auto& d) { d.full_screen = 7, d.background = 0x12345600; },
         [](auto& d) { return d.full_screen == 1 && d.background == 0x123456FF; }},
        {"resolution 4 becomes 1", [](auto& d) { d.resolution = 4; }, [](auto& d) { return d.resolution == 1; }},
        {"image positions", [](auto& d) { d.alert_image_x = 851, d.alert_image_y = 0, d.logo_x = 0, d.logo_y = 480; },
         [](auto& d) { return d.alert_image_x == 10 && d.alert_image_y == 10 && d.logo_x == 10 && d.logo_y == 400; }},
        {"first location 0 is all locations", [](auto& d) { d.locations = {0, 1001}; },
         [](auto& d) { return d.location_count == 1; }},
        {"display copy is kept in a device", [](auto& d) { d.crawl_font_size = 100; },
         [](auto& d) { return d.crawl_font_size == 100; }},
    };
    // A new device for each case, so one case's edits never carry into the next.
    for (const Case& c : cases) {
        VisionEntry d = device("10.0.0.1");
        c.set(d);
        VisionBlock::validate_device(d);
        EXPECT_TRUE(c.holds(d)) << c.what;
    }
}

// validate_display applies its own rules to the shared settings. These differ from the device
// rules: flags 0xFF keep only 0x0E (bit 0 dropped), crawl_position 479 becomes 440 while
// static_text_position 479 stays, and crawl_repeats 0 is raised to 1.
TEST(Vision, DisplaySettingsRules) {
    VisionEntry s;
    s.flags = 0xFF;
    s.crawl_font_size = 100;
    s.static_font_size = 50;
    s.crawl_speed = 11;
    s.crawl_position = 479;
    s.static_text_position = 479;
    s.crawl_repeats = 0;
    s.static_font = 4;
    s.show_static_text = 3;
    s.fixed740 = 9;
    VisionBlock::validate_display(s);
    EXPECT_EQ(s.flags, 0x0Eu);
    // Font sizes 100 and 50 both come back as 30, the same value the file form's default entry
    // holds at 768 and 788.
    EXPECT_EQ(s.crawl_font_size, 30u);
    EXPECT_EQ(s.static_font_size, 30u);
    EXPECT_EQ(s.crawl_speed, 2u);
    EXPECT_EQ(s.crawl_position, 440u);
    EXPECT_EQ(s.static_text_position, 479u);
    EXPECT_EQ(s.crawl_repeats, 1u);
    EXPECT_EQ(s.static_font, 2u);
    EXPECT_EQ(s.show_static_text, 1u);
    EXPECT_EQ(s.fixed740, 1u);
}

// The devices array holds at least nine entries, but counting, compaction, lookup and insertion
// all work only on entries 0..7.
TEST(Vision, TableCountsEntriesZeroToSevenOnly) {
    VisionBlock b;
    for (int i = 0; i < 9; ++i) b.devices[static_cast<std::size_t>(i)] = device(("10.0.0." + std::to_string(i + 1)).c_str());
    // Entry 2 gets port 0, so validate() resets it to defaults. The count is then 7: the eight
    // entries 0..7 minus the reset one. Entry 8 is never counted.
    b.devices[2].port = 0;
    b.validate();
    EXPECT_EQ(b.count, 7u) << "entry 8 is kept but not counted";
    EXPECT_EQ(b.devices[8].ip, ip("10.0.0.9"));
    b.normalise();
    EXPECT_EQ(b.devices[2].ip, ip("10.0.0.4"));
    EXPECT_EQ(b.devices[7], VisionEntry{});
    EXPECT_EQ(b.devices[8].ip, ip("10.0.0.9")) << "compaction stays inside entries 0..7";

    // put_device returns the slot it used. An address already present is replaced in its slot,
    // here index 2, rather than added again.
    EXPECT_EQ(b.put_device(device("10.0.0.4", 1000)), 2) << "same address replaced";
    EXPECT_EQ(b.devices[2].port, 1000u);
    // With one slot left in 0..7, the new address takes index 7. Once all eight are full,
    // put_device returns -1.
    EXPECT_EQ(b.put_device(device("10.0.1.1")), 7);
    EXPECT_EQ(b.put_device(device("10.0.1.2")), -1) << "the 9th device is refused";
    // find_device also ignores entry 8, so the address stored there is not found.
    EXPECT_EQ(b.find_device(ip("10.0.0.9")), -1);
    EXPECT_TRUE(b.delete_device(0));
    EXPECT_EQ(b.count, 7u);
    EXPECT_EQ(b.devices[0].ip, ip("10.0.0.2"));
}

TEST(Vision, FileFormIsByteExact) {
    VisionBlock b;
    Bytes f = b.encode_file();
    // 13832 = an 8-byte front plus 16 entries of 864 bytes (8 + 16 × 864).
    ASSERT_EQ(f.size(), 13832u);
    // The default entry, as every one of the 16 entries holds it.
    for (std::size_t at : {std::size_t{8}, std::size_t{8 + 15 * 864}}) {
        // Entry i starts at 8 + i × 864. All fields are little-endian in the file form.
        ByteSpan e = ByteSpan(f).subspan(at, 864);
        EXPECT_EQ(get_le32(e, 0), 6u);
        EXPECT_EQ(get_le32(e, 8), 59901u);
        EXPECT_EQ(get_le32(e, 44), 59902u);
        EXPECT_EQ(get_le32(e, 52), 8000u);
        EXPECT_EQ(get_le32(e, 56), 1u);
        // The fixed log-on text is stored with its length byte first: 7, then the seven
        // characters.
        EXPECT_EQ(Bytes(e.begin() + 188, e.begin() + 196), (Bytes{7, 'v', 'o', 'l', 'k', 'a', 'r', 'i'}));
        EXPECT_EQ(Bytes(e.begin() + 584, e.begin() + 600), (Bytes{0, 0, 0, 0, 0xFF, 0x10, 0x10, 0x10, 1, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(get_le32(e, 736), 1u);
        EXPECT_EQ(get_le32(e, 744), 400u);
        EXPECT_EQ(get_le32(e, 748), 440u);
        EXPECT_EQ(get_le32(e, 752), 2u);
        EXPECT_EQ(get_le32(e, 768), 30u);
        EXPECT_EQ(get_le32(e, 788), 30u);
        EXPECT_EQ(get_le32(e, 860), 400u);
    }
}

TEST(Vision, ColourWordsAndCrawlSpeedInTheUnitForm) {
    // Colour words swap their top three bytes and keep the low byte: 0x112233FF ↔ 0x332211FF.
    EXPECT_EQ(VisionBlock::colour_to_unit(0x112233FF), 0x332211FFu);
    EXPECT_EQ(VisionBlock::colour_from_unit(0x332211FF), 0x112233FFu);
    // The unit speed is speed × 30 × resolution: 3 × 30 × 1 = 90, 3 × 30 × 2 = 180, 3 × 30 × 3 =
    // 270.
    EXPECT_EQ(VisionBlock::crawl_speed_to_unit(3, 1), 90u);
    EXPECT_EQ(VisionBlock::crawl_speed_to_unit(3, 2), 180u);
    EXPECT_EQ(VisionBlock::crawl_speed_to_unit(3, 3), 270u);
    // The conversion back divides by 30 × resolution: 180 / 60 = 3. A value below the factor, such
    // as 50 < 60, gives 2 rather than 0.
    EXPECT_EQ(VisionBlock::crawl_speed_from_unit(180, 2), 3u);
    EXPECT_EQ(VisionBlock::crawl_speed_from_unit(50, 2), 2u) << "below the factor";
}

TEST(Vision, UnitRecordLayout) {
    VisionBlock b;
    VisionEntry d = device("10.0.0.7", 59901, "Ov");
    d.flags = 0x01;
    d.resolution = 3;
    d.full_screen = 1;
    // full_screen is 1, so validation sets the colour's low byte to FF. The unit record therefore
    // carries 33 22 11 FF at 588.
    d.background = 0x11223300;
    d.show_logo = 1;
    b.put_device(d);
    b.display.flags = 0x08;
    b.display.crawl_speed = 4;
    b.display.crawl_colours[11] = 0xAABBCC00;
    b.display.static_colours[0] = 0x01020300;
    b.devices[0].crawl_speed = 9;  // the device's copy does not go out
    // to_unit_image(first, count) returns 8 bytes, then the records. When first is 0, an 8-byte
    // front comes before record 0. The first two big-endian words match payload length and
    // position: for (0, 1) they are 8 + 864 = 872 at 0.
    Bytes img = b.to_unit_image(0, 1);
    ASSERT_EQ(img.size(), 16u + 864u);
    EXPECT_EQ(Bytes(img.begin(), img.begin() + 16), (Bytes{0, 0, 0x03, 0x68, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
    ByteSpan u = ByteSpan(img).subspan(16);
    EXPECT_EQ(Bytes(u.begin(), u.begin() + 16), (Bytes{0, 0, 0, 0x09, 10, 0, 0, 7, 0, 0, 0xE9, 0xFD, 'O', 'v', 0, 0}));
    // At 44: UDP port 0xE9FE = 59902, a copy of the address, then 0x1F40 = 8000.
    EXPECT_EQ(Bytes(u.begin() + 44, u.begin() + 56), (Bytes{0, 0, 0xE9, 0xFE, 10, 0, 0, 7, 0, 0, 0x1F, 0x40}));
    EXPECT_EQ(get_unit_text(u, 188, 127), "volkari");
    EXPECT_EQ(Bytes(u.begin() + 588, u.begin() + 596), (Bytes{0x33, 0x22, 0x11, 0xFF, 0, 0, 0, 3}));
    EXPECT_EQ(get_be32(u, 752), 360u) << "speed 4 at resolution 3";
    // static_colours[0] 0x01020300 goes out as the word 0x03020100. crawl_colours[11] ends at 840,
    // which puts the crawl colour table at 792..839.
    EXPECT_EQ(Bytes(u.begin() + 772, u.begin() + 776), (Bytes{3, 2, 1, 0}));
    EXPECT_EQ(Bytes(u.begin() + 836, u.begin() + 840), (Bytes{0xCC, 0xBB, 0xAA, 0}));
    EXPECT_EQ(get_be32(u, 852), 1u);
    EXPECT_EQ(get_be32(u, 860), 400u);

    Bytes later = b.to_unit_image(4, 4);
    // For (4, 4), the words are 4 × 864 = 3456 and 8 + 4 × 864 = 3464, the place of record 4 after
    // the unit's 8-byte front.
    EXPECT_EQ(Bytes(later.begin(), later.begin() + 8), (Bytes{0, 0, 0x0D, 0x80, 0, 0, 0x0D, 0x88}));
    // Only entries up to index 7 go out, so a request for four devices starting at index 6 yields
    // two records.
    EXPECT_EQ(b.to_unit_image(6, 4).size(), 8u + 2u * 864u) << "cut at device 7";
}

TEST(Vision, UnitImageRoundTrip) {
    VisionBlock b;
    for (int i = 0; i < 6; ++i) {
        VisionEntry d = device(("10.0.0." + std::to_string(i + 1)).c_str(), static_cast<std::uint32_t>(59901 + i),
                               ("Overlay " + std::to_string(i)).c_str());
        d.flags = 0x06 | (i % 2 ? 1u : 0u);
        d.udp_port = 6000;
        d.locations = {1001, 48201, 501};
        d.use_gpi2 = 1;
        // full_screen and the background's low byte are kept consistent (1 with FF, 0 with 00), so
        // validation leaves both unchanged.
        d.full_screen = i % 2;
        d.background = 0xA0B0C000 | (i % 2 ? 0xFF : 0);
        d.resolution = static_cast<std::uint32_t>(i % 3 + 1);
        // Alert x 850 is kept, while 851 was replaced with 10 in the device rules.
        d.show_alert_image = 1, d.alert_image_x = 850, d.alert_image_y = 1, d.logo_x = 3, d.logo_y = 4;
        b.put_device(d);
    }
    b.display.flags = 0x06;
    b.display.show_static_text = 1;
    b.display.crawl_speed = 10;
    b.display.crawl_repeats = 99;
    b.display.crawl_font_size = 80;
    b.display.static_colours = {0x11111100, 0x22222200, 0x333333FF};
    // A distinct word for each crawl colour slot, so a swapped or shifted slot would show up in
    // the comparison.
    for (std::size_t k = 0; k < 12; ++k) b.display.crawl_colours[k] = static_cast<std::uint32_t>(0x01000000 * (k + 1) + k);
    // What a device's display copy holds once it has been through the unit: the shared settings.
    for (std::size_t i = 0; i < 6; ++i) {
        VisionEntry& d = b.devices[i];
        const VisionEntry s = b.display;
        d.show_static_text = s.show_static_text, d.crawl_speed = s.crawl_speed, d.crawl_repeats = s.crawl_repeats;
        d.crawl_font_size = s.crawl_font_size, d.static_colours = s.static_colours, d.crawl_colours = s.crawl_colours;
    }
    b.normalise();

    VisionBlock back;
    // The 8-byte transfer header is skipped before decoding. The count is already 6 after only
    // records 0..3 have arrived, so it comes from the image's front rather than from the records
    // read.
    ASSERT_TRUE(back.from_unit_image(ByteSpan(b.to_unit_image(0, 4)).subspan(8), 0, 4));
    EXPECT_EQ(back.count, 6u);
    // The second chunk supplies records 4 and 5 at their own indexes, on top of the state left by
    // the first chunk.
    ASSERT_TRUE(back.from_unit_image(ByteSpan(b.to_unit_image(4, 2)).subspan(8), 4, 2));
    back.normalise();
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(back.devices[i], b.devices[i]) << i;
    // The expected display is device 0's record with address and port cleared, then passed through
    // validate_display.
    VisionEntry want_display = b.devices[0];
    want_display.ip = 0;
    want_display.port = 0;
    VisionBlock::validate_display(want_display);
    EXPECT_EQ(back.display, want_display) << "device 0 carries the display settings";
    EXPECT_EQ(back.display.crawl_speed, 10u);
    EXPECT_EQ(back.display.static_colours, b.display.static_colours);
    EXPECT_EQ(back.count, b.count);
}

TEST(Vision, UnitImageWithoutDevicesKeepsTheDisplaySettings) {
    VisionBlock b;
    b.display.crawl_speed = 7;
    // With no devices, record 0 has the defaults, including port 0.
    Bytes img = b.to_unit_image(0, 1);
    VisionBlock back;
    back.display.crawl_speed = 5;
    ASSERT_TRUE(back.from_unit_image(ByteSpan(img).subspan(8), 0, 1));
    back.normalise();
    // A record 0 with port 0 does not overwrite the display, so the receiver keeps its own crawl
    // speed of 5.
    EXPECT_EQ(back.display.crawl_speed, 5u);
    EXPECT_EQ(back.devices[0], VisionEntry{});
    EXPECT_EQ(back.count, 0u);
}

TEST(Vision, LegacySections) {
    // A 268-byte display section. Its offsets map to entry offsets 596 higher (148 → 744, 156 →
    // 752, 244 → 840).
    Bytes dsp(268, 0);
    put_le32(dsp, 136, 0x08);      // display flags, into every device
    put_le32(dsp, 148, 3);         // entry offset 744: static text position
    put_le32(dsp, 156, 5);         // entry offset 752: crawl speed
    put_le32(dsp, 244, 1);         // entry offset 840: show alert image
    // Eight device records of 564 bytes. A record offset maps to an entry offset 32 higher (540 →
    // 572, 560 → 592).
    Bytes devs(8 * 564, 0);
    auto rec = [&](std::size_t i) { return MutableByteSpan(devs).subspan(i * 564, 564); };
    put_le32(rec(0), 0, 0x01);
    put_le32(rec(0), 4, ip("10.0.0.1"));
    put_le32(rec(0), 8, 7000);
    put_le32(rec(0), 12, 7001);  // UDP port
    put_le32(rec(0), 28, 1001);  // first location
    put_text(rec(0), 380, 31, "Legacy");
    put_le32(rec(0), 540, 1);    // entry 572
    put_le32(rec(0), 544, 1);    // entry 576: GPI-2
    put_le32(rec(0), 560, 2);    // entry 592: resolution
    // A record with an address but port 0 is skipped, so the count stays at 1.
    put_le32(rec(1), 4, ip("10.0.0.2"));  // port 0: not a device

    VisionBlock b;
    // Either section one byte short makes load_legacy fail: 267 for the display section, 8 × 564 −
    // 1 = 4511 for the devices.
    EXPECT_FALSE(b.load_legacy(ByteSpan(dsp).first(267), devs));
    EXPECT_FALSE(b.load_legacy(dsp, ByteSpan(devs).first(4511)));
    ASSERT_TRUE(b.load_legacy(dsp, devs));
    EXPECT_EQ(b.count, 1u);
    const VisionEntry& d = b.devices[0];
    // 0x09 is the record's 0x01 ORed with the display section's 0x08.
    EXPECT_EQ(d.flags, 0x09u);
    EXPECT_EQ(d.port, 7000u);
    EXPECT_EQ(d.udp_port, 7001u);
    EXPECT_EQ(d.locations[0], 1001u);
    EXPECT_EQ(d.name, "Legacy");
    EXPECT_EQ(d.use_gpi2, 1u);
    EXPECT_EQ(d.resolution, 2u);
    EXPECT_EQ(d.show_alert_image, 1u);
    EXPECT_EQ(d.alert_image_x, 10u) << "0 from the section, corrected";
    EXPECT_EQ(d.log_on_text1, "volkari");
    EXPECT_EQ(b.devices[1], VisionEntry{});
    EXPECT_EQ(b.display.static_text_position, 3u);
    EXPECT_EQ(b.display.crawl_speed, 5u);
    // The section's 0x08 goes into each device, not into the display. The display keeps 6, the
    // flags value of the default entry.
    EXPECT_EQ(b.display.flags, 6u);
}

}  // namespace
}  // namespace ondrel
