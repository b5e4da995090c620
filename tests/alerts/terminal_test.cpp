// The Terminal page, the query and test tables, the debug commands, the audio and character
// generator tests and the network card audio command against the stand-in unit.
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

#include "alert_fixture.h"
#include "alerts/alert_commands.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

class TerminalTest : public AlertTest {
protected:
    // Number of log-on requests the engine recorded, converted to int so cases can compare it with
    // 0 or 1 to tell whether an operation logged on before its command.
    int log_on_count() const { return static_cast<int>(requests_of(cmd::kLogOn).size()); }
};

TEST_F(TerminalTest, TransmitFramesTheTextWithItsCodes) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command times out once nothing more comes
    serial_unit();
    c("spnStartCode").setPosition(1);
    c("edTerm").setText("EAS+|ABORT|");
    c("spnEndCode").setPosition(4);
    // The press comes before click_connect, so it must fail, record no request and leave no serial
    // port open.
    EXPECT_FALSE(btn_term_click(ctx())) << "no link is open: the terminal opens none of its own";
    EXPECT_TRUE(engine().requests().empty());
    EXPECT_FALSE(serial_is_open(ctx()));

    click_connect(ctx());
    ASSERT_TRUE(st().link.linked());
    // Counted after the connect so the checks below measure only the press and not the connect's
    // own traffic.
    const std::size_t before = engine().requests().size();
    EXPECT_TRUE(btn_term_click(ctx()));
    ASSERT_EQ(engine().requests().size(), before + 1);
    EXPECT_TRUE(engine().requests().back().text);
    EXPECT_EQ(engine().requests().back().code, kAbort);
    EXPECT_EQ(encoder().aborts, 1);

    // With both codes at 0 and the text empty there is nothing to frame, so the press fails and
    // the count stays at before + 1.
    c("spnStartCode").setPosition(0);
    c("spnEndCode").setPosition(0);
    c("edTerm").setText("");
    EXPECT_FALSE(btn_term_click(ctx())) << "nothing to send";
    EXPECT_EQ(engine().requests().size(), before + 1);
}

// On a TCP site the text goes out on no serial port, not even one that leads to a unit.
TEST_F(TerminalTest, TransmitOnATcpSiteOpensNoSerialPort) {
    unit = std::make_unique<sim::UnitSimulator>();
    const QString path = unit->open_serial({});
    ASSERT_FALSE(path.isEmpty());
    select_transport(ctx(), "Ethernet TCP Port");
    set_serial_port_path(1, path);  // the port a TCP site leaves selected
    set_serial_port_path(kTestPort, path);
    c("edTerm").setText("EAS+|ABORT|");
    // Both results are read before close_links, which would close any port the press had opened
    // and hide it.
    const bool sent = btn_term_click(ctx());
    const bool opened = serial_is_open(ctx());
    close_links(ctx());
    set_serial_port_path(1, {});
    EXPECT_FALSE(sent);
    EXPECT_FALSE(opened);
    // The condition never holds, so this waits out the whole limit of 50 and lets any late traffic
    // arrive before the engine is checked for requests.
    EventPump::wait_until([] { return false; }, 50);
    EXPECT_TRUE(engine().requests().empty());
    EXPECT_EQ(encoder().aborts, 0);
}

// Steps run in order and each starts from the boxes the step before left; a step sets one box and
// clicks it, then checks all three display boxes.
TEST_F(TerminalTest, DisplayBoxesFollowEachOther) {
    struct Step {
        const char* box;
        bool checked;
        bool terminal, transmit, receive;
    };
    // Each row gives the box acted on, the state it is set to, then the expected cbENterm, cbTXdsp
    // and cbRXdsp; in the fourth row, after both display boxes were cleared, checking cbTXdsp
    // alone turns cbENterm back on while cbRXdsp stays clear.
    const Step steps[] = {
        {"cbENterm", true, true, true, true},     // all on, with the busy dialog's box
        {"cbTXdsp", false, true, false, true},    // receive still on
        {"cbRXdsp", false, false, false, false},  // both clear: terminal off
        {"cbTXdsp", true, true, true, false},     // one on: terminal on, the other untouched
        {"cbENterm", false, false, false, false},
    };
    for (const Step& s : steps) {
        c(s.box).setChecked(s.checked);
        c(s.box).click();
        EXPECT_EQ(c("cbENterm").checked(), s.terminal) << s.box << " " << s.checked;
        EXPECT_EQ(c("cbTXdsp").checked(), s.transmit) << s.box << " " << s.checked;
        EXPECT_EQ(c("cbRXdsp").checked(), s.receive) << s.box << " " << s.checked;
        // Only steps on cbENterm are checked against the busy dialog's cbTerm box.
        if (QString(s.box) == "cbENterm") {
            EXPECT_EQ(c("cbTerm").checked(), s.checked) << "the busy dialog's box follows";
        }
    }
}

