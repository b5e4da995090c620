// The SCTE-18 block: recipients, descriptors, the unit image and the version-1 conversion.
#include <gtest/gtest.h>

#include <functional>

#include "config/ip_text.h"
#include "config/scte18.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using D = Scte18Descriptor;

// Dereferences the parsed result without a check, so only well-formed dotted text is passed.
std::uint32_t ip(const char* text) { return *ip_from_text(text); }

// Builds a valid recipient with address, port, name and the one location 1001; every other field
// keeps its default.
Scte18Recipient recipient(const char* address, std::uint16_t port = 5050, const char* name = "Head end") {
    Scte18Recipient r;
    r.ip = ip(address);
    r.port = port;
    r.name = name;
    r.locations = {1001};
    return r;
}

// A custom descriptor from n copies of one byte; the checks below read n back as its length.
D custom_of(std::size_t n, std::uint8_t fill = 0xAB) { return D::custom(Bytes(n, fill)); }

TEST(Scte18, RecipientValidationRules) {
    struct Case {
        const char* what;
        std::function<void(Scte18Recipient&)> set;
        std::function<bool(const Scte18Recipient&)> holds;
    };
    // Startup repeats 9 AND 7 gives 1; flags 0xFF AND 0x7F gives 0x7F, and the expected 0x5F also
    // lacks bit 0x20, which this recipient without descriptors does not keep.
    const std::vector<Case> cases = {
        {"port 0 gives the defaults", [](auto& r) { r.port = 0; }, [](auto& r) { return r == Scte18Recipient{}; }},
        {"broadcast address gives the defaults", [](auto& r) { r.ip = 0xFFFFFFFF; },
         [](auto& r) { return r == Scte18Recipient{}; }},
        {"PID 0 becomes 8188", [](auto& r) { r.pid = 0; }, [](auto& r) { return r.pid == 8188; }},
        {"PID 8191 is kept", [](auto& r) { r.pid = 8191; }, [](auto& r) { return r.pid == 8191; }},
        {"MTU 200 becomes 1500", [](auto& r) { r.mtu = 200; }, [](auto& r) { return r.mtu == 1500; }},
        {"MTU 260 is kept", [](auto& r) { r.mtu = 260; }, [](auto& r) { return r.mtu == 260; }},
        {"transport 3 becomes 0", [](auto& r) { r.transport = 3; }, [](auto& r) { return r.transport == 0; }},
        {"repeat rate 61 becomes 0", [](auto& r) { r.repeat_rate = 61; }, [](auto& r) { return r.repeat_rate == 0; }},
        {"TCP clears discontinuity and send twice",
         [](auto& r) { r.transport = 1, r.discontinuity = 1, r.send_twice = 1; },
         [](auto& r) { return r.discontinuity == 0 && r.send_twice == 0; }},
        {"DOCSIS clears only discontinuity", [](auto& r) { r.transport = 2, r.discontinuity = 1, r.send_twice = 1; },
         [](auto& r) { return r.discontinuity == 0 && r.send_twice == 1; }},
        {"UDP keeps both", [](auto& r) { r.discontinuity = 1, r.send_twice = 1; },
         [](auto& r) { return r.discontinuity == 1 && r.send_twice == 1; }},
        {"startup repeats AND 7", [](auto& r) { r.startup_repeats = 9; }, [](auto& r) { return r.startup_repeats == 1; }},
        {"group 32 becomes 0", [](auto& r) { r.settings_group = 32; }, [](auto& r) { return r.settings_group == 0; }},
        {"flags AND 0x7F", [](auto& r) { r.flags = 0xFF; }, [](auto& r) { return r.flags == 0x5F; }},
        {"no locations: one, all locations", [](auto& r) { r.locations = {}; },
         [](auto& r) { return r.location_count == 1 && r.locations[0] == 0; }},
        {"exceptions counted and packed",
         [](auto& r) {
             // Slot 7 has kind 9 and is dropped, slot 10 is kind 2 and loses its third value, and
             // the survivors are packed to the front in order.
             r.exceptions[3] = {1, 5, 6};
             r.exceptions[7] = {9, 1, 1};
             r.exceptions[10] = {2, 300, 4};
         },
         [](auto& r) {
             return r.exception_count == 2 && r.exceptions[0] == Scte18Exception{1, 5, 6} &&
                    r.exceptions[1] == Scte18Exception{2, 300, 0} && r.exceptions[2] == Scte18Exception{};
         }},
    };
    // Each case starts from a fresh recipient, so no change carries into the next.
    for (const Case& c : cases) {
        Scte18Recipient r = recipient("10.0.0.1");
        c.set(r);
        Scte18Block::validate_recipient(r);
        EXPECT_TRUE(c.holds(r)) << c.what;
    }
}

