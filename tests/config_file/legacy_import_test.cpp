// Import of older named-section files, built here section by section.
#include <gtest/gtest.h>

#include "config/site_config.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using testing::LegacyFileWriter;
using testing::TempFolder;

constexpr std::uint32_t kServerIp = 0x0A01A8C0;  // 192.168.1.10

// 64 county records of 98 bytes; record 2 is the county of license.
Bytes counties_section() {
    Bytes b(64 * 98, 0);
    put_le32(b, 0 * 98, 1003);   // Baldwin, AL
    put_le32(b, 1 * 98, 13009);  // Baldwin, GA
    put_le32(b, 2 * 98, 1001);   // Autauga, AL
    b[2 * 98 + 96] = 1;
    return b;
}

// 24 telephone user records of 72 bytes; record 0 is a user named "Annie" with PIN 123456.
Bytes users_section() {
    Bytes b(24 * 72, 0);
    put_le32(b, 0, 123456u << 3);
    b[4] = 1;
    put_le32(b, 8, 13009);
    put_text(b, 40, 31, "Annie");
    return b;
}

// The older device tables: server entry 0 at 192.168.1.10 chosen by device 0 (an EAC server, type 0)
// and device 1 (an SCTE-18 recipient, type 2), and by the IP switch record of "TRVLMAIN".
void add_older_tables(LegacyFileWriter& w) {
    Bytes trvlmain(252, 0);
    put_le32(trvlmain, 128 + 0, 1);  // IP switches enabled
    put_le32(trvlmain, 128 + 4, 0);  // no port: 9100
    put_le32(trvlmain, 128 + 16, 1);
    Bytes servers(64 * 256, 0);
    put_le32(servers, 0, kServerIp);
    put_le64(servers, 24, 1ull << 1);  // county slot 1: Baldwin, GA
    Bytes devices(8 * 1024, 0);
    for (int i = 0; i < 2; ++i) {
        std::size_t d = static_cast<std::size_t>(i) * 1024;
        put_le32(devices, d + 0, i == 0 ? 0 : 2);
        put_le32(devices, d + 4, 5000);
        put_le64(devices, d + 668, 1);
        put_text(devices, d + 992, 31, i == 0 ? "Head End" : "Cable Box");
    }
    w.section("TRVLMAIN", trvlmain).section("DVS DEVS", servers).section("MESSGDVS", devices);
}

TEST(LegacyImport, AVersion690FileTakesItsSectionsAndStillNeedsASave) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    LegacyFileWriter w(6, 90);
    w.main_info().section("COUNTIES", counties_section()).section("TELUSERS", users_section());
    w.write(path);
    SiteConfig cfg;
    EXPECT_FALSE(cfg.load(path)) << "imported, not yet in the current format";
    EXPECT_EQ(cfg.counties.entries[0].code, 1001u) << "the county of license comes first";
    EXPECT_EQ(cfg.counties.entries[2].code, 1003u);
    EXPECT_EQ(cfg.users.users[1].name, "Annie");
    EXPECT_EQ(cfg.users.users[1].pin, "123456");
    EXPECT_EQ(cfg.users.users[0].counties[0], 1001u);
    EXPECT_EQ(cfg.dvs168.count, 0u) << "6.90 files carry their own tables, none here";

    ASSERT_TRUE(cfg.save(path));
    SiteConfig back;
    EXPECT_TRUE(back.load(path));
    EXPECT_EQ(back.users.users[1].name, "Annie");
    EXPECT_EQ(back.counties.entries[0].code, 1001u);
}

TEST(LegacyImport, AVersion689FileConvertsTheOlderDeviceTables) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    LegacyFileWriter w(6, 89);
    w.main_info().section("COUNTIES", counties_section());
    add_older_tables(w);
    w.write(path);
    SiteConfig cfg;
    EXPECT_FALSE(cfg.load(path));
    ASSERT_EQ(cfg.dvs168.count, 1u);
    EXPECT_EQ(cfg.dvs168.servers[0].ip, kServerIp);
    EXPECT_TRUE(cfg.dvs168.enabled);
    ASSERT_EQ(cfg.scte18.count, 1u);
    EXPECT_EQ(cfg.scte18.recipients[0].ip, kServerIp);
    ASSERT_EQ(cfg.ip_switch.count, 1u);
    EXPECT_EQ(cfg.ip_switch.devices[0].ip, kServerIp);
    EXPECT_EQ(cfg.ip_switch.devices[0].port, 9100u);
    EXPECT_EQ(cfg.ip_switch.devices[0].name, "IP Switch 1");
    EXPECT_EQ(cfg.ip_switch.devices[0].locations[0], 13009u) << "locations from the server's county mask";
}

TEST(LegacyImport, MissingOrShortSectionsLeaveTheirBlocksAtDefaults) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    LegacyFileWriter w(6, 89);
    w.main_info().section("COUNTIES", Bytes(100, 0xFF)).section("TRVLMAIN", Bytes(252, 0));
    w.write(path);
    SiteConfig cfg;
    EXPECT_FALSE(cfg.load(path));
    SiteConfig defaults;
    EXPECT_EQ(cfg.counties.encode_file(), defaults.counties.encode_file());
    EXPECT_EQ(cfg.dvs168.count, 0u);
    EXPECT_EQ(cfg.users.encode_file().size(), defaults.users.encode_file().size());
}

TEST(LegacyImport, FilesBelowSixOrWithoutMainInformationAreRefused) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    LegacyFileWriter(5, 99).main_info().section("COUNTIES", counties_section()).write(path);
    SiteConfig cfg;
    EXPECT_FALSE(cfg.import_legacy(path));
    LegacyFileWriter(6, 90).section("COUNTIES", counties_section()).section("X", Bytes(10)).write(path);
    EXPECT_FALSE(cfg.import_legacy(path));
}

// A main information major version of 32768 or more does not fit the packed version: it reads as a
// very new file instead of wrapping round to a negative version that refuses the file.
TEST(LegacyImport, AHugeMainInformationVersionReadsAsAVeryNewFile) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    LegacyFileWriter w(6, 90);
    Bytes main(269, 0);
    put_le16(main, 0, 64774);
    put_le16(main, 2, 1);
    w.section("MAININFO", main).section("COUNTIES", counties_section());
    w.write(path);
    SiteConfig cfg;
    EXPECT_TRUE(cfg.import_legacy(path));
    EXPECT_EQ(cfg.counties.entries[0].code, 1001u);
}

// The section walk ends at the file's section count and at most 4,096 sections in: a file of millions
// of tiny sections costs no more than a real one. The first section of a name is the one taken.
TEST(LegacyImport, TheSectionWalkIsBounded) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    auto file_with_main_info_at = [&](int fillers) {
        LegacyFileWriter w(6, 90);
        for (int i = 0; i < fillers; ++i) w.section("F", Bytes(1, 0));
        w.main_info().section("COUNTIES", counties_section()).section("COUNTIES", Bytes(64 * 98, 0));
        w.write(path);
    };
    SiteConfig cfg;
    file_with_main_info_at(4093);
    EXPECT_TRUE(cfg.import_legacy(path)) << "the 4,094th section is found";
    EXPECT_EQ(cfg.counties.entries[0].code, 1001u) << "the first COUNTIES section counts";
    file_with_main_info_at(4096);
    EXPECT_FALSE(cfg.import_legacy(path)) << "the 4,097th section is not looked at";
}

}  // namespace
}  // namespace ondrel