// The memo's lines are saved joined by CR LF with no line break after the last; the path pushed
// into app.op.files is the answer the save dialog gets.
TEST_F(TerminalTest, SaveLogAndClearScreen) {
    c("mmoRXtx").setLines({"first", "second"});
    const QString path = QString::fromStdString(ctx().folders.logs_folder) + "terminal.txt";
    app.op.files.push_back(path);
    ASSERT_TRUE(btn_save_term_click(ctx()));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "first\r\nsecond");
    // With the one queued answer used up, the second press is expected to act as a cancelled
    // dialog and report failure.
    EXPECT_FALSE(btn_save_term_click(ctx())) << "a cancelled dialog saves nothing";

    int cleared_lists = 0;
    // Counts calls of the cleared callback, so the test shows one clear of the screen also
    // notifies its listener exactly once.
    on_terminal_cleared([&](AppContext&) { ++cleared_lists; });
    btn_clear_term_click(ctx());
    EXPECT_TRUE(c("mmoRXtx").lines().isEmpty());
    EXPECT_EQ(cleared_lists, 1) << "the S-record list goes with the screen";
}

// One row of the query and test tables: label names the instance, button picks the query or test
// path, item is the entry chosen in that path's combo, test_value and text fill spnTest and
// edTerm, code and payload_hex are the request the unit must see, logs_on says whether a log-on
// comes first, and shown is the memo afterwards.
struct ServiceCase {
    const char* label;
    const char* button;
    std::string_view item;
    int test_value;
    const char* text;
    CommandCode code;
    std::string payload_hex;
    bool logs_on;
    QStringList shown;
};
// Lets gtest print a failing case by its label.
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.label; }

// The three memo lines a GPI board query is expected to print: a rule of 46 dashes, the status
// line naming the board, and the same rule again.
QStringList gpi_lines(const char* board) {
    const QString rule(46, '-');
    return {rule, QString("GPI Board Status: Board %1 inputs 00 outputs 00").arg(board), rule};
}

class ServiceTables : public TerminalTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceTables, SendPayloadLogOnAndShow) {
    const ServiceCase& sc = GetParam();
    tcp_unit();
    // The button name alone decides whether kQueryItems and cboQRY or kTestItems and cboTest are
    // used, and which request builder and runner follow.
    const bool query = QString(sc.button) == "btnQRY";
    const auto& items = query ? std::vector<std::string_view>(kQueryItems.begin(), kQueryItems.end())
                              : std::vector<std::string_view>(kTestItems.begin(), kTestItems.end());
    // The combo index is the item's position in the chosen list; an item missing from the list
    // would yield the list's size as the index.
    c(query ? "cboQRY" : "cboTest").setItemIndex(static_cast<int>(std::find(items.begin(), items.end(), sc.item) - items.begin()));
    c("spnTest").setPosition(sc.test_value);
    c("edTerm").setText(sc.text);
    // The request is built from what the page shows and then run directly, so if no request can be
    // built the ASSERT stops the case before anything is sent.
    const std::optional<ServiceRequest> request = query ? shown_query_request(ctx()) : shown_test_request(ctx());
    ASSERT_TRUE(request);
    EXPECT_TRUE(query ? run_service_query(ctx(), *request) : run_service_test(ctx(), *request));
    auto sent = requests_of(sc.code);
    ASSERT_EQ(sent.size(), 1u);
    // Only as many payload bytes as the expected hex spells are compared: "36302020" has 8 digits,
    // so 4 bytes, and an empty string compares none.
    EXPECT_EQ(sent_hex(sent[0], sc.payload_hex.size() / 2), sc.payload_hex);
    EXPECT_EQ(log_on_count(), sc.logs_on ? 1 : 0);
    // The test ties a request value of 1000 or more to exactly those cases that log on.
    EXPECT_EQ(sent[0].value >= 1000, sc.logs_on);
    EXPECT_EQ(c("mmoRXtx").lines(), sc.shown);
    expect_cleaned_up();
}