TEST(Scte18, DescriptorRules) {
    // 253 + 253 bytes with kind and length; the third would pass 512, the fourth makes exactly 512.
    std::array<D, 4> descs{custom_of(249), custom_of(249), custom_of(251), custom_of(2)};
    // Validation returns how many descriptors remain, keeps their order and moves later survivors
    // forward.
    EXPECT_EQ(validate_scte18_descriptors(descs), 3) << "the third one is dropped";
    EXPECT_EQ(descs[1].length(), 249);
    EXPECT_EQ(descs[2].length(), 2) << "a later one that fits is kept";
    EXPECT_TRUE(descs[3].empty());
    // 255 + 4 = 259 each, so two make 518.
    descs = {custom_of(255), custom_of(255), D{}, D{}};
    EXPECT_EQ(validate_scte18_descriptors(descs), 1) << "259 + 259 is above 512";

    D wide_custom = custom_of(255);
    wide_custom.set_u16(2, 300);
    D too_short = custom_of(1);
    D in_band = D::in_band(true, 7, 1, {});
    in_band.raw[D::kInBandUseAt] = 5;
    in_band.raw[D::kInBandCountAt] = 70;
    in_band.set_u16(D::kInBandRfAt, 300);
    in_band.set_u16(D::kInBandChannelsAt, 999);
    // The in-band one is repaired: use byte to 1, count to 64, both 16-bit fields to 255, length
    // recomputed as 64 × 4 + 6 = 262; the wide custom one then no longer fits.
    descs = {too_short, in_band, wide_custom, D{}};
    ASSERT_EQ(validate_scte18_descriptors(descs), 1) << "too short cleared, the custom one over the total";
    EXPECT_EQ(descs[0].kind(), D::kInBand);
    EXPECT_EQ(descs[0].raw[D::kInBandUseAt], 1);
    EXPECT_EQ(descs[0].raw[D::kInBandCountAt], 64);
    EXPECT_EQ(descs[0].length(), 64 * 4 + 6);
    EXPECT_EQ(descs[0].u16(D::kInBandRfAt), 255);
    EXPECT_EQ(descs[0].u16(D::kInBandChannelsAt), 255);

    // An NDS count of 50 is cut to 39, giving 39 × 6 + 14 = 248 bytes.
    D nds = D::nds({1, 2, 3, 4, 5, 6}, {});
    nds.set_u16(D::kNdsCountAt, 50);
    descs = {nds, D{}, D{}, D{}};
    ASSERT_EQ(validate_scte18_descriptors(descs), 1);
    EXPECT_EQ(descs[0].u16(D::kNdsCountAt), 39);
    EXPECT_EQ(descs[0].length(), 39 * 6 + 14);

    D::Vecima v;
    v.selector = -1, v.pid = 8191, v.udp_port = 100, v.gige_port = 3, v.program = 0;
    // Each out-of-range Vecima field is set to the value checked below, and the custom descriptor
    // after it is dropped.
    descs = {D::vecima(v), custom_of(4), D{}, D{}};
    ASSERT_EQ(validate_scte18_descriptors(descs), 1) << "a Vecima descriptor stands alone";
    D::Vecima fixed = descs[0].vecima_fields();
    EXPECT_EQ(fixed.selector, 0);
    EXPECT_EQ(fixed.pid, 16);
    EXPECT_EQ(fixed.udp_port, 256);
    EXPECT_EQ(fixed.gige_port, 1);
    EXPECT_EQ(fixed.program, 1);

    // A Vecima descriptor in second place is dropped and the custom one behind it moves up to
    // index 1.
    descs = {custom_of(4), D::vecima({}), custom_of(5), D{}};
    ASSERT_EQ(validate_scte18_descriptors(descs), 2) << "a Vecima descriptor behind another is dropped";
    EXPECT_EQ(descs[1].length(), 5);

    // validate_recipient derives the Vecima flag from the descriptors: set with a Vecima
    // descriptor, cleared once there is none.
    Scte18Recipient r = recipient("10.0.0.1");
    r.descriptors = {D::vecima({}), D{}, D{}, D{}};
    Scte18Block::validate_recipient(r);
    EXPECT_EQ(r.flags, Scte18Recipient::kFlagVecima);
    EXPECT_EQ(r.descriptor_count, 1);
    r.descriptors = {custom_of(3), D{}, D{}, D{}};
    Scte18Block::validate_recipient(r);
    EXPECT_EQ(r.flags, 0u);
}

