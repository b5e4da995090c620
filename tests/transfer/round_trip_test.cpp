// Programming a full configuration into the unit and retrieving it into a fresh site.
#include "config/site_config.h"
#include "transfer_fixture.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using RoundTrip = TransferTest;

void expect_same_blocks(const SiteConfig& a, const SiteConfig& b) {
    auto x = unit_blocks(a), y = unit_blocks(b);
    ASSERT_EQ(x.size(), y.size());
    auto ja = a.to_json(), jb = b.to_json();
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].second == y[i].second) continue;
        std::string d;
        for (std::size_t k = 0; k < x[i].second.size() && d.size() < 200; ++k)
            if (x[i].second[k] != y[i].second[k])
                d += std::to_string(k) + ":" + std::to_string(x[i].second[k]) + "/" + std::to_string(y[i].second[k]) + " ";
        ADD_FAILURE() << "block " << x[i].first << " differs at " << d << "\n"
                      << nlohmann::json::diff(nlohmann::json(ja[x[i].first]), nlohmann::json(jb[x[i].first]))
                             .dump()
                             .substr(0, 400);
    }
}

class RoundTripRun : public TransferTest {
protected:
    // Programs the full configuration into the unit, checks the unit holds it, then makes a fresh
    // site current and retrieves into it.
    void run(bool tcp) {
        if (tcp) tcp_config_unit();
        else serial_config_unit();
        fill_full_config(ctx().cfg(), 1);
        SiteConfig expected;
        sim::copy_config(ctx().cfg(), expected);

        TransferOutcome p = click_program_config(ctx());
        for (const auto& m : app.op.messages)
            ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
        ASSERT_TRUE(p.completed);
        expect_same_blocks(unit_cfg(), expected);
        EXPECT_EQ(unit_state().commits, 1);
        EXPECT_EQ(unit_state().flash_saves, 1);
        EXPECT_EQ(c("barUload").max(), 25 + 32);

        switch_site(ctx(), "Beta");
        reselect(tcp);
        expected.system_settings.set_site_name("Beta");
        app.op.answers.push_back(true);
        TransferOutcome r = click_query_config(ctx());
        for (std::size_t i = 1; i < app.op.messages.size(); ++i)
            ADD_FAILURE() << app.op.messages[i].title.toStdString() << ": " << app.op.messages[i].text.toStdString();
        ASSERT_TRUE(r.completed);
        EXPECT_EQ(c("barUload").max(), 46);
        expect_same_blocks(ctx().cfg(), expected);

        // The site file holds it too.
        SiteConfig reloaded;
        ASSERT_TRUE(reloaded.load(ctx().state.site_config_file));
        expect_same_blocks(reloaded, expected);
        EXPECT_FALSE(c("panel_config_changed").visible());
        EXPECT_TRUE(c("pgcMain").enabled());
        EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
        EXPECT_TRUE(engine().sessions().empty());
    }
};

TEST_F(RoundTripRun, FullConfigurationOverTcp) { run(true); }
TEST_F(RoundTripRun, FullConfigurationOverSerial) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command times out once nothing more comes
    run(false);
}

}  // namespace
}  // namespace ondrel