// Instances are named by label; gpi_62_asks_60 sets spnTest to 62 yet expects board 60 in the memo
// while 70 stays 70, audio_file_5_asks_0 shows file 0 for a 5, and Force Auto-RWT is the one
// btnTesting case expected to send without a log-on.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceTables,
    ::testing::Values(
        ServiceCase{"gpi_62_asks_60", "btnQRY", "Query GPI Board", 62, "", kGpiBoardQuery, "36302020", false,
                    gpi_lines("60")},
        ServiceCase{"gpi_70_asks_70", "btnQRY", "Query GPI Board", 70, "", kGpiBoardQuery, "37302020", false,
                    gpi_lines("70")},
        ServiceCase{"audio_file_5_asks_0", "btnQRY", "Audio File Info", 5, "", 0x60005, "0000", false,
                    {"Audio File --> File 0: 0 bytes"}},
        ServiceCase{"cg_version", "btnQRY", "CG Version", 0, "", 0x50005, "", false, {}},
        ServiceCase{"auto_rwt_without_log_on", "btnTesting", "Force Auto-RWT", 0, "", 0x60007, "", false, {}},
        ServiceCase{"gpi_aes_logs_on", "btnTesting", "Exp GPI AES Command", 0, "AB", kGpiAesCommand, "4142", true,
                    {}},
        ServiceCase{"aes_bootloader_logs_on", "btnTesting", "AES Bootloader Command", 8, "C", kAesBootloaderCommand,
                    "000843", true, {}},
        ServiceCase{"file_wrap_logs_on", "btnTesting", "Test File Wrap", 2, "D", 0x6000D, "0104000244", true, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Over a serial link the four debug calls must reach the unit in call order, with no log-on and no
// message to the operator.
TEST_F(TerminalTest, DebugCommandsGoWithoutLogOn) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command times out once nothing more comes
    serial_unit();
    debug_reset(ctx());
    debug_init_audio_flash(ctx(), false);
    debug_init_audio_flash(ctx(), true);
    // Last: once in its boot loader the unit answers nothing else.
    debug_boot_loader(ctx());
    // Five codes from four calls: debug_reset alone yields both kReset entries, and the flag to
    // debug_init_audio_flash picks kAflashInit for false and kAflashFirstInit for true.
    EXPECT_EQ(commands(), (std::vector<CommandCode>{kReset, kReset, kAflashInit, kAflashFirstInit, kBootLoader}));
    EXPECT_TRUE(requests_of(kReset)[0].text) << "the text reset goes first over serial";
    EXPECT_FALSE(requests_of(kReset)[1].text);
    EXPECT_EQ(log_on_count(), 0);
    EXPECT_TRUE(app.op.messages.empty()) << "debug commands report nothing";
    expect_cleaned_up();
}

// The page's buttons read their components into the requests: one press each, the code the unit saw.
struct ButtonCase {
    // Names the instance, the button clicked, an optional set_up run on the fixture first, the
    // code the unit must see and the leading payload hex expected.
    const char* label;
    const char* button;
    std::function<void(testing::AppFixture&)> set_up;
    CommandCode code;
    std::string payload_hex;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.label; }

class TerminalButtons : public TerminalTest, public ::testing::WithParamInterface<ButtonCase> {};

// Each case clicks its button's component once, on a page left as it stands when set_up is empty,
// and commands() must then hold just the expected code.
TEST_P(TerminalButtons, SendWhatTheirComponentsHold) {
    const ButtonCase& b = GetParam();
    tcp_unit();
    if (b.set_up) b.set_up(app);
    c(b.button).click();
    EXPECT_EQ(commands(), std::vector<CommandCode>{b.code});
    ASSERT_FALSE(requests_of(b.code).empty());
    // Only a prefix as long as payload_hex is compared, so the four cases with an empty
    // payload_hex check the command code alone.
    EXPECT_EQ(hex_digits(requests_of(b.code)[0].payload).substr(0, b.payload_hex.size()), b.payload_hex);
}

// btnEraseAmap appears twice: cbAFLASHraw left clear gives kAflashInit and checked gives
// kAflashFirstInit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalButtons,
    ::testing::Values(
        ButtonCase{"query_gpi_board", "btnQRY",
                   [](testing::AppFixture& a) {
                       a.c("cboQRY").setItemIndex(5);  // "Query GPI Board"
                       a.c("spnTest").setPosition(70);
                   },
                   kGpiBoardQuery, "37302020"},
        ButtonCase{"test_file_wrap", "btnTesting",
                   [](testing::AppFixture& a) {
                       a.c("cboTest").setItemIndex(7);  // "Test File Wrap"
                       a.c("spnTest").setPosition(2);
                       a.c("edTerm").setText("D");
                   },
                   0x6000D, "0104000244"},
        ButtonCase{"reset", "btnEPreset", {}, kReset, ""},
        ButtonCase{"boot_loader", "btnBLdr", {}, kBootLoader, ""},
        ButtonCase{"aflash_init", "btnEraseAmap", {}, kAflashInit, ""},
        ButtonCase{"aflash_first_init", "btnEraseAmap",
                   [](testing::AppFixture& a) { a.c("cbAFLASHraw").setChecked(true); }, kAflashFirstInit, ""},
        ButtonCase{"audio_test", "btnATest",
                   [](testing::AppFixture& a) {
                       a.c("radAudioTest").setItemIndex(2);  // "EAS Audio"
                       a.c("cbsATTLs").setSelected({0, 13});
                   },
                   kAudioTest, "03012000"},
        ButtonCase{"cg_caption_test", "btnTestCG",
                   [](testing::AppFixture& a) {
                       a.c("radCGtest").setItemIndex(1);  // "Caption"
                       a.c("cbxTCGadr").setItemIndex(1);  // "Internal CG Only"
                       a.c("cbTCGaudio").setChecked(true);
                       a.c("cbsCGtest").setSelected({1});
                   },
                   kCgTest, "00C20002000003E6"}),
    [](const auto& info) { return std::string(info.param.label); });