// The file form is an 8-byte header and 64 entries of 1,572 bytes: 8 + 64 × 1,572 = 100,616. The
// address is in network order at 4; port 5051 (0x13BB), PID 0x1FFB and default MTU 1500 (0x05DC)
// follow little-endian from 8, and location 1001 is at 32.
TEST(Scte18, FileEntryIsByteExact) {
    Scte18Block b;
    Scte18Recipient r = recipient("10.0.0.9", 5051, "R");
    r.pid = 0x1FFB;
    r.transport = 2;
    r.repeat_rate = 5;
    r.settings_group = 3;
    r.exceptions[0] = {2, 77, 0};
    r.descriptors[0] = custom_of(2, 0x11);
    ASSERT_EQ(b.put_recipient(r), 0);
    Bytes f = b.encode_file();
    ASSERT_EQ(f.size(), 100616u);
    ByteSpan e = ByteSpan(f).subspan(8, 1572);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 36), (Bytes{0, 0, 0, 0, 10, 0, 0, 9, 0xBB, 0x13, 0xFB, 0x1F, 0xDC, 0x05, 2, 5,
                                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 1, 0xE9, 3, 0, 0}));
    // At 160 a 16-bit exception count of 1, then kind 2 and value 77, all little-endian.
    EXPECT_EQ(Bytes(e.begin() + 160, e.begin() + 168), (Bytes{1, 0, 2, 0, 77, 0, 0, 0}));
    // At 450 a descriptor count of 1, then the custom descriptor with its 16-bit length 2 and two
    // 0x11 bytes.
    EXPECT_EQ(Bytes(e.begin() + 450, e.begin() + 460), (Bytes{1, 0, 0x55, 0x43, 2, 0, 0x11, 0x11, 0, 0}));
    EXPECT_EQ(Bytes(e.begin() + 1540, e.begin() + 1543), (Bytes{1, 'R', 0}));
}

