// ondrel-cli config dump, run as operators run it: a separate process.
#include <gtest/gtest.h>

#include <QFile>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "cli_run.h"
#include "config/site_config.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using testing::CliRun;
using testing::has;

// Runs the tool with default options, so each call inherits the test's working folder, has only
// the base CLI environment and keeps full file privileges.
CliRun cli(const QStringList& args) { return testing::run_cli(args); }
// Turns the std::string paths that TempFolder gives into the QString arguments that run_cli takes.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Saves a default configuration with two fields set and dumps it. The output must be one JSON
// object with one top-level key for each of the 15 block names.
TEST(ConfigDump, PrintsEveryBlockUnderItsStableName) {
    testing::TempFolder dir;
    SiteConfig cfg;
    cfg.main_info.site_name = "North Hub";
    // The integer holds the first octet in its low byte: 0xC0 is 192 and 0x14 is 20, so the dump
    // must turn the number into dotted text.
    cfg.main_info.ip_address = 0x1402A8C0;  // 192.168.2.20
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    CliRun r = cli({"config", "dump", QString::fromStdString(dir.file("a.cfg"))});
    ASSERT_EQ(r.status, 0) << r.err;
    // parse throws unless stdout is exactly one JSON document, so any stray text printed around
    // the JSON fails the test here.
    auto j = nlohmann::json::parse(r.out);
    const char* names[] = {"main_information", "board_information", "system_settings", "audio", "chargen",
                           "eas_events", "counties", "users", "text_ean", "network_card", "dvs168", "vision",
                           "scte18", "snmp", "ip_switch"};
    // Streaming the name into the failure message shows which block key is missing.
    for (const char* n : names) EXPECT_TRUE(j.contains(n)) << n;
    EXPECT_EQ(j["main_information"]["site_name"], "North Hub");
    EXPECT_EQ(j["main_information"]["ip_address"], "192.168.2.20");
}