// Opening the panel and pressing starts the test and flips the caption; closing while it runs must
// stop it, clear the running flag and hide the panel.
TEST_F(TerminalTest, AudioTestStartsStopsAndStopsOnClose) {
    tcp_unit();
    open_audio_test(ctx());
    EXPECT_TRUE(c("pnlUtilA").visible());
    EXPECT_EQ(c("btnATest").caption(), "Test Audio");
    c("radAudioTest").setItemIndex(2);  // "EAS Audio"
    c("cbsATTLs").setSelected({0, 13});
    ASSERT_TRUE(press_audio_test(ctx(), shown_audio_test_request(ctx())));
    EXPECT_EQ(c("btnATest").caption(), "Stop Test");
    EXPECT_TRUE(encoder().audio_test);
    ASSERT_TRUE(close_audio_test(ctx()));
    EXPECT_FALSE(encoder().audio_test);
    EXPECT_FALSE(running_tests(ctx()).audio);
    EXPECT_FALSE(c("pnlUtilA").visible());
    auto sent = requests_of(kAudioTest);
    // Two kAudioTest requests: the start built from the page, and the stop the close sends.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent_hex(sent[0], 4), "03012000");
    // The stop carries four zero bytes in place of the start's settings.
    EXPECT_EQ(sent_hex(sent[1], 4), "00000000");
    // The start carries a value of at least 1000, like the service cases that log on.
    EXPECT_GE(sent[0].value, 1000u);
    expect_cleaned_up();
}

