// "ondrel-cli firmware upgrade" as operators run it: a separate process, against the stand-in unit and
// the card's FTP server of this test.
#include <QProcess>
#include <QProcessEnvironment>
#include <QFileInfo>
#include <QTcpServer>

#include "support/cli_environment.h"
#include "upgrade_fixture.h"

namespace ondrel {
namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

class UpgradeCli : public UpgradeTest {
protected:
    UpgradeCli() { clock.keep_real_time(); }

    CliRun cli(QStringList extra) {
        QProcess p;
        p.setProcessEnvironment(environment());
        QStringList args = {"firmware", "upgrade", "--app-folder", QString::fromStdString(ctx().folders.app_folder),
                            "--site", "default_ondrel_config", "--tcp", "127.0.0.1:" + QString::number(tcp_port),
                            "--ftp-port", QString::number(ftp_port), "--yes"};
        p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args + extra);
        EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // The tool's steps shortened, and its waits that nothing ends (the unit's reboot after the final
    // reset, whose reply never comes) passing once this process's unit and the FTP server have had a
    // second to answer.
    static QProcessEnvironment environment() {
        QProcessEnvironment env = testing::cli_environment();
        env.insert("ONDREL_UPGRADE_STEP_MS", "10");
        env.insert("ONDREL_SKIP_IDLE_WAITS_MS", "1000");
        return env;
    }
};

TEST_F(UpgradeCli, ProgramsTheSelectedKindsAndPrintsTheBoxNewestFirst) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    write_package();
    const CliRun r = cli({"--select", "dsp,card", "--no-backup"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("The Varnix firmware has been Upgraded\n", 0), 0u) << r.out;
    EXPECT_TRUE(has(r.out, "... Programming Varnix DSP Firmware Version 1.07")) << r.out;
    EXPECT_TRUE(has(r.out, "... Programming Torvel Application Version 3.09")) << r.out;
    EXPECT_TRUE(has(r.err, "progress ")) << r.err;
    EXPECT_EQ(engine().board().dsp_version, packed(file(FirmwareKind::Dsp)));
    EXPECT_FALSE(once_file_exists());
}

TEST_F(UpgradeCli, AnyErrorMakesTheRunFail) {
    unit_with(0x30000, 0x30008);
    start_ftp("kelp", /*writable=*/false);
    write_package();
    const CliRun r = cli({"--select", "card", "--no-backup"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Errors Occurred During the Upgrade, See Status Messages Below")) << r.out;
    EXPECT_TRUE(has(r.out, "!!! Torvel Firmware Upgrade Failed !!!")) << r.out;
}

// A card older than 3.08 is what an upgrade is for: the connect's "Torvel Version Error" is printed
// as a warning, and the run that then completes exits 0. What a killed run left in the temporary
// folder goes at the start.
TEST_F(UpgradeCli, AVersionWarningAtConnectDoesNotFailACompletedRun) {
    unit_with(0x30000, 0x30007);
    start_ftp();
    write_package();
    const QString stale = QString::fromStdString(ctx().folders.app_folder) + "tmpdat/Quorra_APP_V0810.bin";
    QDir().mkpath(QFileInfo(stale).path());
    QFile(stale).open(QIODevice::WriteOnly);
    const CliRun r = cli({"--select", "dsp", "--no-backup"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "Torvel Version Error")) << r.err;
    EXPECT_EQ(engine().board().dsp_version, packed(file(FirmwareKind::Dsp)));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(stale).path())) << "the temporary folder is gone";
}

// A run that fails in the boot loader keeps the one-time package and ends by saying how to get the
// unit out of its boot loader; the reboot it names does.
TEST_F(UpgradeCli, AFailedRunEndsWithTheWayOutOfTheBootLoader) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    write_package();
    engine().set_faults({*sim::parse_fault("error=-3@0xC0004")});
    CliRun r = cli({"--select", "app", "--no-backup"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, firmware::interrupted_line(FirmwareKind::Application))) << r.out;
    const std::string reboot = "ondrel-cli firmware reboot --app-folder " + ctx().folders.app_folder +
                               " --site default_ondrel_config --tcp 127.0.0.1:" + std::to_string(tcp_port);
    const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    EXPECT_TRUE(has(last, "still be in its boot loader") && has(last, reboot)) << r.err;
    EXPECT_TRUE(once_file_exists());
    EXPECT_TRUE(sim::boot_loader(engine()).active);

    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli",
            QString::fromStdString(reboot).split(' ').mid(1));
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(sim::boot_loader(engine()).active);
}

// A package the operator names is the operator's file: never deleted, whatever its name.
TEST_F(UpgradeCli, APackageNamedOnTheCommandLineIsKept) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    const QString own = write_package();
    const QString elsewhere = QString::fromStdString(app.folder.file("mine")) + "/ondrel_upgrade_once.dat";
    QDir().mkpath(QFileInfo(elsewhere).path());
    ASSERT_TRUE(QFile::rename(own, elsewhere));
    const CliRun r = cli({"--select", "fips", "--no-backup", "--package", elsewhere});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(engine().board().fips_version, packed(file(FirmwareKind::Fips)));
    EXPECT_TRUE(QFile::exists(elsewhere));
}

// The command-line recipe of docs/cli.md, run as written (on free ports instead of the usual ones, and
// with this build's programs): the simulated unit, its card's FTP server, the demo site, the upgrade.
TEST(UpgradeRecipe, TheDocumentedRecipeUpgradesTheSimulatedUnit) {
    if (!QFileInfo::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    QFile doc(QString(ONDREL_SOURCE_DIR) + "/docs/cli.md");
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype section = text.indexOf("### Trying the upgrade on the simulated unit");
    ASSERT_GE(section, 0);
    const qsizetype begin = text.indexOf("```sh\n", section);
    const qsizetype end = text.indexOf("```", begin + 6);
    ASSERT_TRUE(begin > 0 && end > begin);
    QString script = text.mid(begin + 6, end - begin - 6);
    auto free_port = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return QString::number(s.serverPort());
    };
    script.replace("59911", free_port()).replace("2121", free_port()).replace("build/", QString(ONDREL_BINARY_DIR) + "/");
    QProcess p;
    // From the source folder, as written (earlier tests may have left the current folder deleted). The
    // simulated unit reboots in 300 ms instead of 3 s, and the tool's waits that nothing ends pass once
    // the unit and the FTP server have had a second to answer.
    p.setWorkingDirectory(QString(ONDREL_SOURCE_DIR));
    QProcessEnvironment env = testing::cli_environment();
    env.insert("ONDREL_UNIT_SIM_REBOOT_MS", "300");
    env.insert("ONDREL_SKIP_IDLE_WAITS_MS", "1000");
    p.setProcessEnvironment(env);
    p.start("/bin/bash", {"-c", script});
    if (!p.waitForFinished(300000)) {
        p.kill();
        FAIL() << "the recipe did not end: " << p.readAllStandardError().toStdString();
    }
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.find("... The Varnix now reports ") != std::string::npos) << out;
}

TEST_F(UpgradeCli, RefusesUnknownKinds) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    const CliRun r = cli({"--select", "dsp,kernel"});
    EXPECT_EQ(r.status, 2) << r.err;
}

}  // namespace
}  // namespace ondrel
