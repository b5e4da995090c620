// ondrel-cli frame and connect, run as separate processes against the unit in this process.
#include <QProcess>
#include <nlohmann/json.hpp>

#include "link_fixture.h"

namespace ondrel {
namespace {

// The status is -1 when the tool did not exit normally, for example after a crash or a kill.
// Otherwise it is the tool's exit code.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs the tool while this process goes on serving the unit.
CliRun cli(const QStringList& args) {
    testing::qt_app();
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    // The process is waited for while events are pumped, so the unit in this process keeps
    // answering the tool. The wait lasts up to 60 seconds, and the output is read whatever the
    // outcome.
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

TEST(CliFrame, PrintsFramesInHexadecimal) {
    CliRun probe = cli({"frame", "0", "--tick", "0x12345"});
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(probe.out, "9A 45 7A 1B 11 43 45 70 00 00 23 45 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF FD 1B\n");
    CliRun text = cli({"frame", "0x40001", "--payload", "07", "--text"});
    EXPECT_EQ(text.out, "01 53 43 46 47 7C 42 41 55 44 7C 30 37 46 38 04\n");
    CliRun card = cli({"frame", "0x90000", "--payload", "0102030405", "--value", "1000", "--scramble", "--tick", "1"});
    // Only the first 12 bytes of a scrambled frame are fixed. Every byte prints as two hex digits
    // and a separator, so 40 bytes make 120 characters, with the newline taking the last
    // separator's place.
    EXPECT_EQ(card.out.substr(0, 36), "9A 45 7A 1B 11 43 45 78 00 00 80 01 ");
    EXPECT_EQ(card.out.size(), 40u * 3u);
    // A frame that has no text form is refused with exit status 1. A malformed command number, or
    // a payload with an odd number of hex digits, is an argument error with status 2.
    CliRun refused = cli({"frame", "0x60001", "--text"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no text form"), std::string::npos);
    EXPECT_EQ(cli({"frame", "zz"}).status, 2);
    EXPECT_EQ(cli({"frame", "1", "--payload", "0"}).status, 2);
}

using CliConnect = LinkTest;

TEST_F(CliConnect, PrintsTheBoardInformation) {
    tcp_unit();
    CliRun r = cli({"connect", "--tcp", "127.0.0.1:" + QString::number(tcp_port), "--password", "1234"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["firmware_version"], 0x80009);
    EXPECT_EQ(j["mac"], "00:1C:5E:00:12:34");
    EXPECT_EQ(j["session"], 1000);
    // The unit must have received exactly these four commands, in this order.
    EXPECT_EQ(received(), (std::vector{bin(cmd::kProbe), bin(cmd::kQueryVersions), bin(cmd::kLogOn), bin(cmd::kLogOff)}));
}

TEST_F(CliConnect, SerialPseudoTerminalByPath) {
    serial_unit();
    CliRun r = cli({"connect", "--serial", unit->serial_path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The JSON reports which frame form the serial session used.
    EXPECT_EQ(nlohmann::json::parse(r.out)["frames"], "binary");
}

TEST_F(CliConnect, FailsWithTheMessageText) {
    tcp_unit();
    // Nothing from the test's unit listens on port 1, so the connection fails with the
    // communication message.
    CliRun r = cli({"connect", "--tcp", "127.0.0.1:1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot Communicate with the Encoder/Decoder"), std::string::npos) << r.err;
    // The unit is set to answer with a fault, so the same connect with a password now fails with
    // the password error text.
    engine().set_faults({*sim::parse_fault("error=-6@0x30001")});
    r = cli({"connect", "--tcp", "127.0.0.1:" + QString::number(tcp_port), "--password", "1234"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("User Password Error"), std::string::npos) << r.err;
    // The modem option is rejected as an argument error.
    EXPECT_EQ(cli({"connect", "--modem", "3"}).status, 2);
}

}  // namespace
}  // namespace ondrel
