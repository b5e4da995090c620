// Ctrl-C during "ondrel-cli abort-all" cancels the run as the dialog's CANCEL button does.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <signal.h>

#include "alerts/abort_list.h"
#include "core/ops/event_pump.h"
#include "fleet_sim.h"
#include "support/app_fixture.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

class AbortAllCtrlC : public ::testing::TestWithParam<bool> {};

// Ctrl-C during the communications test, and during a real abort, which says that it was the abort.
TEST_P(AbortAllCtrlC, CancelsTheRunAtOnceAndSaysSo) {
    const bool abort = GetParam();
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
    QStringList args = {"abort-all", "--app-folder", QString::fromStdString(dir.path())};
    if (!abort) args << "--test";
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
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
    const std::string said = abort ? "Abort Alert in Progress was cancelled by an operator"
                                   : "Communications test was cancelled by an operator";
    EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find(abort ? "Communications test" : "Abort Alert"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Runs, AbortAllCtrlC, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Abort" : "CommunicationsTest"); });

}  // namespace
}  // namespace ondrel
