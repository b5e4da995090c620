// Reading the older site database and naming its units: the model alone.
#include <gtest/gtest.h>

#include "legacy_site_db_writer.h"
#include "sites/export_path.h"
#include "sites/legacy_site_db.h"

namespace ondrel {
namespace {

using testing::LegacySiteDbWriter;

std::optional<std::vector<LegacySiteRecord>> parse(const Bytes& image) { return parse_legacy_site_db(image); }

TEST(LegacySiteDb, RefusesWhatIsNotADatabase) {
    LegacySiteDbWriter ok;
    ok.primary();
    const Bytes one_record = ok.bytes(false);
    const Bytes short_file(one_record.begin(), one_record.end() - 1);
    Bytes longer_length_byte = ok.bytes();
    longer_length_byte[0] = 33;  // one character more than the banner
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"one byte short of a record", short_file},
        {"another banner", LegacySiteDbWriter(2, "Quorra SITE INFORMATION DATABASF").primary().bytes()},
        {"length byte beyond the banner", longer_length_byte},
        {"version 0", LegacySiteDbWriter(0).primary().bytes()},
        {"version 5", LegacySiteDbWriter(5).primary().bytes()},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse(c.image)) << c.what;
    for (std::uint16_t version : {1, 4})
        EXPECT_TRUE(parse(LegacySiteDbWriter(version).primary().bytes())) << "version " << version;
    EXPECT_TRUE(parse(LegacySiteDbWriter(1, "Salvect SITE INFORMATION DATABASE").primary().bytes()));
}

TEST(LegacySiteDb, ReadsOneRecordFewerThanTheBlocksButAlwaysThePrimaryUnit) {
    LegacySiteDbWriter db;
    db.primary(0x0100000A, 4000, "555-0100")
        .unit(7, "North");
    // Exactly one record block behind the header.
    auto primary_only = parse(LegacySiteDbWriter().primary(0, 4000).bytes(false));
    ASSERT_TRUE(primary_only);
    ASSERT_EQ(primary_only->size(), 1u);
    EXPECT_EQ((*primary_only)[0].tcp_port, 4000);
    // Two blocks: the second is not read.
    EXPECT_EQ(parse(db.bytes(false))->size(), 1u);
    auto both = parse(db.bytes(true));
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[0].ip_address, 0x0100000Au);
    EXPECT_EQ((*both)[0].telephone, "555-0100");
    EXPECT_EQ((*both)[1].index, 1u);
    EXPECT_EQ((*both)[1].site_number, 7);
    EXPECT_EQ((*both)[1].name, "North");
}

TEST(LegacySiteDb, ListedUnitsEndAtTheFirstRecordWithoutNumberOrName) {
    struct Case {
        const char* what;
        std::uint16_t site_number;
        const char* name;
    } cases[] = {{"site number 0", 0, "C"}, {"site number 256", 256, "C"}, {"empty name", 9, ""}};
    for (const auto& c : cases) {
        LegacySiteDbWriter db;
        db.primary().unit(1, "A").unit(c.site_number, c.name).unit(4, "D");
        EXPECT_EQ(parse(db.bytes())->size(), 2u) << c.what;
    }
    LegacySiteDbWriter db;
    db.primary().unit(255, "A");
    EXPECT_EQ(parse(db.bytes())->size(), 2u) << "site number 255 is a unit";
}

TEST(LegacySiteDb, NeverReadsMoreThan127Records) {
    LegacySiteDbWriter db;
    db.primary();
    for (int i = 1; i < 200; ++i) db.unit(static_cast<std::uint16_t>(i % 255 + 1), "Unit");
    EXPECT_EQ(parse(db.bytes())->size(), 127u);
}

TEST(LegacySiteDb, UnitFileAndSiteNames) {
    struct Case {
        std::size_t index;
        std::uint16_t site_number;
        const char* stored_name;
        const char* file;
        const char* site;
    } cases[] = {
        {0, 44, "Anything", "KXsys.cfg", "default_ondrel_config"},
        {1, 7, "North Hub.", "KXsys007.cfg", "North Hub"},
        {3, 12, "AB", "KXsys012.cfg", "AB003"},
        {3, 12, "A", "KXsys012.cfg", "003"},
        {5, 255, "a/b", "KXsys255.cfg", "ab005"},
        {9, 100, "Head:End", "KXsys100.cfg", "HeadEnd"},
    };
    for (const auto& c : cases) {
        LegacySiteRecord r;
        r.index = c.index;
        r.site_number = c.site_number;
        r.name = c.stored_name;
        EXPECT_EQ(legacy_unit_file_name(r), c.file) << c.stored_name;
        EXPECT_EQ(legacy_unit_site_name(r), c.site) << c.stored_name;
    }
}

TEST(LegacySiteDb, ClashSuffixKeepsTheNameWithin31Characters) {
    EXPECT_EQ(site_name_with_clash_suffix("North", 2), "North~2");
    EXPECT_EQ(site_name_with_clash_suffix("default_ondrel_config", 0), "default_ondrel_config~0");
    const std::string longest(31, 'x');
    EXPECT_EQ(site_name_with_clash_suffix(longest, 126), std::string(27, 'x') + "~126");
}

TEST(ExportPath, CutsOnlyTheFileNameAtItsFirstFullStop) {
    struct Case {
        const char* chosen;
        std::optional<std::string> written;
    } cases[] = {
        {"/data/site.cfg", "/data/site.cfg"},
        {"/data/site.v2.cfg", "/data/site.cfg"},
        {"/data/site", "/data/site.cfg"},
        {"/srv/ondrel.d/backups/site.txt", "/srv/ondrel.d/backups/site.cfg"},
        {"/srv/ondrel.d/site", "/srv/ondrel.d/site.cfg"},
        {"ab", std::nullopt},
        {"/data/.cfg", std::nullopt},
        {"/data/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(config_export_path(c.chosen), c.written) << c.chosen;
}

}  // namespace
}  // namespace ondrel
