// "Fleet" on the Utilities page: the window's table fills from a fleet of stand-in units on loopback
// addresses (answering and silent), Back Up All shows each row's progress as the sites are backed up
// at once, CANCEL stops the sites under way and those not yet started, Set Clocks sets only the clocks
// that are off by more than the limit, and a site changed and not yet programmed shows so.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "core/ops/event_pump.h"
#include "config/main_info.h"
#include "config/site_config.h"
#include "fleet/ui/fleet_window.h"
#include "fleet_sim.h"
#include "sites/site_names.h"
#include "transfer/transfer_codes.h"
#include "support/drifted_clock.h"
#include "support/tcp_site.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

class FleetWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ui::install_fleet_window(ctx(), window.get());
    }

    std::size_t unit(const std::string& name, sim::FleetUnitSpec spec = {}) {
        const auto a = fleet.add_unit(spec);
        SiteConfig cfg;
        testing::set_tcp_site(cfg, name, a.ip, a.port);
        EXPECT_TRUE(cfg.save(ctx().folders.configs_folder + name + ".cfg"));
        return fleet.size() - 1;
    }

    ui::FleetWindow* fleet_window() { return window->findChild<ui::FleetWindow*>("FleetWindow"); }

    // The row's cell text, by site name.
    std::string cell(const char* site, int column) {
        QStandardItemModel* m = fleet_window()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->item(r, 0)->text() == site) return m->item(r, column) ? m->item(r, column)->text().toStdString() : "";
        ADD_FAILURE() << "no row " << site;
        return {};
    }
    bool red(const char* site, int column) {
        QStandardItemModel* m = fleet_window()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->item(r, 0)->text() == site)
                return m->item(r, column)->data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red;
        return false;
    }
    void press(const char* name) {
        auto* b = fleet_window()->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    sim::FleetSimulator fleet;
};

TEST_F(FleetWindowTest, TableFillsBackUpShowsProgressAndCancelStopsTheSitesUnderWay) {
    const std::size_t first = unit("Fleet1");
    const std::size_t second = unit("Fleet2");
    const std::size_t third = unit("Fleet3");
    unit("Silent", {sim::FleetBehaviour::Silent});

    click_page("tab_utilities");
    click("btn_fleet");
    ASSERT_NE(fleet_window(), nullptr);
    // The silent unit's reply time-out, shortened before the window's first query starts.
    fleet_window()->set_query_limits(FleetQueryLimits{5000, 1000});
    // The window asks the units as it opens.
    ASSERT_TRUE(EventPump::wait_until([&] { return cell("Silent", ui::FleetWindow::ColProgress) == "failed"; }, 15000));
    ASSERT_TRUE(EventPump::wait_until([&] { return !fleet_window()->running(); }, 15000));
    using W = ui::FleetWindow;
    EXPECT_EQ(cell("Fleet1", W::ColReachable), "yes");
    EXPECT_EQ(cell("Fleet1", W::ColFirmware), "V8.09");
    EXPECT_EQ(cell("Fleet1", W::ColCard), "V3.08");
    EXPECT_EQ(cell("Fleet1", W::ColProgress), "done");
    EXPECT_EQ(cell("Silent", W::ColReachable).rfind("no: ", 0), 0u) << cell("Silent", W::ColReachable);
    EXPECT_TRUE(red("Silent", W::ColReachable));
    EXPECT_FALSE(red("Fleet1", W::ColReachable));
    EXPECT_EQ(cell("Silent", W::ColFirmware), "-");

    // A click on the Site header sorts the rows; a second one reverses them.
    QTableView* table = fleet_window()->table();
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    const QString top = table->model()->index(0, 0).data().toString();
    const QString bottom = table->model()->index(table->model()->rowCount() - 1, 0).data().toString();
    EXPECT_GT(top.toLower(), bottom.toLower()) << top.toStdString() << " " << bottom.toStdString();

    // Back Up All two sites at a time: CANCEL pressed while the first two backups wait for units that
    // fell silent part-way; they end at once, the third does not start.
    for (std::size_t u : {first, second})
        fleet.engine(u).set_faults({sim::Fault{sim::FaultKind::NoReply, 0, xfer::kQueryCounties, 0}});
    auto retrieved = [&](std::size_t u) {
        const auto codes = fleet.codes(u);
        return std::find(codes.begin(), codes.end(), xfer::kQueryCounties) != codes.end();
    };
    fleet_window()->set_jobs(2);
    std::vector<std::string> seen_progress;
    bool cancelled = false;
    QElapsedTimer since_cancel;
    when_shown(
        fleet_window(),
        [&] {
            return cell("Fleet1", W::ColProgress) == "backing up" && cell("Fleet2", W::ColProgress) == "backing up" &&
                   retrieved(first) && retrieved(second);
        },
        [&] {
            seen_progress.push_back(cell("Fleet3", W::ColProgress));
            since_cancel.start();
            press("btn_fleet_cancel");
            cancelled = true;
        },
        [] {}, "Fleet1 and Fleet2 backing up");
    press("btn_fleet_back_up");
    ASSERT_FALSE(fleet_window()->running());
    ASSERT_TRUE(cancelled);
    // Well within one reply's time-out (2 s and more), and its second asking.
    EXPECT_LT(since_cancel.elapsed(), 1500);
    EXPECT_EQ(seen_progress, std::vector<std::string>{"waiting"});
    EXPECT_EQ(cell("Fleet1", W::ColProgress), "cancelled");
    EXPECT_EQ(cell("Fleet2", W::ColProgress), "cancelled");
    EXPECT_FALSE(red("Fleet1", W::ColProgress));
    EXPECT_EQ(cell("Fleet3", W::ColProgress), "cancelled");
    EXPECT_EQ(fleet_window()->findChild<QLabel*>("lbl_fleet_summary")->text().toStdString(), "Cancelled.");
    EXPECT_TRUE(retrieved(first));
    EXPECT_TRUE(retrieved(second));
    EXPECT_FALSE(retrieved(third));
    EXPECT_NE(cell("Fleet1", W::ColRetrieved), "-");

    // Run to the end, the backup names the silent unit as failed.
    for (std::size_t u : {first, second}) fleet.engine(u).set_faults({});
    press("btn_fleet_back_up");
    EXPECT_TRUE(retrieved(second));
    EXPECT_TRUE(retrieved(third));
    EXPECT_EQ(cell("Fleet3", W::ColProgress), "done");
    EXPECT_EQ(cell("Silent", W::ColProgress), "failed");
    EXPECT_EQ(fleet_window()->findChild<QLabel*>("lbl_fleet_summary")->text().toStdString(),
              std::to_string(fleet_window()->model()->rowCount()) + " sites, 1 failed.");
}

