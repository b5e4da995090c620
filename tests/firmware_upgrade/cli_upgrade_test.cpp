// "ondrel-cli firmware upgrade" as operators run it: a separate process, against the stand-in unit and
// the card's FTP server of this test.
#include <QProcess>
#include <QProcessEnvironment>

#include "upgrade_fixture.h"

namespace ondrel {
namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

class UpgradeCli : public UpgradeTest {
protected:
    CliRun cli(QStringList extra) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ONDREL_UPGRADE_STEP_MS", "10");
        p.setProcessEnvironment(env);
        QStringList args = {"firmware", "upgrade", "--app-folder", QString::fromStdString(ctx().folders.app_folder),
                            "--site", "default_ondrel_config", "--tcp", "127.0.0.1:" + QString::number(tcp_port),
                            "--ftp-port", QString::number(ftp_port), "--yes"};
        p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args + extra);
        EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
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

TEST_F(UpgradeCli, RefusesUnknownKinds) {
    unit_with(0x30000, 0x30008);
    start_ftp();
    const CliRun r = cli({"--select", "dsp,kernel"});
    EXPECT_EQ(r.status, 2) << r.err;
}

}  // namespace
}  // namespace ondrel
