// The connection session over a serial pseudo-terminal: the speed passes, text-frame units, the
// faults a line shows, cancelling, and the log text a unit streams.
#include <QFile>
#include <chrono>
#include <utility>

#include "link/frames.h"
#include "link_fixture.h"
#include "sites/ops/site_ops.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using Serial = LinkTest;

TEST_F(Serial, UnitAt9600IsSwitchedTo38400InTheFirstPass) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the first pass's speed command, lost at the old speed, times out once nothing more comes
    serial_unit();
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_TRUE(st().binary_frames);
    EXPECT_EQ(unit->engine().serial_baud(), 38400u);
    EXPECT_EQ(c("main_status_bar").line(0), "COM 5 Connected at 38400 BAUD");
    // The binary speed command of the first pass went out at 9,600 after the unit had switched: lost.
    EXPECT_EQ(received(), (std::vector{txt(cmd::kSerialSpeed), txt(cmd::kSerialSpeed), bin(cmd::kSerialSpeed),
                                       bin(cmd::kProbe), bin(cmd::kQueryVersions)}));
    EXPECT_EQ(engine().requests()[0].text_argument, "7");
    EXPECT_EQ(ctx().cfg().board_info.firmware_version, 0x80009u);
    EXPECT_TRUE(app.op.messages.empty());
    // The serial link stays open for the next operation.
    EXPECT_TRUE(serial_is_open(ctx()));
    EXPECT_EQ(log_on(ctx(), "1234"), 1000);
}

TEST_F(Serial, UnitAt38400IsFoundInTheSecondPass) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the first pass's unanswered speed commands time out once nothing more comes
    sim::UnitOptions o;
    o.serial_baud = 38400;
    serial_unit(o);
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_EQ(received(), (std::vector{txt(cmd::kSerialSpeed), bin(cmd::kSerialSpeed), bin(cmd::kProbe),
                                       bin(cmd::kQueryVersions)}));
    EXPECT_EQ(serial_speed(ctx()), 38400);
}

TEST_F(Serial, OldUnitIsUsedWithTextFrames) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the unanswered binary probes' time-outs pass once nothing more comes
    serial_unit(sim::UnitOptions::old_unit());
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    EXPECT_FALSE(st().binary_frames);
    auto r = received();
    ASSERT_GE(r.size(), 4u);
    // The binary probe goes unanswered, the text probe is answered, the versions are asked in text.
    std::vector tail(r.end() - 4, r.end());
    EXPECT_EQ(tail, (std::vector{bin(cmd::kProbe), txt(cmd::kProbe), txt(cmd::kQueryVersions),
                                 txt(cmd::kQueryOlderVersions)}));
    const BoardInfoBlock& board = ctx().cfg().board_info;
    EXPECT_EQ(board.dsp_version, 0x10003u);
    EXPECT_EQ(board.date, 1200000000u);
    EXPECT_EQ(titles(), std::vector<QString>{"Ondrel Version Error"});
    // The text exchange decodes the unit's hexadecimal reply.
    Bytes reply;
    send_command(ctx(), build_text_frame(cmd::kQueryOlderVersions, {}), 0, reply, 1000);
    EXPECT_EQ(st().last_reply_code, 0);
    EXPECT_EQ(reply, sim::older_version_record(engine().options()));
    // A refusal (NAK) is no reply.
    engine().set_faults({*sim::parse_fault("error=-2@0x50004")});
    send_command(ctx(), build_text_frame(cmd::kQueryOlderVersions, {}), 0, reply, 300);
    EXPECT_EQ(st().last_reply_code, kReplyNoReply);
    EXPECT_TRUE(reply.empty());
}

TEST_F(Serial, LineFaultsAreSurvived) {
    serial_unit();
    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    // A damaged reply's time-out passes once nothing more comes; the late reply is given longer than
    // its delay.
    testing::TestClock clock;
    const std::pair<const char*, int> faults[] = {{"noise=60", testing::TestClock::kIdleMs},
                                                  {"wrong-sequence*1", testing::TestClock::kIdleMs},
                                                  {"bad-header-sum*1", testing::TestClock::kIdleMs},
                                                  {"bad-payload-sum*1", testing::TestClock::kIdleMs},
                                                  {"delay=200", 400}};
    for (const auto& [f, idle_ms] : faults) {
        clock.skip_idle_waits(idle_ms);
        engine().set_faults({*sim::parse_fault(f)});
        Bytes reply;
        send_command(ctx(), build_binary_frame(cmd::kQueryVersions, {}, 0, 0), 1, reply, 700, 1);
        EXPECT_EQ(st().last_reply_code, 1) << f;
        EXPECT_EQ(reply.size(), 60u) << f;
    }
    // Without a retry a damaged reply is no reply.
    clock.skip_idle_waits();
    engine().set_faults({*sim::parse_fault("bad-payload-sum*1")});
    Bytes reply;
    send_command(ctx(), build_binary_frame(cmd::kQueryVersions, {}, 0, 0), 0, reply, 300, 1);
    EXPECT_EQ(st().last_reply_code, kReplyNoReply);
}