TEST_F(FleetWindowTest, SetClocksSetsTheDriftedClockAndLeavesTheOneWithinTheLimit) {
    const int limit = FleetRequest{}.max_offset_s;
    const std::size_t near = unit("Near");
    testing::drift_clock(fleet.engine(near), limit - 2);
    const std::size_t ahead = unit("Ahead");
    testing::drift_clock(fleet.engine(ahead), 120);

    click_page("tab_utilities");
    click("btn_fleet");
    ASSERT_NE(fleet_window(), nullptr);
    using W = ui::FleetWindow;
    // The window asks the units as it opens.
    ASSERT_TRUE(EventPump::wait_until([&] { return cell("Ahead", W::ColProgress) == "done"; }, 15000));
    ASSERT_TRUE(EventPump::wait_until([&] { return !fleet_window()->running(); }, 15000));
    EXPECT_EQ(cell("Ahead", W::ColClock).rfind("+12", 0), 0u) << cell("Ahead", W::ColClock);
    EXPECT_TRUE(red("Ahead", W::ColClock));
    EXPECT_FALSE(red("Near", W::ColClock)) << cell("Near", W::ColClock);

    press("btn_fleet_set_clocks");
    ASSERT_FALSE(fleet_window()->running());
    auto clock_set = [&](std::size_t u) {
        const auto codes = fleet.codes(u);
        return std::find(codes.begin(), codes.end(), xfer::kSetClock) != codes.end();
    };
    EXPECT_TRUE(clock_set(ahead));
    EXPECT_LE(std::llabs(testing::clock_offset_s(fleet.engine(ahead))), 2);
    EXPECT_FALSE(clock_set(near));
    EXPECT_NEAR(testing::clock_offset_s(fleet.engine(near)), limit - 2, 1);
    EXPECT_EQ(cell("Ahead", W::ColProgress), "done");
    EXPECT_EQ(cell("Near", W::ColProgress), "done");
    EXPECT_FALSE(red("Ahead", W::ColClock)) << cell("Ahead", W::ColClock);
    EXPECT_EQ(fleet_window()->findChild<QLabel*>("lbl_fleet_summary")->text().toStdString(),
              std::to_string(fleet_window()->model()->rowCount()) + " sites, none failed.");
}

// A field changed on the pages leaves the site with changes not yet programmed: the Fleet window says
// so in red.
TEST_F(FleetWindowTest, AChangedFieldShowsAsNotYetProgrammed) {
    click_page("tab_general");
    auto* dns = widget<QLineEdit>("edit_endec_dns1");
    dns->selectAll();
    QTest::keyClicks(dns, "10.20.30.9");
    QTest::keyClick(dns, Qt::Key_Return);
    ASSERT_TRUE(c("panel_config_changed").visible());

    click_page("tab_utilities");
    click("btn_fleet");
    ASSERT_NE(fleet_window(), nullptr);
    ASSERT_TRUE(EventPump::wait_until([&] { return !fleet_window()->running(); }, 15000));
    using W = ui::FleetWindow;
    EXPECT_EQ(cell(kDefaultSiteName, W::ColUnprogrammed), "yes");
    EXPECT_TRUE(red(kDefaultSiteName, W::ColUnprogrammed));
}

}  // namespace
}  // namespace ondrel