// The engine is set to fail one request by the parsed fault, so the press must fail, report one
// titled message, keep the idle caption and not mark the generator as running.
TEST_F(TerminalTest, ARefusedTestIsReportedAndDoesNotCountAsRunning) {
    tcp_unit();
    engine().set_faults({*sim::parse_fault("error=-2@0x3000D")});
    open_cg_test(ctx());
    EXPECT_FALSE(press_cg_test(ctx(), shown_cg_test_request(ctx())));
    EXPECT_EQ(app.op.titles(), std::vector<QString>{"Test CG Failed"});
    EXPECT_EQ(c("btnTestCG").caption(), "Test CGs");
    EXPECT_FALSE(running_tests(ctx()).character_generator);
    // Faults are cleared before closing so a stop could reach the unit; the count still being one
    // shows the close sends none.
    engine().set_faults({});
    close_cg_test(ctx());
    EXPECT_EQ(requests_of(kCgTest).size(), 1u) << "closing sends no stop for a test that never ran";
}

TEST_F(TerminalTest, CaptionTestSendsTwentyFiveCharactersToTheInternalGenerator) {
    tcp_unit();
    open_cg_test(ctx());
    c("radCGtest").setItemIndex(1);  // "Caption"
    c("cbxTCGadr").setItemIndex(1);  // "Internal CG Only"
    c("cbTCGaudio").setChecked(true);
    c("cbsCGtest").setSelected({1});
    // The text is 30 characters; only its first 25 must reach the encoder.
    c("edCGtest").setText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    ASSERT_TRUE(press_cg_test(ctx(), shown_cg_test_request(ctx())));
    EXPECT_EQ(encoder().cg_text, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    // The first 24 hex digits, 12 bytes, of the start's payload are compared.
    EXPECT_EQ(hex_digits(requests_of(kCgTest)[0].payload).substr(0, 24), "00C20002000003E600000000");
    // A second press while the test runs stops it: the stop sends 14 zero bytes, 28 zero hex
    // digits, and the caption returns to "Test CGs".
    ASSERT_TRUE(press_cg_test(ctx(), shown_cg_test_request(ctx())));
    EXPECT_EQ(sent_hex(requests_of(kCgTest)[1], 14), std::string(28, '0'));
    EXPECT_EQ(c("btnTestCG").caption(), "Test CGs");
}

// Over serial the command returns -101 with a message and sends nothing; over TCP a length query
// for file 2 returns 96000.
TEST_F(TerminalTest, NetworkCardAudioNeedsEthernetAndPrintsTheStatus) {
    serial_unit();
    EXPECT_EQ(click_nic_audio_cmd(ctx()), -101);
    EXPECT_EQ(app.op.messages.at(0).text, "Select Ethernet Communications and then try again");
    EXPECT_TRUE(engine().requests().empty());
    // Links are closed before the TCP unit replaces the serial one.
    close_links(ctx());

    tcp_unit();
    c("combo_nic_audio_test").setItemIndex(1);  // "Get Audio Length"
    c("spin_nic_audio_file").setPosition(2);
    EXPECT_EQ(click_nic_audio_cmd(ctx()), 96000);
    EXPECT_EQ(sent_hex(requests_of(kNicAudioLength)[0], 4), "00000002");
    c("combo_nic_audio_test").setItemIndex(0);  // "Play Audio": file 5 falls back to 0
    c("spin_nic_audio_file").setPosition(5);
    // The fault makes the play fail with -101, which the memo prints read as an unsigned 32-bit
    // value: 4294967296 minus 101 gives 4294967195.
    engine().set_faults({*sim::parse_fault("error=-101@0x20014")});
    click_nic_audio_cmd(ctx());
    EXPECT_EQ(c("mmoRXtx").lines(), (QStringList{"Query NIC Audio File Length: File = 2; Status = 96000",
                                                 "Play NIC Audio File: File = 5; Status = 4294967195"}));
    // The play goes out for file 0 while the memo line still names file 5.
    EXPECT_EQ(sent_hex(requests_of(kNicAudioPlay)[0], 4), "00000000");
    expect_cleaned_up();
}

}  // namespace
}  // namespace ondrel