// Three refused inputs: 100 bytes of 'x' that are not a configuration file, a path that does not
// exist, and no path at all. Each must exit with 2, write its reason only to stderr and leave
// stdout empty for scripts. Exit 1 is used instead for a file that is only partly readable.
TEST(ConfigDump, RefusesWhatIsNotAConfigurationFile) {
    testing::TempFolder dir;
    testing::write_bytes(dir.file("x.cfg"), Bytes(100, 'x'));
    for (const QStringList& args : {QStringList{"config", "dump", QString::fromStdString(dir.file("x.cfg"))},
                                    QStringList{"config", "dump", "/nonexistent.cfg"}, QStringList{"config", "dump"}}) {
        CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

// A file built by LegacyFileWriter(6, 90) with main info and an 18-byte AUDIODAT section is
// converted into a file that is_config_file accepts. The same file built with (5, 0) is refused
// with exit 2.
TEST(ConfigImportLegacy, ConvertsAnOlderFileAndRefusesOthers) {
    testing::TempFolder dir;
    testing::LegacyFileWriter(6, 90).main_info().section("AUDIODAT", Bytes(18)).write(dir.file("old.cfg"));
    QString old_file = QString::fromStdString(dir.file("old.cfg"));
    QString new_file = QString::fromStdString(dir.file("new.cfg"));
    CliRun r = cli({"config", "import-legacy", old_file, new_file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_config_file(dir.file("new.cfg")));

    testing::LegacyFileWriter(5, 0).main_info().section("AUDIODAT", Bytes(18)).write(dir.file("older.cfg"));
    r = cli({"config", "import-legacy", QString::fromStdString(dir.file("older.cfg")), new_file});
    // new_file already exists from the first import, but the refusal is about the input, and its
    // message below is checked.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not an importable configuration file"), std::string::npos);
}

// Sets up a target of each refused kind: an existing site file, the input file itself, a FIFO, a
// folder and a symbolic link to the site file.
TEST(ConfigImportLegacy, WritesOnlyANewPathOrAnExistingFileWithForce) {
    testing::TempFolder dir;
    testing::LegacyFileWriter(6, 90).main_info().section("AUDIODAT", Bytes(18)).write(dir.file("old.cfg"));
    SiteConfig site;
    site.main_info.site_name = "Kept Site";
    ASSERT_TRUE(site.save(dir.file("site.cfg")));
    ASSERT_TRUE(QDir().mkpath(q(dir.file("folder.cfg"))));
    ASSERT_EQ(::mkfifo(dir.file("pipe.cfg").c_str(), 0644), 0);
    ASSERT_TRUE(QFile::link(q(dir.file("site.cfg")), q(dir.file("link.cfg"))));
    const QString old_file = q(dir.file("old.cfg"));
    struct Case {
        const char* target;
        bool force;
        const char* message;
    };
    // Every case except the first passes --force, which shows that --force overrides only the
    // "exists" refusal and none of the others.
    const Case refused[] = {
        {"site.cfg", false, "exists; give --force"},
        {"old.cfg", true, "is the file being imported"},
        {"pipe.cfg", true, "is not a regular file"},
        {"folder.cfg", true, "is not a regular file"},
        {"link.cfg", true, "is a symbolic link"},
    };
    // Records each file's size and modification time before the refused runs, to prove that none
    // of them created, removed or changed anything, including the FIFO and the link's target.
    const auto before = testing::folder_snapshot(q(dir.path()));
    for (const Case& c : refused) {
        QStringList args{"config", "import-legacy", old_file, q(dir.file(c.target))};
        if (c.force) args << "--force";
        CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << c.target;
        EXPECT_TRUE(has(r.err, c.message)) << c.target << ": " << r.err;
    }
    EXPECT_EQ(testing::folder_snapshot(q(dir.path())), before) << "a refused import wrote files";
    // The link must still be a link and must not have been replaced by a regular file.
    EXPECT_TRUE(QFileInfo(q(dir.file("link.cfg"))).isSymLink());

    // With --force a regular existing file is replaced, and the saved site name no longer reads
    // back.
    CliRun forced = cli({"config", "import-legacy", old_file, q(dir.file("site.cfg")), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    SiteConfig replaced;
    ASSERT_TRUE(replaced.load(dir.file("site.cfg")));
    EXPECT_NE(replaced.main_info.site_name, "Kept Site");
}

// A file cut short: the blocks past the cut are reported, and the dump fails though it prints what it has.
TEST(ConfigDump, NamesTheBlocksThatWereMissingOrDamaged) {
    testing::TempFolder dir;
    SiteConfig cfg;
    cfg.main_info.site_name = "Cut Short";
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    QFile file(q(dir.file("a.cfg")));
    // The full size is taken before any cut, so the second resize halves the original file and not
    // the already shortened one.
    const qint64 whole = file.size();

    // Cutting 10 bytes damages only the last block. The dump still prints what it read but exits
    // with 1.
    ASSERT_TRUE(file.resize(whole - 10));
    CliRun r = cli({"config", "dump", q(dir.file("a.cfg"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(nlohmann::json::parse(r.out)["main_information"]["site_name"], "Cut Short");
    EXPECT_TRUE(has(r.err, "blocks: ip_switch")) << r.err;
    // Blocks that read whole are not named, so the report lists only the damaged blocks.
    EXPECT_FALSE(has(r.err, "main_information")) << r.err;

    // Half the file leaves several later blocks missing. Both snmp and ip_switch must appear in
    // the "missing blocks" list.
    ASSERT_TRUE(file.resize(whole / 2));
    r = cli({"config", "dump", q(dir.file("a.cfg"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "missing blocks: ")) << r.err;
    for (const char* later : {"snmp", "ip_switch"}) EXPECT_TRUE(has(r.err, later)) << later << " in:\n" << r.err;
}

// The read-only commands open files for reading only: a read-only file reads, and a file that may not be
// read says so instead of passing for a file of another kind.
TEST(ConfigDump, ReadOnlyFilesReadAndUnreadableOnesSaySo) {
    // b differs from a only in station_id, which gives diff exactly one field to report.
    testing::TempFolder dir;
    SiteConfig a, b;
    b.system_settings.station_id = "KROAMFM";
    ASSERT_TRUE(a.save(dir.file("a.cfg")));
    ASSERT_TRUE(b.save(dir.file("b.cfg")));
    // Both files are made read-only (0444), so a command that opens its inputs for writing would
    // fail here.
    ASSERT_EQ(::chmod(dir.file("a.cfg").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.file("b.cfg").c_str(), 0444), 0);
    // Run as a plain user, root loses its override of file permissions, so the 0444 and 0 modes
    // take effect.
    testing::CliRunOptions plain;
    plain.as_plain_user = true;

    CliRun dump = testing::run_cli({"config", "dump", q(dir.file("a.cfg"))}, plain);
    EXPECT_EQ(dump.status, 0) << dump.err;
    // diff exits with 1 when the files differ and prints the name of each differing field.
    CliRun diff = testing::run_cli({"config", "diff", q(dir.file("a.cfg")), q(dir.file("b.cfg"))}, plain);
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_TRUE(has(diff.out, "station_id")) << diff.out;

    // Mode 0 makes b.cfg unreadable. Both commands must then exit with 2 and name the file with
    // "permission denied", rather than report that it is the wrong kind of file.
    ASSERT_EQ(::chmod(dir.file("b.cfg").c_str(), 0), 0);
    for (const QStringList& args : {QStringList{"config", "dump", q(dir.file("b.cfg"))},
                                    QStringList{"config", "diff", q(dir.file("a.cfg")), q(dir.file("b.cfg"))}}) {
        CliRun r = testing::run_cli(args, plain);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(has(r.err, "b.cfg: permission denied")) << r.err;
    }
    ::chmod(dir.file("b.cfg").c_str(), 0644);
}

}  // namespace
}  // namespace ondrel