TEST_F(Serial, CancelDuringConnect) {
    sim::UnitOptions o;
    o.faults = {*sim::parse_fault("no-reply")};
    serial_unit(o);
    // The operator cancels while the first speed command waits for its reply.
    bool cancelled = false;
    engine().on_request = [&](const sim::Request&) {
        if (std::exchange(cancelled, true)) return;
        EXPECT_TRUE(c("btnEXT").visible());
        EXPECT_EQ(c("lblWait").caption(), "... Wait a Moment ...\nConnecting to COM Port");
        btn_ext_click(ctx());
    };
    click_connect(ctx());
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(st().link.linked());
    EXPECT_FALSE(st().cancel_requested);
    EXPECT_FALSE(serial_is_open(ctx()));
    // Cancelled before the probe.
    for (const auto& r : received()) EXPECT_NE(r.second, cmd::kProbe);
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_EQ(c("lblWait").caption(), "... Wait a Moment ...\nUploading Data to the Encoder/Decoder");
    EXPECT_TRUE(app.op.messages.empty());
}

TEST_F(Serial, PortThatCannotOpen) {
    serial_unit();
    set_serial_port_path(kTestPort, "/dev/ondrel-no-such-port");
    click_connect(ctx());
    EXPECT_FALSE(st().link.linked());
    ASSERT_EQ(titles(), std::vector<QString>{"Encoder/Decoder Communications Error"});
    EXPECT_TRUE(app.op.messages[0].text.startsWith("Unable to Open the Communications Port.  Check COM Port Settings and "
                                                   "Insure no other Programs are using the Port."));
    EXPECT_TRUE(app.op.messages[0].text.contains("/dev/ondrel-no-such-port does not exist")) << app.op.messages[0].text.toStdString();
    EXPECT_EQ(c("main_status_bar").line(0), "COM 5 Not Connected");
}

// A device the settings name that is not there: the operator hears that the port did not open and
// nothing else, from the connect and from an operation that connects.
TEST_F(Serial, MissingDeviceGivesTheOpenFailureOnly) {
    LinkSettings settings;
    settings.serial_port = kTestPort;
    settings.serial_device = "/dev/ondrel-no-such-port";
    connect_unit(ctx(), settings);
    EXPECT_EQ(st().link.state, LinkState::Closed);
    {
        UnitOperation op(ctx(), "Reading", save_changed_blocks);
        EXPECT_FALSE(op.ready());
    }
    ASSERT_EQ(titles(), (std::vector<QString>{kCommErrorTitle, kCommErrorTitle}));
    for (const auto& m : app.op.messages) {
        EXPECT_TRUE(m.text.contains("/dev/ondrel-no-such-port does not exist")) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains("version query")) << m.text.toStdString();
    }
    EXPECT_EQ(c("main_status_bar").line(0), "COM 5 Not Connected");
}

TEST_F(Serial, LogTextIsCapturedIntoTheComLogFile) {
    serial_unit();
    st().site_com_log_file = app.folder.file("site_com.log");
    c("cbShowRXLog").setChecked(true);
    ASSERT_TRUE(serial_open(ctx()));
    std::string stream = "boot noise\x01" "EAS LTERM ON\x04" "12:00 RWT sent\r\n12:01 EOM\r\n\x04";
    unit->send_serial(Bytes(stream.begin(), stream.end()));
    QFile log(QString::fromStdString(st().site_com_log_file));
    ASSERT_TRUE(EventPump::wait_until([&] { return log.exists() && log.size() >= 26; }, 5000));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("12:00 RWT sent\r\n12:01 EOM\r\n"));
    EXPECT_FALSE(st().log_capture_active);
    EXPECT_TRUE(c("memo_eas_log").lines().contains("12:01 EOM"));
}

TEST_F(Serial, TerminalShowsDirectionBanners) {
    serial_unit();
    c("cbRXdsp").setChecked(true);
    c("cbTXdsp").setChecked(true);
    ASSERT_TRUE(serial_open(ctx()));
    QByteArray got = send_rs232(ctx(), "\x01PING\x04", 1);
    EXPECT_EQ(got, QByteArray("\x06"));
    QStringList lines = c("mmoRXtx").lines();
    int tx = static_cast<int>(lines.indexOf("  TX:  <#1#>PING<#4#>"));
    int rx = static_cast<int>(lines.lastIndexOf("************** RECEIVE **************"));
    ASSERT_GE(tx, 0) << lines.join("|").toStdString();
    ASSERT_GT(rx, tx);
    EXPECT_EQ(lines.value(rx + 1), "<#6#>");
}

}  // namespace
}  // namespace ondrel