// Recipients match on address and port together: 5051 after 5050 takes a new slot, a second 5051
// replaces slot 1, and the loop's 62 more fill all 64 slots.
TEST(Scte18, PutDeleteAndSettingsGroup) {
    Scte18Block b;
    EXPECT_EQ(b.put_recipient(recipient("10.0.0.1", 0)), -1);
    EXPECT_EQ(b.put_recipient(recipient("10.0.0.1", 5050, "A")), 0);
    EXPECT_EQ(b.put_recipient(recipient("10.0.0.1", 5051, "B")), 1);
    EXPECT_EQ(b.put_recipient(recipient("10.0.0.1", 5051, "B2")), 1);
    EXPECT_EQ(b.find_recipient(ip("10.0.0.1"), 5051), 1);
    for (int i = 2; i < 64; ++i)
        ASSERT_EQ(b.put_recipient(recipient(("10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1)).c_str())), i);
    EXPECT_EQ(b.put_recipient(recipient("10.2.0.1")), -1) << "65th";
    // delete_recipients removes every match, returns how many and packs the rest forward.
    EXPECT_EQ(b.delete_recipients(ip("10.0.0.1"), 5050), 1);
    EXPECT_EQ(b.recipients[0].name, "B2");
    EXPECT_EQ(b.count, 63u);
    EXPECT_TRUE(b.delete_recipient(62));
    EXPECT_FALSE(b.delete_recipient(64));
    // The broadcast address with port 0 removes all 62 remaining recipients, and the empty block
    // is disabled.
    EXPECT_EQ(b.delete_recipients(0xFFFFFFFF, 0), 62);
    EXPECT_EQ(b.count, 0u);
    EXPECT_EQ(b.enabled, 0u);

    for (int i = 0; i < 4; ++i) {
        Scte18Recipient r = recipient(("10.3.0." + std::to_string(i + 1)).c_str());
        r.settings_group = i < 3 ? 5 : 6;
        b.put_recipient(r);
    }
    Scte18Recipient settings = recipient("10.9.9.9", 9999, "Template");
    settings.pid = 100;
    settings.transport = 1;
    settings.send_twice = 1;
    settings.descriptors[0] = custom_of(8);
    settings.locations = {2001};
    // Each group-5 member takes the template's settings and is validated, keeping its own address,
    // port, locations and name; the return is the number changed.
    EXPECT_EQ(b.apply_settings_group(settings, 5), 3);
    for (int i = 0; i < 3; ++i) {
        const Scte18Recipient& r = b.recipients[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.pid, 100);
        EXPECT_EQ(r.descriptor_count, 1);
        EXPECT_EQ(r.send_twice, 0) << "validated: TCP clears send twice";
        EXPECT_EQ(r.ip, ip(("10.3.0." + std::to_string(i + 1)).c_str()));
        EXPECT_EQ(r.port, 5050);
        EXPECT_EQ(r.locations[0], 1001u);
        EXPECT_EQ(r.name, "Head end");
    }
    // The group-6 recipient keeps the default PID 8188, and group 0 changes none.
    EXPECT_EQ(b.recipients[3].pid, 8188);
    EXPECT_EQ(b.apply_settings_group(settings, 0), 0);
}

TEST(Scte18, UnitRecordLayout) {
    Scte18Block b;
    Scte18Recipient r = recipient("10.0.0.9", 5050, "R");
    r.settings_group = 5;
    r.exclude_start_time = 1;
    r.startup_repeats = 3;
    r.flags = Scte18Recipient::kFlagNoAbort;
    r.duration_from_audio = 1;
    r.details_major = 7;
    r.details_minor = 1;
    r.exceptions[0] = {1, 12, 3};
    r.exceptions[1] = {2, 0x1234, 0};
    const std::array<D::Channel, 1> channels{{{9, 0x0304}}};
    const std::array<std::array<std::uint16_t, 3>, 1> nds_channels{{{7, 8, 9}}};
    r.descriptors = {D::in_band(true, 7, 0x0102, channels), D::nds({1, 2, 3, 4, 5, 6}, nds_channels),
                     D::custom(Bytes{0x80, 0x02, 0xAA, 0xBB}), D{}};
    b.put_recipient(r);
    Bytes img = b.to_unit_image(0, 1);
    // The 972-byte unit record follows 16 bytes of prefix and table header; the length word is 972
    // + 8 = 980. The address is in network order at 4, port 5050 (0x13BA) big-endian at 10,
    // default PID 8188 at 180.
    ASSERT_EQ(img.size(), 16u + 972u);
    EXPECT_EQ(get_be32(img, 0), 980u);
    ByteSpan u = ByteSpan(img).subspan(16);
    EXPECT_EQ(Bytes(u.begin(), u.begin() + 12), (Bytes{0x28, 0, 0, 0x4D, 10, 0, 0, 9, 0, 0, 0x13, 0xBA}));
    EXPECT_EQ(get_be32(u, 176), 2u);
    EXPECT_EQ(get_be32(u, 180), 8188u);
    EXPECT_EQ(Bytes(u.begin() + 204, u.begin() + 226),
              (Bytes{0, 0, 0xFC, 7, 0xFC, 1, 0, 0, 0, 0, 0, 2, 0xFF, 0xFC, 12, 0xFC, 3, 0x7F, 0xFF, 0xFF, 0x12, 0x34}));
    // The in-band descriptor goes out as two entries, NDS is tagged 0xE8 with its channels, custom
    // bytes pass as given: 5 + 6 + 24 + 4 = 39 bytes.
    const Bytes descriptors = {
        0x00, 3, 7, 0x01, 0x02,                                         // in-band details channel
        0x01, 4, 1, 9, 0x03, 0x04,                                      // in-band exception channels
        0xE8, 22, 0, 13, 0xF9, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 1,  // NDS
        0, 7, 0, 8, 0, 9,                                               //
        0x80, 0x02, 0xAA, 0xBB};                                        // custom
    EXPECT_EQ(get_be32(u, 456), descriptors.size());
    EXPECT_EQ(Bytes(u.begin() + 460, u.begin() + 460 + static_cast<std::ptrdiff_t>(descriptors.size())), descriptors);
    // The area length is at 456, the descriptors from 460, and a zero byte follows them.
    EXPECT_EQ(u[460 + descriptors.size()], 0);
}

TEST(Scte18, VecimaRecipientSendsOnlyTheVecimaForm) {
    Scte18Block b;
    Scte18Recipient r = recipient("10.0.0.9");
    // The seven fields are both addresses, selector 1, PID 100, UDP port 5000, then 2 and 3.
    D::Vecima v{ip("239.1.2.3"), ip("232.0.0.9"), 1, 100, 5000, 2, 3};
    r.descriptors[0] = D::vecima(v);
    b.put_recipient(r);
    Bytes img = b.to_unit_image(0, 1);
    ByteSpan u = ByteSpan(img).subspan(16);
    // The image carries only the Vecima form: one 18-byte descriptor with both addresses and port
    // 5000 (0x1388), then three 23-byte blocks at 40 + 44k that differ only in index byte k.
    EXPECT_EQ(u[3] & 0x20, 0x20) << "Vecima bit of the option word";
    EXPECT_EQ(get_be32(u, 456), 18u);
    ByteSpan area = u.subspan(460);
    EXPECT_EQ(Bytes(area.begin(), area.begin() + 18),
              (Bytes{0xE2, 16, 'M', 'R', 'V', 239, 1, 2, 3, 232, 0, 0, 9, 0x13, 0x88, 0, 3, 2}));
    for (std::uint8_t k = 0; k < 3; ++k) {
        const std::size_t at = 40 + 44u * k;
        EXPECT_EQ(Bytes(area.begin() + static_cast<std::ptrdiff_t>(at), area.begin() + static_cast<std::ptrdiff_t>(at + 23)),
                  (Bytes{0, 0, 0, 19, 0xE1, 17, 'M', 'R', 'V', 0, 100, k, 239, 1, 2, 3, 232, 0, 0, 9, 0x13, 0x88, 2}))
            << int(k);
    }
}

// Five recipients vary every field, with exception slot 47 set; after normalise the first keeps
// all four descriptors.
TEST(Scte18, UnitImageRoundTrip) {
    Scte18Block b;
    for (int i = 0; i < 5; ++i) {
        Scte18Recipient r = recipient(("10.0.0." + std::to_string(i + 1)).c_str(), static_cast<std::uint16_t>(5050 + i),
                                      ("Recipient " + std::to_string(i)).c_str());
        r.settings_group = static_cast<std::uint8_t>(i * 7);
        r.flags = i % 2 ? Scte18Recipient::kFlagNoAbort : 0;
        r.pid = static_cast<std::uint16_t>(100 + i);
        r.mtu = 1316;
        r.transport = static_cast<std::uint8_t>(i % 3);
        r.repeat_rate = 30;
        r.oob_details_source = 11, r.details_major = 1023, r.details_minor = 2, r.oob_audio_source = 12;
        r.discontinuity = 1, r.send_twice = 1, r.exclude_start_time = 1, r.exclude_crawl_text = i % 2 ? 1 : 0;
        r.duration_from_audio = 1, r.startup_repeats = 7;
        r.locations = {1001, 48201, 501};
        r.exceptions[0] = {1, 5, 1};
        r.exceptions[1] = {2, 400, 0};
        r.exceptions[47] = {1, 1000, 999};
        b.put_recipient(r);
    }
    const std::array<D::Channel, 2> channels{{{1, 2}, {255, 0xFFFF}}};
    const std::array<std::array<std::uint16_t, 3>, 2> nds_channels{{{1, 2, 3}, {0xFFFF, 0, 7}}};
    b.recipients[0].descriptors = {D::in_band(true, 7, 0x0102, channels), D::nds({1, 2, 3, 4, 5, 6}, nds_channels),
                                   D::custom(Bytes{0x80, 0x02, 0xAA, 0xBB}), D::in_band(false, 0, 0, channels)};
    b.recipients[1].descriptors[0] = D::vecima({ip("239.1.2.3"), ip("232.0.0.9"), 0, 100, 5000, 2, 3});
    b.recipients[2].descriptors = {D::in_band(true, 3, 4, {}), D::custom(Bytes{0x90, 0}), D{}, D{}};
    b.normalise();
    ASSERT_EQ(b.recipients[0].descriptor_count, 4);

    Scte18Block back;
    // Slices of two records start at 0, 2 and 4, the last holding only record 4; the count of 5
    // comes from the first slice.
    ASSERT_TRUE(back.from_unit_image(ByteSpan(b.to_unit_image(0, 2)).subspan(8), 0, 2));
    EXPECT_EQ(back.count, 5u);
    ASSERT_TRUE(back.from_unit_image(ByteSpan(b.to_unit_image(2, 2)).subspan(8), 2, 2));
    ASSERT_TRUE(back.from_unit_image(ByteSpan(b.to_unit_image(4, 2)).subspan(8), 4, 2));
    back.normalise();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(back.recipients[i], b.recipients[i]) << i;
    EXPECT_EQ(back, b);
    Bytes short_reply = b.to_unit_image(0, 2);
    // A reply one byte short of two 972-byte records is refused.
    EXPECT_FALSE(back.from_unit_image(ByteSpan(short_reply).subspan(8, 8 + 2 * 972 - 1), 0, 2));
}

// A version-1 block: 8-byte header and 64 entries of 964 bytes, names at 932.
Bytes version1_block(std::uint32_t count) {
    // 8 + 64 × 964 = 61,704 bytes; the header and every entry are little-endian.
    Bytes b(8 + 64 * 964, 0);
    put_le32(b, 0, 1);
    put_le32(b, 4, count);
    for (std::size_t i = 0; i < 64; ++i) {
        MutableByteSpan e = MutableByteSpan(b).subspan(8 + i * 964, 964);
        // Each entry gets its own address, port 5050 at 8, PID 300 at 10 and location 1001 at 32.
        put_le32(e, 4, ip(("10.0.0." + std::to_string(i + 1)).c_str()));
        put_le16(e, 8, 5050);
        put_le16(e, 10, 300);
        put_le32(e, 32, 1001);
        put_le16(e, 450, 1);  // the old descriptor area is not taken over
        e[452] = 0xEE;
        put_text(e, 932, 31, "Old " + std::to_string(i));
    }
    return b;
}

TEST(Scte18, Version1BlockIsConvertedAndMarkedChanged) {
    testing::TempFolder dir;
    const std::string path = dir.file("v1.cfg");
    {
        ConfigFileHandle h;
        ASSERT_TRUE(create_config_file(path, h));
        // Written as version 1 under the SCTE-18 tag; loading converts it and sets a marker that
        // after_load clears while marking the block changed.
        ASSERT_TRUE(write_block(version1_block(64), 1, false, h, Scte18Block::kSpec.tag));
        close_config_file(h);
    }
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    Scte18Block b;
    load_block(b, h);
    close_config_file(h);
    EXPECT_TRUE(b.converted_from_version_1());
    b.after_load();
    EXPECT_TRUE(b.changed);
    EXPECT_FALSE(b.converted_from_version_1());
    // Converted entries keep name and PID but no descriptors, and slot 62 on is empty.
    EXPECT_EQ(b.count, 62u) << "a version-1 block with 64 devices keeps 62";
    EXPECT_EQ(b.recipients[61].name, "Old 61");
    EXPECT_EQ(b.recipients[61].pid, 300);
    EXPECT_EQ(b.recipients[0].descriptor_count, 0);
    EXPECT_TRUE(b.recipients[0].descriptors[0].empty());
    EXPECT_EQ(b.recipients[62], Scte18Recipient{});

    Scte18Block few;
    // Decoding version 1 directly keeps only entries below the header count; the same bytes
    // declared as version 3 are refused.
    ASSERT_TRUE(few.decode_file(version1_block(3), 1));
    EXPECT_EQ(few.count, 3u) << "entries from the count on are cleared";
    EXPECT_FALSE(few.decode_file(version1_block(3), 3));
}

TEST(Scte18, RecipientFromOlderDevice) {
    // A 1,024-byte little-endian record: type at 0, port 4, PID 8, MTU 10, four 16-bit sources
    // from 12, flag byte at 20, 8-byte exception records from 32, name at 992.
    Bytes dev(1024, 0);
    put_le32(dev, 0, 3);
    put_le16(dev, 4, 5060);
    put_le16(dev, 8, 200);
    put_le16(dev, 10, 1400);
    put_le16(dev, 12, 21);
    put_le16(dev, 14, 22);
    put_le16(dev, 16, 23);
    put_le16(dev, 18, 24);
    dev[20] = 0x01 | 0x08 | 0x10 | 0x20 | 0x40;  // repeat, start time, twice, discontinuity, duration
    auto exception = [&](std::size_t k, std::uint32_t kind, std::uint16_t a, std::uint16_t b) {
        put_le32(dev, 32 + 8 * k, kind);
        put_le16(dev, 36 + 8 * k, a);
        put_le16(dev, 38 + 8 * k, b);
    };
    exception(0, 1, 5, 6);
    exception(1, 0, 300, 0);
    // Kind 7, kind 1 with both values 0 and kind 0 with a 0 first value are skipped; the all-zero
    // record 6 ends the list, so record 7 is never read.
    exception(2, 7, 1, 1);  // unusable kind: skipped
    exception(3, 1, 0, 0);  // empty values
    exception(4, 1, 0, 0);
    put_le32(dev, 36 + 8 * 4, 0);
    exception(5, 0, 0, 9);  // out-of-band without a source
    // record 6 is all zero and ends the list
    exception(7, 1, 8, 8);
    put_text(dev, 992, 31, "Legacy");
    const LocationList locs = {1001, 501};

    auto r = Scte18Block::recipient_from_older_device(OlderDevice{dev}, 4, ip("10.0.0.1"), locs);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->port, 5060);
    EXPECT_EQ(r->pid, 200);
    EXPECT_EQ(r->mtu, 1400);
    EXPECT_EQ(r->transport, 1) << "type 3 is TCP";
    // Type 3 is TCP, so the repeat rate is 0 despite its bit; the set start-time bit gives
    // exclude_start_time 0.
    EXPECT_EQ(r->repeat_rate, 0) << "no repeats over TCP";
    EXPECT_EQ(r->oob_details_source, 21);
    EXPECT_EQ(r->oob_audio_source, 22);
    EXPECT_EQ(r->details_major, 23);
    EXPECT_EQ(r->details_minor, 24);
    EXPECT_EQ(r->exclude_start_time, 0);
    EXPECT_EQ(r->exclude_crawl_text, 1);
    EXPECT_EQ(r->duration_from_audio, 1);
    EXPECT_EQ(r->settings_group, 4);
    EXPECT_EQ(r->name, "Legacy");
    EXPECT_EQ(r->location_count, 2);
    ASSERT_EQ(r->exception_count, 2);
    EXPECT_EQ(r->exceptions[0], (Scte18Exception{1, 5, 6}));
    // An older kind-0 record with value 300 comes in as kind 2.
    EXPECT_EQ(r->exceptions[1], (Scte18Exception{2, 300, 0}));
    EXPECT_EQ(r->descriptor_count, 0);

    // Type 1 gives UDP, so the repeat, twice and discontinuity bits survive, the repeat bit giving
    // rate 10; bytes from 604 form the Vecima descriptor, PID at 612, UDP port 614, GigE port 616,
    // program 618, addresses at 620 and 624.
    put_le32(dev, 0, 1);
    dev[604] = 'V', dev[605] = 'R', dev[606] = 'M', dev[608] = 0xE1;
    put_le16(dev, 612, 300);
    put_le16(dev, 614, 6000);
    put_le16(dev, 616, 2);
    put_le16(dev, 618, 9);
    put_le32(dev, 620, ip("239.0.0.1"));
    put_le32(dev, 624, ip("232.0.0.2"));
    r = Scte18Block::recipient_from_older_device(OlderDevice{dev}, 0, ip("10.0.0.1"), locs);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->transport, 0);
    EXPECT_EQ(r->repeat_rate, 10);
    EXPECT_EQ(r->send_twice, 1);
    EXPECT_EQ(r->discontinuity, 1);
    ASSERT_EQ(r->descriptor_count, 1);
    D::Vecima v = r->descriptors[0].vecima_fields();
    EXPECT_EQ(v.igmp2, ip("239.0.0.1"));
    EXPECT_EQ(v.igmp3, ip("232.0.0.2"));
    EXPECT_EQ(v.pid, 300);
    EXPECT_EQ(v.udp_port, 6000);
    EXPECT_EQ(v.gige_port, 2);
    EXPECT_EQ(v.program, 9);
    EXPECT_EQ(r->flags, Scte18Recipient::kFlagVecima);

    // Type 5 yields no recipient.
    put_le32(dev, 0, 5);
    EXPECT_FALSE(Scte18Block::recipient_from_older_device(OlderDevice{dev}, 0, ip("10.0.0.1"), locs));
}

}  // namespace
}  // namespace ondrel
