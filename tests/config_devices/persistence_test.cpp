// The four device tables through a configuration file: saved, loaded back, post-load step applied.
#include <gtest/gtest.h>

#include "config/dvs168.h"
#include "config/ip_switch.h"
#include "config/ip_text.h"
#include "config/scte18.h"
#include "config/vision.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

// Dereferences the parsed result without a check, so only well-formed dotted text is passed.
std::uint32_t ip(const char* text) { return *ip_from_text(text); }

// One block of each kind; all() gives them in one fixed order, used alike for saving, loading and
// the post-load step.
struct Tables {
    IpSwitchBlock ip_switch;
    Dvs168Block dvs168;
    Scte18Block scte18;
    VisionBlock vision;
    std::vector<ConfigBlock*> all() { return {&dvs168, &vision, &scte18, &ip_switch}; }
};

void fill(Tables& t) {
    IpSwitchDevice sw;
    sw.ip = ip("10.0.0.1"), sw.port = 9100, sw.name = "Switch", sw.locations = {1001, 600};
    // Index 3 leaves slots 0 to 2 empty; after_load compacts them, which is why the loaded device
    // is checked at index 0.
    t.ip_switch.put_device(sw, 3);  // a hole in front: the post-load step compacts it

    Dvs168Server s;
    s.ip = ip("10.0.0.2"), s.port = 4098, s.flags = Dvs168Server::kFtp, s.name = "EAC";
    s.ftp_user = "user", s.ftp_password = "pass", s.locations = {48201};
    t.dvs168.put_server(s);
    // The same address with another port and flags is kept as a second server, as the count of 2
    // for this block later confirms.
    s.flags = Dvs168Server::kEasText, s.token_or_address = 3, s.port = 4099;
    t.dvs168.put_server(s);

    Scte18Recipient r;
    r.ip = ip("10.0.0.3"), r.name = "Head end", r.settings_group = 2, r.locations = {1001};
    r.exceptions[0] = {1, 4, 5};
    const std::array<std::array<std::uint16_t, 3>, 1> nds_channels{{{7, 8, 9}}};
    // Two real descriptors and two empty ones, so the loaded recipient reports a descriptor count
    // of 2.
    r.descriptors = {Scte18Descriptor::nds({1, 2, 3, 4, 5, 6}, nds_channels),
                     Scte18Descriptor::custom(Bytes{0x80, 1, 2}), {}, {}};
    t.scte18.put_recipient(r);

    VisionEntry v;
    v.ip = ip("10.0.0.4"), v.port = 59901, v.name = "Overlay", v.resolution = 2;
    t.vision.put_device(v);
    t.vision.display.crawl_speed = 6;
    t.vision.display.crawl_colours[0] = 0x12345600;
}

// Every block is saved into a fresh file in a temporary folder and the handle closed before the
// file is reopened and each block loaded into a fresh table; current-version data must leave
// changed clear after after_load.
TEST(DeviceTables, SaveAndLoadRoundTrip) {
    testing::TempFolder dir;
    const std::string path = dir.file("site.cfg");
    Tables saved;
    fill(saved);
    {
        ConfigFileHandle h;
        ASSERT_TRUE(create_config_file(path, h));
        for (ConfigBlock* b : saved.all()) ASSERT_TRUE(save_block(*b, h, path, false)) << b->spec().name;
        close_config_file(h);
    }
    Tables loaded;
    ConfigFileHandle h;
    ASSERT_TRUE(open_for_update(path, h));
    for (ConfigBlock* b : loaded.all()) {
        load_block(*b, h);
        b->after_load();
        EXPECT_FALSE(b->changed) << b->spec().name;
    }
    close_config_file(h);

    // The saved tables run the same post-load step, so both sides are compacted before comparison.
    for (ConfigBlock* b : saved.all()) b->after_load();
    EXPECT_EQ(loaded.ip_switch, saved.ip_switch);
    EXPECT_EQ(loaded.ip_switch.devices[0].name, "Switch");
    EXPECT_EQ(loaded.dvs168, saved.dvs168);
    EXPECT_EQ(loaded.dvs168.servers[1].token_or_address, 3u);
    EXPECT_EQ(loaded.scte18, saved.scte18);
    EXPECT_EQ(loaded.scte18.recipients[0].descriptor_count, 2);
    EXPECT_EQ(loaded.vision, saved.vision);
    EXPECT_EQ(loaded.vision.display.crawl_speed, 6u);

    for (ConfigBlock* b : loaded.all()) {
        nlohmann::ordered_json j = b->to_json();
        // Every block holds one entry except the DVS-168 block, which holds two.
        EXPECT_EQ(j["count"], 1 + (b == &loaded.dvs168 ? 1 : 0)) << b->spec().name;
    }
    EXPECT_EQ(loaded.ip_switch.to_json()["devices"][0]["ip_address"], "10.0.0.1");
}

// Decoding refuses bytes declared one version above the block's own and, at the right version, a
// payload one byte short.
TEST(DeviceTables, OtherVersionsGiveTheDefaults) {
    Tables t;
    fill(t);
    for (ConfigBlock* b : t.all()) {
        Bytes data = b->encode_file();
        EXPECT_FALSE(b->decode_file(data, b->spec().version + 1)) << b->spec().name;
        EXPECT_FALSE(b->decode_file(ByteSpan(data).first(data.size() - 1), b->spec().version)) << b->spec().name;
    }
}

}  // namespace
}  // namespace ondrel
