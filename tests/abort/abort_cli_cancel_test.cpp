// Ctrl-C during "ondrel-cli abort-all" cancels the run as the dialog's CANCEL button does.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <signal.h>

#include "alerts/abort_list.h"
#include "app/ops/event_pump.h"
#include "fleet_sim.h"
#include "support/app_fixture.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

TEST(AbortAllCli, CtrlCCancelsTheRunAtOnceAndSaysSo) {
    testing::qt_app();
    testing::TempFolder dir;
    sim::FleetSimulator fleet;
    AbortList list;
    // Silent units hold the first pass for twice its four seconds.
    for (const char* name : {"Quiet 1", "Quiet 2"}) {
        const auto unit = fleet.add_unit({sim::FleetBehaviour::Silent});
        list.add({unit.ip, unit.port, "", name});
    }
    ASSERT_TRUE(list.write_file(dir.file("site_info.dat")));

    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli",
            {"abort-all", "--test", "--app-folder", QString::fromStdString(dir.path())});
    ASSERT_TRUE(EventPump::wait_until([&] { return fleet.contacts(0) > 0 && fleet.contacts(1) > 0; }, 20000))
        << "the run never reached the units";
    QElapsedTimer since_ctrl_c;
    since_ctrl_c.start();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 20000));

    EXPECT_LT(since_ctrl_c.elapsed(), 3000) << "the run went on waiting for the silent units";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "the program ended through the cancel, not the signal";
    EXPECT_EQ(p.exitCode(), 1);
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_NE(err.find("Communications test was cancelled by an operator"), std::string::npos) << err;
}

}  // namespace
}  // namespace ondrel
