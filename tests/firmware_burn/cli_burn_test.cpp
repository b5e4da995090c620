// "ondrel-cli firmware program" and "firmware reboot", run as separate processes against the stand-in
// unit served from this process.
#include <QProcess>

#include "burn_fixture.h"

namespace ondrel {
namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

class BurnCli : public BurnTest {
protected:
    QStringList where;

    void SetUp() override {
        BurnTest::SetUp();
        clock.keep_real_time();  // the program runs in its own process
        tcp_unit();
        QDir().mkpath(QString::fromStdString(ctx().folders.app_folder) + "Configs");
        // The command line works on existing sites only.
        ASSERT_TRUE(SiteConfig().save(ctx().folders.app_folder + "Configs/Demo.cfg"));
        where = {"--app-folder", QString::fromStdString(ctx().folders.app_folder), "--site", "Demo"};
    }
    QStringList tcp() const { return {"--tcp", "127.0.0.1:" + QString::number(tcp_port)}; }

    CliRun cli(const QStringList& args) {
        QProcess p;
        p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args + where);
        // The unit answers from this process's event loop while the tool runs.
        EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }
};

TEST_F(BurnCli, ProgramsFromThePackageAndFromAFileThenReboots) {
    CliRun r = cli(QStringList{"firmware", "program", "app", "--from-package"} + tcp());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("programmed Quorra firmware from the package"), std::string::npos) << r.out;
    EXPECT_EQ(flash(0x30000, data_of("Eas+").size()), data_of("Eas+"));

    const Bytes image = firmware::make_synthetic_image("fIpS", 0x80010, 5000);
    r = cli(QStringList{"firmware", "program", "fips", "--file", write_image("fips_v0810.bin", image)} + tcp());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(flash(0x1C0010, image.size()), image);
    EXPECT_TRUE(loader().active);

    r = cli(QStringList{"firmware", "reboot"} + tcp());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reset\n");
    EXPECT_FALSE(loader().active);
    EXPECT_EQ(engine().board().fips_version, 0x80010u) << "the unit now reports the version it was given";
}

TEST_F(BurnCli, BadUsageTouchesNothing) {
    const QString small = write_image("small.bin", Bytes(100, 1));
    const QString mot = write_image("app.mot", Bytes(2000, 'S'));
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"unknown kind", QStringList{"firmware", "program", "radio", "--from-package"} + tcp()},
        {"no source", QStringList{"firmware", "program", "app"} + tcp()},
        {"two sources", QStringList{"firmware", "program", "app", "--from-package", "--file", small} + tcp()},
        {"missing file", QStringList{"firmware", "program", "app", "--file", "/no/such.bin"} + tcp()},
        {"S-records over TCP", QStringList{"firmware", "program", "app", "--file", mot} + tcp()},
        {"card as S-records", QStringList{"firmware", "program", "card", "--file", mot} + tcp()},
        {"modem", {"firmware", "program", "app", "--from-package", "--modem", "3", "--dial", "5551234"}},
        {"bad FTP port", QStringList{"firmware", "program", "card", "--from-package", "--ftp-port", "0"} + tcp()},
    };
    for (const auto& [name, args] : cases) {
        CliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << name << ": " << r.err;
    }
    // A file that is there but too small to be firmware fails the operation.
    CliRun r = cli(QStringList{"firmware", "program", "app", "--file", small} + tcp());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Firmware File is Corrupt"), std::string::npos) << r.err;
    EXPECT_TRUE(engine().requests().empty());
}

}  // namespace
}  // namespace ondrel
