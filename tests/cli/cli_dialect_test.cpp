// One dialect for every command: --help everywhere, and bad usage ends with exit status 2, a message,
// and nothing written anywhere.
#include <gtest/gtest.h>

#include <QFile>

#include "cli_run.h"
#include "sites/site_names.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using testing::CliRun;
using testing::has;
using testing::run_cli;

// Each entry is a command given as its words; the test below looks for it in the top-level help
// and splits it on spaces into separate arguments.
const char* const kCommands[] = {
    "config dump",      "config diff",     "config import-legacy", "config get",         "config set",
    "locations",        "frame",           "connect",              "retrieve",           "program",
    "set-time",         "get-time",        "logs download",        "logs decode",        "translate",
    "site demo",        "site export",     "site import",          "site import-legacy-db", "abort-list",
    "abort-all",        "audio upload",    "cap send",             "encode",             "eom",
    "abort",            "reset",           "tone",                 "playback",           "record",
    "query",            "debug-test",      "send",                 "test-device",        "firmware info",
    "firmware extract", "srec check",      "bootloader version",   "bootloader ping",    "bootloader reset",
    "bootloader dump",  "bootloader program", "firmware program",  "firmware reboot",    "firmware upgrade"};

TEST(CliDialect, TheToolListsEveryCommandAndEachAnswersHelp) {
    CliRun top = run_cli({"--help"});
    ASSERT_EQ(top.status, 0);
    for (const char* command : kCommands) {
        // Two leading spaces and a trailing space make the match whole, so "abort" is not
        // satisfied by the "abort-all" or "abort-list" lines.
        EXPECT_TRUE(has(top.out, std::string("  ") + command + " ")) << command << " is not listed:\n" << top.out;
        CliRun help = run_cli(QString(command).split(' ') << "--help");
        EXPECT_EQ(help.status, 0) << command << ": " << help.err;
        // Every command's help carries the same exit-status line, and help writes nothing to
        // stderr.
        EXPECT_TRUE(has(help.out, "Exit status: 0 done, 1 the operation failed, 2 bad usage")) << command;
        EXPECT_TRUE(help.err.empty()) << command << ": " << help.err;
    }
    // An unknown command counts as bad usage too.
    EXPECT_EQ(run_cli({"no-such-command"}).status, 2);
}

// An application folder two levels down in the test's folder, with one site, made by the tool itself.
class CliBadUsage : public ::testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(temp.path());
        // The application folder sits two levels below root, so a path that climbs two levels out
        // of it still lies inside root, where the snapshot taken in the test below would see
        // anything written.
        app = root + "outer/inner/app";
        work = root + "work";
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_TRUE(QDir().mkpath(work));
        ASSERT_TRUE(QDir().mkpath(root + "records"));
        // The one site, "Demo Unit", is made by the tool itself; the cases below name it, and the
        // test stops before any case if this step does not end with status 0.
        ASSERT_EQ(run_cli({"site", "demo", "--app-folder", app, "--tcp", "127.0.0.1:9"}).status, 0);
    }
    testing::TempFolder temp;
    QString root, app, work;
};

