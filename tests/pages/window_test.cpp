// The pages within the window: a page change writes the pages' pending changes to the site file, the
// notice asks before closing, and a site switch shows the new site on every page.
#include <gtest/gtest.h>

#include <memory>

#include "app/ops/main_window_ops.h"
#include "app/ops/startup.h"
#include "pages_fixture.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

int page_index(const char* name) {
    const auto& pages = ViewModel::main_pages();
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].first == name) return i;
    return -1;
}

TEST(PagesInTheWindow, APageChangeWritesThePendingChangesFirstAndKeepsTheNotice) {
    PagesFixture f;
    f.c("pgcMain").setItemIndex(page_index("tab_eas_cfg"));
    f.edit("edit_station_id", QString("KXYZ"));
    f.edit("spin_scg_repeat", 4);
    pgc_main_change(*f.ctx, page_index("tab_audio_cfg"));
    auto saved = std::make_unique<SiteConfig>();
    ASSERT_TRUE(saved->load(f.ctx->state.site_config_file));
    EXPECT_EQ(saved->system_settings.station_id, "KXYZ    ");
    EXPECT_EQ(saved->chargen.crawl_repeat, 4);
    EXPECT_TRUE(f.marked().empty());
    EXPECT_FALSE(f.cfg().config_changed);
    EXPECT_TRUE(f.notice()) << "the unit still has to be programmed";
}

TEST(PagesInTheWindow, ClosingWithTheNoticeAsksAndYesProgramsTheUnit) {
    static int programmed = 0;
    programmed = 0;
    auto* previous = program_configuration_hook;
    program_configuration_hook = [](AppContext&) { ++programmed; };
    for (bool yes : {false, true}) {
        PagesFixture f;
        f.edit("spin_num_rings", 3);
        f.op.answers.push_back(yes);
        EXPECT_TRUE(form_close_query(*f.ctx));
        ASSERT_EQ(f.op.titles(), std::vector<QString>{kProgramNowTitle});
        EXPECT_EQ(f.op.messages[0].text, kProgramNowQuestion);
    }
    EXPECT_EQ(programmed, 1);
    program_configuration_hook = previous;
}

TEST(PagesInTheWindow, FormDestroyWritesThePagesChanges) {
    PagesFixture f;
    f.edit("spin_ip_ttl", 99);
    f.restart();
    EXPECT_EQ(f.cfg().network_card.main_settings.ip_ttl, 99u);
    EXPECT_EQ(f.c("spin_ip_ttl").position(), 99);
}

TEST(PagesInTheWindow, ASiteSwitchShowsTheNewSiteAndHidesTheNotice) {
    PagesFixture f;
    f.edit("spin_scg_line", 7);
    pgc_main_change(*f.ctx, 0);
    switch_site(*f.ctx, "Other Site");
    EXPECT_EQ(f.c("spin_scg_line").position(), 2) << "a new site starts from the defaults";
    EXPECT_FALSE(f.notice());
    EXPECT_EQ(f.c("grid_users").lines().size(), 1);
}

TEST(PagesInTheWindow, TheAboutMemoAndTheUtilityButtonsAreThere) {
    PagesFixture f;
    f.cfg().board_info.firmware_version = (8 << 16) | 9;
    build_pages(*f.ctx, false);
    EXPECT_NE(f.c("mmoAbout").lines().join("\n").indexOf("8.09"), -1);
    for (const char* name : {"btnGOflash", "btn_abort_all_endecs", "btnEncoder", "btnTerm"})
        EXPECT_TRUE(f.ctx->vm.has(name)) << name;
    EXPECT_FALSE(f.c("pnlUpgradeFirmware").visible());
    EXPECT_EQ(f.c("cboEncode").lines().size(), 51);
    EXPECT_TRUE(f.c("cboEncode").line(f.c("cboEncode").itemIndex()).startsWith("RWT - ")) << "the weekly test first";
}

}  // namespace
}  // namespace ondrel
