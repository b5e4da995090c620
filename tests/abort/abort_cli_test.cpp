// ondrel-cli abort-list and abort-all, run as separate processes against units served by this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "alerts/abort_list.h"
#include "core/ops/event_pump.h"
#include "config/ip_text.h"
#include "fleet_sim.h"
#include "link/command_codes.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

// Outcome of one tool run: its exit code and everything it printed to standard output and standard
// error.
struct CliRun {
    int status;
    std::string out, err;
};

// Runs the tool while this process's event loop keeps serving the simulated units.
CliRun cli(QStringList args, const testing::TempFolder& folder) {
    // The tool runs as a child process. Waiting through EventPump rather than blocking keeps this
    // process's event loop serving the simulated units the tool talks to, for at most 120 seconds.
    testing::qt_app();
    // --app-folder points every run at the temporary folder, where the abort list is kept in
    // site_info.dat.
    args << "--app-folder" << QString::fromStdString(folder.path());
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

void write_text(const std::string& path, const char* text) {
    QFile f(QString::fromStdString(path));
    // A failed open records a test failure and returns from this helper only; the calling test
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(AbortListCli, ImportShowAddRemove) {
    testing::TempFolder dir;
    // The first line is a title and is not imported; South has no port, and show reports it with
    // 59911.
    write_text(dir.file("units.csv"), "name,ip,port\nNorth,10.0.0.1,4000\nSouth,10.0.0.2\n");
    CliRun r = cli({"abort-list", "import-csv", QString::fromStdString(dir.file("units.csv"))}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 added, 0 updated, 2 in the list\n");

    // Exit codes here: 1 for a refused edit (a duplicate address, a name not in the list), 2 for
    // input that cannot be parsed, such as a five-part address.
    EXPECT_EQ(cli({"abort-list", "add", "10.0.0.1"}, dir).status, 1) << "duplicate address";
    EXPECT_EQ(cli({"abort-list", "add", "10.0.0.0.1"}, dir).status, 2);
    ASSERT_EQ(cli({"abort-list", "add", "10.0.0.3", "--name", "East"}, dir).status, 0);
    ASSERT_EQ(cli({"abort-list", "remove", "North"}, dir).status, 0);
    EXPECT_EQ(cli({"abort-list", "remove", "North"}, dir).status, 1);
    // East is listed before South even though it was added after it.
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

TEST(AbortListCli, NumbersAreDecimalAndABadFirstLineIsReported) {
    testing::TempFolder dir;
    // Ports are plain decimal: a hex prefix or trailing letters gives exit code 2.
    EXPECT_EQ(cli({"abort-list", "add", "10.0.0.1", "--port", "0x50"}, dir).status, 2);
    EXPECT_EQ(cli({"abort-list", "add", "10.0.0.1", "--port", "80abc"}, dir).status, 2);
    // Each file is paired with the line its error must name. The second file's first line holds an
    // address, so it is parsed as a unit and fails rather than being skipped as a title.
    const std::pair<const char*, const char*> files[] = {
        {"A,10.0.0.5,0x50\n", "line 1"},
        {"North 10.0.0.1\nSouth,10.0.0.2\n", "line 1"},  // not a title: it names an address
        {"name,ip,port\nNorth,10.0.0.300\n", "line 2"},
    };
    for (const auto& [text, named] : files) {
        write_text(dir.file("units.csv"), text);
        CliRun r = cli({"abort-list", "import-csv", QString::fromStdString(dir.file("units.csv"))}, dir);
        EXPECT_EQ(r.status, 2) << text;
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    }
    // Every command in this test failed, so no list file was ever created.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("site_info.dat"))));
}

// Edits started together take turns on the folder: every one of them lands.
TEST(AbortListCli, ConcurrentAddsAllLand) {
    testing::qt_app();
    testing::TempFolder dir;
    std::vector<std::unique_ptr<QProcess>> runs;
    // All 40 processes start before any is waited for, so their edits overlap in time.
    for (int i = 1; i <= 40; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli",
                           {"abort-list", "add", QString("10.2.0.%1").arg(i), "--app-folder",
                            QString::fromStdString(dir.path())});
    }
    for (auto& p : runs) {
        EventPump::wait_until([&] { return p->state() == QProcess::NotRunning; }, 120000);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    AbortList list;
    list.read_file(dir.file("site_info.dat"));
    // 40 entries means no add was lost to another process's write.
    EXPECT_EQ(list.count(), 40u);
}

// Forty units whose third entry lost its port: nothing is shortened silently.
class DamagedListCli : public ::testing::Test {
protected:
    // Members are built in declaration order, so this one runs qt_app before fleet opens its
    // sockets.
    struct QtFirst {
        QtFirst() { testing::qt_app(); }  // before the units' sockets, which need its event loop
    } qt_first;
    testing::TempFolder dir;
    sim::FleetSimulator fleet;
    Bytes original;

    void SetUp() override {
        AbortList list;
        for (int i = 0; i < 40; ++i) {
            const auto a = fleet.add_unit();
            list.add({a.ip, a.port, "", "Unit " + std::to_string(i + 1)});
        }
        original = list.encode_file();
        // Going by the expected message, 16 + 2 × 64 + 8 is the port of entry 3 (index 2), which
        // becomes 0 here.
        put_le16(original, 16 + 2 * 64 + 8, 0);
        testing::write_bytes(dir.file("site_info.dat"), original);
    }
};

TEST_F(DamagedListCli, AbortAllReachesWhatItCanReadAndSaysWhatItCouldNot) {
    CliRun r = cli({"abort-all"}, dir);
    EXPECT_EQ(r.status, 1);
    // 37 = 40 − 3: the entries after the damaged one are counted as unread.
    EXPECT_NE(r.err.find("entry 3 is damaged (its port is 0): it and the 37 entries behind it were not read"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 entry of the list could not be read: their units are NOT contacted"), std::string::npos)
        << r.err;
    // Only unit index 2, the damaged entry, goes uncontacted; each of the other 39 is contacted
    // once, and stdout has one line for each of them.
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(fleet.contacts(i), i == 2 ? 0 : 1) << "unit " << i + 1;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 39);
}

TEST_F(DamagedListCli, EditsRefuseItUnlessForcedAndKeepACopy) {
    CliRun r = cli({"abort-list", "show"}, dir);
    EXPECT_EQ(r.status, 1);
    // show prints the 2 entries ahead of the damaged one and exits 1.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    EXPECT_NE(r.err.find("entry 3 is damaged"), std::string::npos) << r.err;

    // Without --force each edit exits 1, names the option in its error, and leaves the file byte
    // for byte unchanged.
    for (QStringList edit : {QStringList{"add", "10.9.0.1"}, QStringList{"remove", "Unit 1"}}) {
        r = cli(QStringList{"abort-list"} + edit, dir);
        EXPECT_EQ(r.status, 1) << edit.join(' ').toStdString();
        EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
        EXPECT_EQ(testing::read_bytes(dir.file("site_info.dat")), original);
    }

    // With --force the list is rewritten from what was read (2 entries plus the new one), and the
    // damaged file is kept as a single site_info_*.dat copy under Configs/Backup.
    r = cli({"abort-list", "add", "10.9.0.1", "--force"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    AbortList now;
    now.read_file(dir.file("site_info.dat"));
    EXPECT_TRUE(now.reading().whole);
    EXPECT_EQ(now.count(), 3u);
    const QDir copies(QString::fromStdString(dir.path()) + "Configs/Backup");
    const QStringList kept = copies.entryList({"site_info_*.dat"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(testing::read_bytes(copies.filePath(kept[0]).toStdString()), original);
}

TEST(AbortListCli, AnUnknownVersionIsNotWrittenOver) {
    testing::TempFolder dir;
    AbortList list;
    // 100 entries, all with port 1; then 4 is written at offset 8, which the expected message
    // reports as the format version.
    for (int i = 1; i <= 100; ++i) list.add({*ip_from_text("10.4.0." + std::to_string(i)), 1, "", ""});
    Bytes v4 = list.encode_file();
    put_le32(v4, 8, 4);
    testing::write_bytes(dir.file("site_info.dat"), v4);
    CliRun r = cli({"abort-list", "add", "10.9.0.1"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("its format version is 4; versions 1 to 3 are read: none of the 100 entries"),
              std::string::npos) << r.err;
    // The refused add leaves the unknown-version file untouched.
    EXPECT_EQ(testing::read_bytes(dir.file("site_info.dat")), v4);
    r = cli({"abort-all"}, dir);
    EXPECT_EQ(r.status, 1);
    // With no entry readable, abort-all contacts nobody and exits 1.
    EXPECT_NE(r.err.find("NO unit was contacted"), std::string::npos) << r.err;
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
    // One line per unit in list order: result, name, address:port and, for a unit that answered,
    // its reply code.
    EXPECT_EQ(r.out, "contacted\tAnswering " + answering.text.toStdString() + ":" + std::to_string(answering.port) +
                         "\treply code 1\nfailed\tRefusing " + refusing.text.toStdString() + ":" +
                         std::to_string(refusing.port) + "\n");
    // A real abort sends 0x10004 once; the --test run below sends cmd::kProbe instead, and --only
    // with an unknown name exits 2.
    EXPECT_EQ(fleet.codes(0), std::vector<CommandCode>{0x10004});

    r = cli({"abort-all", "--test", "--only", "Answering"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fleet.codes(0), (std::vector<CommandCode>{0x10004, cmd::kProbe}));
    EXPECT_EQ(cli({"abort-all", "--only", "Nobody"}, dir).status, 2);
}

// A unit that refuses the abort has not stopped its alert: it fails the run, with its reply.
TEST(AbortAllCli, ARefusalFailsTheRun) {
    testing::qt_app();
    testing::TempFolder dir;
    sim::FleetSimulator fleet;
    AbortList list;
    // The -6 given here is the reply code the tool prints for the refusal.
    const auto refusing = fleet.add_unit({sim::FleetBehaviour::Rejecting, 0, 2, -6});
    list.add({refusing.ip, refusing.port, "", "Refuser"});
    ASSERT_TRUE(list.write_file(dir.file("site_info.dat")));
    CliRun r = cli({"abort-all"}, dir);
    EXPECT_EQ(r.status, 1);
    const std::string line = "failed\tRefuser " + refusing.text.toStdString() + ":" + std::to_string(refusing.port) +
                             "\treply code -6 ";
    EXPECT_EQ(r.out.substr(0, line.size()), line) << r.out;
    EXPECT_GT(r.out.size(), line.size() + 1) << "the refusal's text follows";
    EXPECT_NE(r.err.find("1 of 1 units could not be contacted (1 refused)"), std::string::npos) << r.err;
    // The refusing unit receives the abort command three times in the one run.
    EXPECT_EQ(fleet.codes(0), (std::vector<CommandCode>(3, 0x10004)));
}

}  // namespace
}  // namespace ondrel