TEST_F(CliBadUsage, EndsWithStatus2AndAMessageWritingNothing) {
    // Arguments naming the demo site; the site-name cases pass "../../evil", a one-letter "x" or a
    // misspelling instead, and each must be refused by name before any file is touched.
    const QStringList site{"--app-folder", app, "--site", "Demo Unit"};
    struct Case {
        QStringList args;
        const char* message;
    };
    // Each case must fail on its own argument: an address octet over 255, a hex port and trailing
    // junk after a port are each refused, as are serial port 0, a baud other than 9600 or 38400,
    // two transports at once, and a modem with no number to dial.
    const Case cases[] = {
        // Addresses and ports are taken exactly or not at all.
        {QStringList{"get-time"} + site + QStringList{"--tcp", "999.1.1.1:80"}, "--tcp wants HOST:PORT"},
        {QStringList{"get-time"} + site + QStringList{"--tcp", "127.0.0.1:0x50"}, "--tcp wants HOST:PORT"},
        {QStringList{"get-time"} + site + QStringList{"--tcp", "127.0.0.1:12abc"}, "--tcp wants HOST:PORT"},
        {QStringList{"connect", "--tcp", "999.1.1.1:80"}, "--tcp wants HOST:PORT"},
        {QStringList{"site", "demo", "--app-folder", work, "--tcp", "127.0.0.1:0x50"}, "--tcp wants HOST:PORT"},
        {QStringList{"retrieve", "--yes"} + site + QStringList{"--serial", "0"}, "--serial wants a port number"},
        {QStringList{"retrieve", "--yes"} + site + QStringList{"--serial", "2", "--baud", "1200"}, "9600 or 38400"},
        {QStringList{"retrieve", "--yes"} + site + QStringList{"--tcp", "127.0.0.1:9", "--serial", "2"},
         "name one transport"},
        {QStringList{"connect", "--modem", "3"}, "--modem needs --dial"},
        // Site names that would lead out of the application folder, or a site that is not there.
        {QStringList{"retrieve", "--yes", "--app-folder", app, "--site", "../../evil", "--tcp", "127.0.0.1:9"},
         "is not a site name"},
        {QStringList{"get-time", "--app-folder", app, "--site", "../../evil"}, "is not a site name"},
        {QStringList{"logs", "download", "--app-folder", app, "--site", "../../evil"}, "is not a site name"},
        {QStringList{"get-time", "--app-folder", app, "--site", "Demo Unti"}, "no site \"Demo Unti\""},
        {QStringList{"set-time", "--app-folder", app, "--site", "x"}, "is not a site name"},
        {QStringList{"retrieve", "--yes", "--app-folder", app, "--site", "New Site"}, "(--create-site makes it)"},
        // The folder is never guessed.
        {QStringList{"logs", "download", "--tcp", "127.0.0.1:9"}, "--app-folder DIR is needed"},
        {QStringList{"retrieve", "--app-folder", root + "nowhere", "--site", "Demo Unit"}, "no folder"},
        {QStringList{"logs", "download", "--app-folder", app, "--filter", "weekly"}, "unknown filter"},
        // Input that cannot be read is not an empty input.
        {QStringList{"logs", "decode", work}, "is a folder"},
        {QStringList{"config", "dump", work}, "is a folder"},
        {QStringList{"frame", "1", "--tick", "12abc"}, "bad number"},
        {QStringList{"program", "--app-folder", app, "--unknown-option"}, "Unknown option"},
        {QStringList{"config", "dump"}, "missing FILE"},
        {QStringList{"config", "import-legacy", work + "/old.cfg"}, "missing NEW.cfg"},
    };
    // One snapshot of everything under root before all cases and one comparison after them, so a
    // case that writes any file fails the test, including the "site demo" case aimed at work.
    const auto before = testing::folder_snapshot(root);
    for (const Case& c : cases) {
        // Running in work keeps any relatively written output under root as well.
        CliRun r = run_cli(c.args, {.working_folder = work});
        const std::string shown = c.args.join(' ').toStdString();
        EXPECT_EQ(r.status, 2) << shown << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.message)) << shown << "\nexpected \"" << c.message << "\" in:\n" << r.err;
        // Bad usage writes its message to stderr only.
        EXPECT_TRUE(r.out.empty()) << shown << "\n" << r.out;
    }
    EXPECT_EQ(testing::folder_snapshot(root), before) << "a refused command wrote files";
}

// A serial port that cannot be opened is named as the reason, whichever command wanted it, and no
// later step's message (the version query, a TCP status) stands in for it.
TEST_F(CliBadUsage, ASerialPortThatWillNotOpenIsTheReasonGiven) {
    // A device path that does not exist, given to each command the same way.
    const QStringList site{"--app-folder", app, "--site", "Demo Unit", "--serial", "/dev/ondrel-no-such-port"};
    const QStringList commands[] = {
        {"connect", "--serial", "/dev/ondrel-no-such-port"},
        QStringList{"get-time", "--yes"} + site,
        QStringList{"retrieve", "--yes"} + site,
        QStringList{"logs", "download"} + site,
        QStringList{"eom"} + site,
        QStringList{"bootloader", "ping"} + site,
        QStringList{"bootloader", "version"} + site,
    };
    for (const QStringList& args : commands) {
        CliRun r = run_cli(args, {.working_folder = work});
        const std::string shown = args.join(' ').toStdString();
        // Status 1, not 2: the arguments are valid usage, and the failure is opening the port.
        EXPECT_EQ(r.status, 1) << shown << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "Unable to Open the Communications Port")) << shown << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "/dev/ondrel-no-such-port does not exist")) << shown << "\n" << r.err;
        // The port's own error must be the reason reported, not a message from a step that runs
        // after opening.
        EXPECT_FALSE(has(r.err, "version query")) << shown << "\n" << r.err;
        EXPECT_FALSE(has(r.err, "TCP")) << shown << "\n" << r.err;
    }
}

// site_files turns a site name into its config and log paths inside the given folders.
TEST(CliSiteFiles, ANameThatWouldLeaveTheFoldersStaysInside) {
    struct Case {
        const char* name;
        const char* config;
    };
    // Path separators are dropped, a name of ".." falls back to the default config file, and dots
    // inside a name are kept.
    const Case cases[] = {
        {"../../evil", "/app/Configs/evil.cfg"},
        {"..", "/app/Configs/default_ondrel_config.cfg"},
        {"a/b", "/app/Configs/ab.cfg"},
        {"a\\b", "/app/Configs/ab.cfg"},
        {"v1.2", "/app/Configs/v1.2.cfg"},  // an existing site's file name is kept as it is
    };
    for (const Case& c : cases) {
        SiteFiles f = site_files(c.name, "/app/", "/app/Configs/", "/app/Logs/");
        EXPECT_EQ(f.config, c.config) << c.name;
        // rfind with a start of 0 returns 0 only when the log path begins with the Logs folder.
        EXPECT_EQ(f.log.rfind("/app/Logs/", 0), 0u) << c.name << ": " << f.log;
    }
}

}  // namespace
}  // namespace ondrel
