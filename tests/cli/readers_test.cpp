// Readers that never hang and never take a damaged file for a whole one: pipes and devices named as
// input, files another process keeps locked, and configuration files that hold only their header.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <sys/types.h>

#include "core/ops/single_instance.h"
#include "cli_run.h"
#include "config/config_container.h"
#include "config/site_config.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using testing::CliRun;
using testing::has;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs the tool and tells how long it took, so a command that blocks shows as slow, not as passed.
CliRun timed_cli(const QStringList& args, qint64& ms, const testing::CliRunOptions& options = {}) {
    QElapsedTimer t;
    t.start();
    CliRun r = testing::run_cli(args, options);
    ms = t.elapsed();
    return r;
}

// Another process holding a POSIX write lock on the whole file until it is stopped.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        p_.start("/usr/bin/python3",
                 {"-c", "import fcntl,sys,time\nf=open(sys.argv[1],'r+b')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                        "print('locked',flush=True)\ntime.sleep(120)\n",
                  q(path)});
        p_.waitForReadyRead(10000);
    }
    ~LockHolder() {
        p_.kill();
        p_.waitForFinished(5000);
    }
    qint64 pid() const { return p_.processId(); }

private:
    QProcess p_;
};

// A file of the header alone, or of the header and 32 zero bytes, is a configuration file whose every
// block is missing: each reader says so and none takes it for a whole configuration.
TEST(HeaderOnlyFile, EveryReaderNamesEveryBlockMissing) {
    testing::TempFolder dir;
    const Bytes header = ConfigFileHeader::encode();
    Bytes padded = header;
    padded.resize(64, 0);
    for (const Bytes& content : {header, padded}) {
        const std::string file = dir.file("h.cfg");
        testing::write_bytes(file, content);
        CliRun dump = testing::run_cli({"config", "dump", q(file)});
        EXPECT_EQ(dump.status, 1) << dump.err;
        EXPECT_TRUE(has(dump.err, "missing blocks: main_information, board_information")) << dump.err;
        EXPECT_TRUE(has(dump.err, "ip_switch")) << dump.err;

        CliRun get = testing::run_cli({"config", "get", q(file), "system_settings.originator"});
        EXPECT_EQ(get.status, 1) << get.err;
        EXPECT_TRUE(has(get.out, "system_settings.originator=")) << get.out;
        EXPECT_TRUE(has(get.err, "missing blocks: main_information")) << get.err;

        CliRun set = testing::run_cli({"config", "set", q(file), "system_settings.originator=EAS"});
        EXPECT_EQ(set.status, 1) << set.err;
        EXPECT_TRUE(has(set.err, "nothing was written")) << set.err;
        EXPECT_EQ(testing::read_bytes(file), content);
    }
}

// A FIFO named as input is refused at once (exit 2), never waited on for a writer.
TEST(InputFiles, APipeIsRefusedWithoutBlocking) {
    testing::TempFolder dir;
    const std::string fifo = dir.file("pipe.in");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SiteConfig cfg;
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    const QString f = q(fifo);
    const QList<QStringList> commands = {
        {"config", "dump", f},
        {"config", "diff", f, q(dir.file("a.cfg"))},
        {"config", "get", f},
        {"firmware", "info", f},
        {"firmware", "extract", f, "Eas+", q(dir.file("out"))},
        {"srec", "check", f},
        {"cap", "send", f, "--dry-run"},
        {"abort-list", "import-csv", f, "--app-folder", q(dir.path())},
        {"site", "import", "--app-folder", q(dir.path()), f},
    };
    for (const QStringList& args : commands) {
        qint64 ms = 0;
        CliRun r = timed_cli(args, ms);
        EXPECT_LT(ms, 10000) << args.join(' ').toStdString();
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "not a regular file")) << args.join(' ').toStdString() << "\n" << r.err;
    }
    // The abort list's own file as a pipe: read as no list, without waiting.
    ASSERT_EQ(::mkfifo(dir.file("site_info.dat").c_str(), 0600), 0);
    qint64 ms = 0;
    CliRun show = timed_cli({"abort-list", "show", "--app-folder", q(dir.path())}, ms);
    EXPECT_LT(ms, 10000) << show.err;
}

// A site or configuration file another process keeps locked is waited for a bounded time; then the
// command fails and names the process.
TEST(LockedFiles, ReadersGiveUpAndNameTheHolder) {
    testing::TempFolder dir;
    SiteConfig cfg;
    cfg.main_info.site_name = "Locked";
    ASSERT_TRUE(QDir().mkpath(q(dir.file("Configs"))));
    const std::string site = dir.file("Configs/Locked.cfg");
    ASSERT_TRUE(cfg.save(site));
    LockHolder holder(site);
    const std::string pid = std::to_string(holder.pid());
    for (const QStringList& args :
         {QStringList{"config", "dump", q(site)},
          QStringList{"site", "export", "--app-folder", q(dir.path()), "--site", "Locked", q(dir.file("out.cfg"))}}) {
        qint64 ms = 0;
        // The wait is shortened from its 5 s; that it ends is what counts.
        testing::CliRunOptions options;
        options.environment = {"ONDREL_LOCK_WAIT_MS=300"};
        CliRun r = timed_cli(args, ms, options);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "locked by process " + pid)) << r.err;
        EXPECT_LT(ms, 30000);
    }
    EXPECT_FALSE(QFile::exists(q(dir.file("out.cfg"))));
}

// config set holds the file's application folder as the other writing commands do.
TEST(ConfigSet, WaitsForNoOneAndWritesNothingWhileTheFolderIsInUse) {
    testing::TempFolder dir;
    ASSERT_TRUE(QDir().mkpath(q(dir.file("Configs"))));
    SiteConfig cfg;
    const std::string site = dir.file("Configs/North.cfg");
    ASSERT_TRUE(cfg.save(site));
    const Bytes before = testing::read_bytes(site);
    {
        auto held = claim_single_instance(q(dir.path()));
        ASSERT_TRUE(held);
        CliRun r = testing::run_cli({"config", "set", q(site), "system_settings.originator=CIV"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(has(r.err, "in use")) << r.err;
        EXPECT_EQ(testing::read_bytes(site), before);
    }
    CliRun r = testing::run_cli({"config", "set", q(site), "system_settings.originator=CIV"});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace ondrel
