// ondrel-cli abort-list and abort-all, run as separate processes against units served by this test.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "alerts/abort_list.h"
#include "app/ops/event_pump.h"
#include "fleet_sim.h"
#include "link/command_codes.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

struct CliRun {
    int status;
    std::string out, err;
};

// Runs the tool while this process's event loop keeps serving the simulated units.
CliRun cli(QStringList args, const testing::TempFolder& folder) {
    testing::qt_app();
    args << "--app-folder" << QString::fromStdString(folder.path());
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

void write_text(const std::string& path, const char* text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(AbortListCli, ImportShowAddRemove) {
    testing::TempFolder dir;
    write_text(dir.file("units.csv"), "name,ip,port\nNorth,10.0.0.1,4000\nSouth,10.0.0.2\n");
    CliRun r = cli({"abort-list", "import-csv", QString::fromStdString(dir.file("units.csv"))}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 added, 0 updated, 2 in the list\n");

    EXPECT_EQ(cli({"abort-list", "add", "10.0.0.1"}, dir).status, 1) << "duplicate address";
    EXPECT_EQ(cli({"abort-list", "add", "10.0.0.0.1"}, dir).status, 2);
    ASSERT_EQ(cli({"abort-list", "add", "10.0.0.3", "--name", "East"}, dir).status, 0);
    ASSERT_EQ(cli({"abort-list", "remove", "North"}, dir).status, 0);
    EXPECT_EQ(cli({"abort-list", "remove", "North"}, dir).status, 1);
    EXPECT_EQ(cli({"abort-list", "show"}, dir).out, "1\tEast\t10.0.0.3\t59911\n2\tSouth\t10.0.0.2\t59911\n");
}

TEST(AbortListCli, BadCsvLineChangesNothing) {
    testing::TempFolder dir;
    ASSERT_EQ(cli({"abort-list", "add", "10.0.0.1"}, dir).status, 0);
    const auto before = testing::read_bytes(dir.file("site_info.dat"));
    write_text(dir.file("units.csv"), "A,10.0.0.5\nB,10.0.0.6,70000\n");
    CliRun r = cli({"abort-list", "import-csv", QString::fromStdString(dir.file("units.csv"))}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_EQ(testing::read_bytes(dir.file("site_info.dat")), before);
}

TEST(AbortAllCli, PrintsEachUnitAndFailsWhenOneFails) {
    testing::qt_app();  // before the units' sockets, which need its event loop
    testing::TempFolder dir;
    sim::FleetSimulator fleet;
    AbortList list;
    const auto answering = fleet.add_unit();
    const auto refusing = fleet.add_unit({sim::FleetBehaviour::Refusing});
    list.add({answering.ip, answering.port, "", "Answering"});
    list.add({refusing.ip, refusing.port, "", "Refusing"});
    ASSERT_TRUE(list.write_file(dir.file("site_info.dat")));

    CliRun r = cli({"abort-all"}, dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "contacted\tAnswering " + answering.text.toStdString() + ":" + std::to_string(answering.port) +
                         "\treply code 1\nfailed\tRefusing " + refusing.text.toStdString() + ":" +
                         std::to_string(refusing.port) + "\n");
    EXPECT_EQ(fleet.codes(0), std::vector<CommandCode>{0x10004});

    r = cli({"abort-all", "--test", "--only", "Answering"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fleet.codes(0), (std::vector<CommandCode>{0x10004, cmd::kProbe}));
    EXPECT_EQ(cli({"abort-all", "--only", "Nobody"}, dir).status, 2);
}

}  // namespace
}  // namespace ondrel
