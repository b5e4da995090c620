// The encoder and service commands of ondrel-cli, run as separate processes against the stand-in unit
// in this process.
#include <QProcess>

#include "alert_fixture.h"
#include "alerts/alert_commands.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

// The outcome of one tool run. status holds the exit code of a normal exit and stays -1 otherwise.
// Standard output and standard error are kept apart, so tests can look for refusals on one and
// readings on the other.
struct CliRun {
    int status = -1;
    std::string out, err;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class AlertCli : public AlertTest {
protected:
    void SetUp() override {
        AlertTest::SetUp();
        // Alpha matches the "--site Alpha" that every run passes.
        switch_site(ctx(), "Alpha");
        tcp_unit();
    }
    // Runs the tool for the site while this process goes on serving the unit.
    CliRun cli(QStringList args) {
        args << "--app-folder" << QString::fromStdString(ctx().folders.app_folder) << "--site" << "Alpha"
             << "--tcp" << QString("127.0.0.1:%1").arg(tcp_port) << "--password" << "1234";
        QProcess p;
        p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
        // A single run may take up to 60000 ms before the wait gives up.
        EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }
};

TEST_F(AlertCli, EncodeShowsTheReadingSendsAndAbortEndsIt) {
    CliRun dry = cli({"encode", "RWT", "--county", "18097", "--duration", "0:15", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(has(dry.out, "header: RWT-018097+0015-")) << dry.out;
    EXPECT_TRUE(has(dry.out, "Issued a Required Weekly Test for the following Counties: Marion IN.")) << dry.out;
    EXPECT_TRUE(engine().requests().empty()) << "a dry run sends nothing";

    CliRun sent = cli({"encode", "rwt", "--county", "18097", "--county", "18001", "--duration", "1:30"});
    EXPECT_EQ(sent.status, 0) << sent.err;
    const sim::SimAlert* airing = sim::airing_alert(engine());
    ASSERT_NE(airing, nullptr);
    EXPECT_EQ(airing->header, "RWT-018097-018001+0130-") << "counties in the order given";

    CliRun aborted = cli({"abort"});
    EXPECT_EQ(aborted.status, 0) << aborted.err;
    EXPECT_EQ(sim::airing_alert(engine()), nullptr);
}

TEST_F(AlertCli, BadUsageIsRefusedBeforeConnecting) {
    QStringList too_many = {"encode", "RWT"};
    for (std::uint32_t code : indiana_counties(32)) too_many << "--county" << QString::number(code);
    struct Case {
        QStringList args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {too_many, "A Maximum of 31 Counties are Allowed."},
        {{"encode", "RWT", "--county", "18097", "--duration", "1:15"}, "Invalid EAS Duration."},
        {{"encode", "RWT", "--duration", "0:15"}, "No County Selected"},
        {{"encode", "XXX", "--county", "18097"}, "no event XXX"},
        {{"encode", "RWT", "--county", "18000"}, "no county with the location code 18000"},
        {{"tone", "440", "on"}, "the tone is one of"},
        {{"playback", "eas", "maybe"}, "the state is on or off"},
        {{"query", "version"}, "the item is one of"},  // two items match
        {{"send", "0x50005", "--payload", "0G"}, "hexadecimal"},
    };
    for (const Case& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(has(r.err, c.says)) << c.args.join(' ').toStdString() << "\n" << r.err;
    }
    EXPECT_TRUE(engine().requests().empty());
}

// A refusal by the unit exits with status 1, which tells it apart from the status 2 of bad usage.
TEST_F(AlertCli, ARefusedEncodeExitsWithTheMessage) {
    engine().set_faults({*sim::parse_fault("error=-4@0x10002")});
    CliRun r = cli({"encode", "RWT", "--county", "18097"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "Encode EAS Alert Failed")) << r.err;
}

TEST_F(AlertCli, AudioServiceAndRawCommands) {
    CliRun tone = cli({"tone", "853", "on", "--switches"});
    EXPECT_EQ(tone.status, 0) << tone.err;
    EXPECT_EQ(encoder().calibration_tone, kTone853);
    EXPECT_TRUE(encoder().audio_switches);

    CliRun record = cli({"record", "user-2", "--source", "ch-4", "on"});
    EXPECT_EQ(record.status, 0) << record.err;
    EXPECT_EQ(encoder().recording_section, 3);
    EXPECT_EQ(encoder().record_source, 4);

    // Value 62 is shown as board 60 and sent as the four characters "60  ", padded with spaces.
    CliRun gpi = cli({"query", "gpi-board", "--value", "62"});
    EXPECT_EQ(gpi.status, 0) << gpi.err;
    EXPECT_TRUE(has(gpi.out, "GPI Board Status: Board 60")) << gpi.out;
    EXPECT_EQ(sent_hex(requests_of(kGpiBoardQuery).back(), 4), hex_of("60  "));

    CliRun wrap = cli({"debug-test", "test-file-wrap", "--value", "258", "--text", "Z"});
    EXPECT_EQ(wrap.status, 0) << wrap.err;
    // sent_hex compares only the five payload bytes, and fails on any non-zero byte in the word
    // padding after them.
    EXPECT_EQ(sent_hex(requests_of(0x6000D).back(), 5), "010401025A");

    // A raw send prints the reply code and the reply payload as hex. A negative reply code makes
    // the tool exit with status 1, while the code is still printed on standard output.
    CliRun raw = cli({"send", "0x50005"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_TRUE(has(raw.out, "reply code 1\npayload " + hex_of("CG V2.05"))) << raw.out;

    CliRun refused = cli({"send", "0x20007", "--payload", "0001"});
    EXPECT_EQ(refused.status, 1) << "play without a session is refused";
    EXPECT_TRUE(has(refused.out, "reply code -7")) << refused.out;
}

}  // namespace
}  // namespace ondrel
