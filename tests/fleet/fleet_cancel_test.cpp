// A stopped fleet run reaches the sites under way, not only those not yet started: units that fall
// silent part-way through a retrieve keep their backups waiting for a reply, and the stop ends those
// backups at that exchange. Every site file stays whole and no temporary file is left.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include "config/site_config.h"
#include "fleet/ops/fleet_run.h"
#include "fleet/ops/fleet_sites.h"
#include "fleet_sim.h"
#include "support/app_fixture.h"
#include "support/tcp_site.h"
#include "support/temp_folder.h"
#include "transfer/transfer_codes.h"

namespace ondrel {
namespace {

bool received(const sim::FleetSimulator& fleet, std::size_t unit, CommandCode code) {
    const auto codes = fleet.codes(unit);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(FleetCancel, AStopEndsTheBackupsUnderWayAtTheirExchangeAndLeavesTheFilesWhole) {
    testing::qt_app();
    testing::TempFolder dir;
    const QString folder = QString::fromStdString(dir.path());
    ASSERT_TRUE(QDir().mkpath(folder + "Configs"));
    ASSERT_TRUE(QDir().mkpath(folder + "Logs"));
    sim::FleetSimulator fleet;
    for (const char* name : {"Stalled1", "Stalled2", "Waiting"}) {
        const auto a = fleet.add_unit();
        SiteConfig cfg;
        testing::set_tcp_site(cfg, name, a.ip, a.port);
        ASSERT_TRUE(cfg.save(dir.path() + "Configs/" + name + ".cfg"));
    }
    // The first two answer the connect and the first steps of the retrieve, then never again.
    for (std::size_t u : {0u, 1u})
        fleet.engine(u).set_faults({sim::Fault{sim::FaultKind::NoReply, 0, xfer::kQueryCounties, 0}});

    std::string why;
    auto sites = load_fleet_sites(folder, {}, why);
    ASSERT_TRUE(sites) << why;
    FleetRequest request;
    request.action = FleetAction::Backup;
    request.jobs = 2;
    bool cancel = false;
    QElapsedTimer since_cancel;
    FleetObserver observer;
    observer.cancelled = [&] {
        if (!cancel && received(fleet, 0, xfer::kQueryCounties) && received(fleet, 1, xfer::kQueryCounties)) {
            cancel = true;
            since_cancel.start();
        }
        return cancel;
    };
    QElapsedTimer took;
    took.start();
    const bool completed = run_fleet_request(folder, request, *sites, observer);
    ASSERT_TRUE(cancel) << "the silent units were not reached in " << took.elapsed() << " ms";
    // A reply is waited for 2 s or more (and asked again): the stop does not wait for it.
    EXPECT_LT(since_cancel.elapsed(), 1000);
    EXPECT_FALSE(completed);

    for (std::size_t i : {0u, 1u}) {
        const FleetSiteStatus& s = (*sites)[i];
        SCOPED_TRACE(s.site);
        EXPECT_TRUE(s.action_cancelled);
        EXPECT_FALSE(s.action_failed);
        EXPECT_EQ(s.action, "cancelled");
        EXPECT_FALSE(site_failed(s));
    }
    EXPECT_TRUE((*sites)[2].action.empty());
    EXPECT_FALSE(received(fleet, 2, xfer::kQueryCounties)) << "the third site was started";

    const QDir configs(folder + "Configs");
    for (const QString& f : configs.entryList({"*.cfg"}, QDir::Files)) {
        SiteConfig cfg;
        EXPECT_TRUE(cfg.load(configs.filePath(f).toStdString())) << f.toStdString();
    }
    for (const QString& sub : {QString("Configs"), QString("Configs/Backup"), QString("Logs"), QString()})
        EXPECT_EQ(QDir(folder + sub).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden), QStringList()) << sub.toStdString();
}

}  // namespace
}  // namespace ondrel
