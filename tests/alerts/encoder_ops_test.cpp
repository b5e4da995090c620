// The encoder utility, abort/reset and the Audio tab's toggles against the stand-in unit.
#include <gtest/gtest.h>

#include <functional>

#include "alert_fixture.h"
#include "alerts/alert_commands.h"
#include "alerts/encoder_header.h"
#include "link/reply_codes.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

class EncoderTest : public AlertTest {};

// The Marion row is found by its text, so the test doesn't depend on where Marion sorts among the
// 34 county entries.
TEST_F(EncoderTest, ComposesSendsAndAbortsRwtForMarion) {
    tcp_unit();
    check_counties({row_of("Marion, IN")});
    EXPECT_EQ(encoder_header(ctx()), "RWT-018097+0015-");
    ASSERT_EQ(c("mmoEncReading").lines().size(), 1);
    EXPECT_TRUE(c("mmoEncReading").line(0).startsWith("A Broadcast Station or Cable System Issued a Required Weekly "
                                                       "Test for the following Counties: Marion IN."))
        << c("mmoEncReading").line(0).toStdString();

    ASSERT_TRUE(send_alert(ctx(), shown_alert_request(ctx())));
    auto encodes = requests_of(kEncode);
    ASSERT_EQ(encodes.size(), 1u);
    // The encode payload is the 16-character header plus a terminating zero: 17 bytes before the
    // word padding.
    EXPECT_EQ(sent_hex(encodes[0], 17), hex_of(std::string("RWT-018097+0015-") + '\0'));
    EXPECT_GE(encodes[0].value, 1000u) << "the encode carries the session number";
    const sim::SimAlert* airing = sim::airing_alert(engine());
    ASSERT_NE(airing, nullptr);
    EXPECT_EQ(airing->event, "RWT");
    EXPECT_EQ(airing->locations, std::vector<std::uint32_t>{18097});
    EXPECT_EQ(airing->duration_minutes, 15);
    expect_cleaned_up();

    // Clearing the request list first means commands() afterwards shows only what the abort sent.
    engine().clear_requests();
    ASSERT_TRUE(abort_alert(ctx()));
    EXPECT_EQ(sim::airing_alert(engine()), nullptr);
    EXPECT_TRUE(requests_of(cmd::kLogOn).empty()) << "abort goes without log-on";
    EXPECT_EQ(commands(), std::vector<CommandCode>{kAbort});
    // An abort that succeeds shows no message at all.
    EXPECT_TRUE(app.op.messages.empty());
    expect_cleaned_up();
}

TEST_F(EncoderTest, AnAlertEndsWithItsDurationOrAnEom) {
    tcp_unit();
    check_counties({0});
    c("spnDurHr").setPosition(1);
    c("spnDurMin").setPosition(30);
    // The configuration click recomposes the header from the new spinner positions, as the
    // "+0130-" check shows.
    click_encoder_cfg(ctx());
    EXPECT_TRUE(encoder_header(ctx()).endsWith("+0130-"));
    ASSERT_TRUE(send_alert(ctx(), shown_alert_request(ctx())));
    encoder().clock_offset_s = 89 * 60;
    EXPECT_NE(sim::airing_alert(engine()), nullptr);
    encoder().clock_offset_s = 90 * 60;
    EXPECT_EQ(sim::airing_alert(engine()), nullptr);

    // The offset is put back first, so the second alert starts fresh and only the EOM can end it
    // before its 90 minutes.
    encoder().clock_offset_s = 0;
    ASSERT_TRUE(send_alert(ctx(), shown_alert_request(ctx())));
    ASSERT_TRUE(send_eom(ctx(), false));
    // The EOM goes out through the same encode command, carrying a five-byte payload instead of a
    // header.
    EXPECT_EQ(sent_hex(requests_of(kEncode).back(), 5), "4E4E4E4E00");
    EXPECT_EQ(sim::airing_alert(engine()), nullptr);
}

// One input check. message is what the single dialog must say when the send is refused.
struct RefusalCase {
    const char* label;
    bool with_county;
    int hours, minutes;
    bool eom;
    std::string_view message;  // empty: the command goes out
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class EncoderRefusals : public EncoderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EncoderRefusals, InputIsCheckedBeforeConnecting) {
    const RefusalCase& rc = GetParam();
    tcp_unit();
    if (rc.with_county) check_counties({0});
    c("spnDurHr").setPosition(rc.hours);
    c("spnDurMin").setPosition(rc.minutes);
    click_encoder_cfg(ctx());
    const bool sent = rc.eom ? send_eom(ctx(), false) : send_alert(ctx(), shown_alert_request(ctx()));
    if (rc.message.empty()) {
        EXPECT_TRUE(sent);
        EXPECT_EQ(requests_of(kEncode).size(), 1u);
        EXPECT_TRUE(app.op.messages.empty());
    } else {
        EXPECT_FALSE(sent);
        EXPECT_TRUE(engine().requests().empty()) << "nothing may reach the unit";
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].text.toStdString(), rc.message);
    }
}

// An EOM is sent even with no county checked, and 0:45 passes the duration check.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderRefusals,
    ::testing::Values(RefusalCase{"no_county", false, 0, 15, false, kNoCountyText},
                    RefusalCase{"eom_needs_no_county", false, 0, 15, true, ""},
                    RefusalCase{"one_hour_fifteen", true, 1, 15, false, kInvalidDurationText},
                    RefusalCase{"zero_duration", true, 0, 0, false, kInvalidDurationText},
                    RefusalCase{"forty_five_minutes", true, 0, 45, false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Rows 1 to 31 give 31 counties and a 226-character header: 3 + 31 * 7 + 6.
TEST_F(EncoderTest, TheThirtySecondCheckUndoesOnlyThatCheck) {
    tcp_unit();
    std::vector<int> rows;
    for (int i = 1; i <= 31; ++i) rows.push_back(i);
    check_counties(rows);
    const QString header = encoder_header(ctx());
    EXPECT_EQ(header.size(), 226);

    // Checking the first entry last: the earlier choices must all survive.
    check_counties({0});
    ASSERT_EQ(app.op.titles(), std::vector<QString>{"Maximum Counties"});
    EXPECT_EQ(app.op.messages[0].text, "A Maximum of 31 Counties are Allowed.");
    // The selection is sorted before comparing, so only which rows stay checked matters, not their
    // order.
    QList<int> checked = c("cblist_encode_fips").selected();
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(checked, QList<int>(rows.begin(), rows.end()));
    EXPECT_EQ(encoder_header(ctx()), header);
}

struct FailureCase {
    const char* label;
    const char* fault;
    bool (*action)(AppContext&);
    const char* title;
    std::string_view text;  // empty: the message of the reply code
    std::int32_t code;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class EncoderFailures : public EncoderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EncoderFailures, AreShownAndCleanedUp) {
    const FailureCase& fc = GetParam();
    tcp_unit();
    engine().set_faults({*sim::parse_fault(fc.fault)});
    check_counties({0});
    EXPECT_FALSE(fc.action(ctx()));
    ASSERT_FALSE(app.op.messages.empty());
    EXPECT_EQ(app.op.messages.back().title, fc.title);
    // For a non-zero code, the expected text comes from reply_code_message for a TCP link. A zero
    // code has no message of its own, so each command shows its own fixed text.
    const std::string expected =
        fc.text.empty() ? reply_code_message(fc.code, LinkKind::Tcp) : std::string(fc.text);
    EXPECT_EQ(app.op.messages.back().text.toStdString(), expected);
    expect_cleaned_up();
}

// These wrappers bind each command's request, so the command fits the plain function pointer that
// FailureCase holds.
bool send_shown_alert(AppContext& ctx) { return send_alert(ctx, shown_alert_request(ctx)); }
bool start_853_tone(AppContext& ctx) { return start_tone(ctx, ToneRequest{Tone::Att853, false}); }
bool play_eas_section(AppContext& ctx) { return start_playback(ctx, PlaybackRequest{kEasSection, false}); }
bool record_eas_from_mic(AppContext& ctx) { return start_recording(ctx, RecordRequest{kEasSection, 12}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderFailures,
    ::testing::Values(
        FailureCase{"encode_refused", "error=-4@0x10002", send_shown_alert, "Encode EAS Alert Failed", "", -4},
        FailureCase{"encode_without_code", "error=0@0x10002", send_shown_alert, "Encode EAS Alert Failed",
                    "An error occurred while encoding the alert", 0},
        FailureCase{"abort_refused", "error=-3@0x10004", abort_alert, "Abort Alert Failed", "", -3},
        FailureCase{"abort_without_code", "error=0@0x10004", abort_alert, "Abort Alert Failed",
                    "An error occurred while aborting the alert", 0},
        FailureCase{"tone", "error=0@0x2000A", start_853_tone, "Tone Playback Failed",
                    "An error occurred trying to start/stop the tone playback", 0},
        FailureCase{"playback", "error=0@0x20007", play_eas_section, "Audio Play/Record Failed",
                    "An error occurred while recording/playing audio", 0},
        FailureCase{"record_parameters", "error=0@0x20004", record_eas_from_mic, "Start Audio Record Failed",
                    "An error occurred while starting the audio recording", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// With the audio switch box checked, the switches are still turned on after the unit refuses the
// encode, and nothing else follows the encode.
TEST_F(EncoderTest, AudioSwitchesFollowAFailedEncodeWhenAsked) {
    tcp_unit();
    engine().set_faults({*sim::parse_fault("error=-2@0x10002")});
    check_counties({0});
    c("cbActivateAudioSwitch").setChecked(true);
    EXPECT_FALSE(send_alert(ctx(), shown_alert_request(ctx())));
    EXPECT_EQ(commands(), (std::vector<CommandCode>{kEncode, kAudioSwitches}));
    EXPECT_TRUE(encoder().audio_switches);
}

// ---- The Audio tab's toggles ----

struct Sent {
    CommandCode code;
    std::string payload_hex;
    bool operator==(const Sent&) const = default;
};
// The code is printed in hex, so a mismatch reads like the command constants.
void PrintTo(const Sent& s, std::ostream* os) { *os << std::hex << "0x" << s.code << ":" << s.payload_hex; }

// The payload lengths of the audio commands (their payloads arrive padded to whole words).
std::size_t audio_payload_length(CommandCode code) {
    // A length of 0 makes sent_hex demand an all-zero payload and return an empty string. That is
    // how the tables write commands without a payload.
    switch (code) {
        case kAudioSwitches:
        case kFskTone: return 1;
        case kPlaySection:
        case kRecordStart: return 2;
        case kRecordParameters: return 6;
        default: return 0;
    }
}

// One toggle action: the commands it must send, the caption its toggle must then carry, and which
// of the other two toggles must be disabled.
struct ToggleCase {
    const char* label;
    const char* toggle;  // the Audio tab's toggle of the activity
    std::function<bool(AppContext&)> action;
    std::vector<Sent> sent;
    const char* caption;
    std::vector<const char*> disabled;  // the other toggles while this one is down
};
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.label; }

class AudioToggles : public EncoderTest, public ::testing::WithParamInterface<ToggleCase> {};

// The action is run directly rather than by a press. Every command it sends must carry the session
// number.
TEST_P(AudioToggles, SendCaptionAndEnable) {
    const ToggleCase& t = GetParam();
    tcp_unit();
    EXPECT_TRUE(t.action(ctx()));

    std::vector<Sent> sent;
    for (const auto& r : engine().requests()) {
        // These are the connection's own commands, skipped so only what the action sent is
        // compared.
        if (r.code == cmd::kProbe || r.code == cmd::kQueryVersions || r.code == cmd::kLogOn || r.code == cmd::kLogOff ||
            r.code == cmd::kCardVersion || r.code == cmd::kCardHardwareAddress || r.code == cmd::kCardProbe)
            continue;
        sent.push_back({r.code, sent_hex(r, audio_payload_length(r.code))});
        EXPECT_GE(r.value, 1000u) << "every audio command carries the session";
    }
    EXPECT_EQ(sent, t.sent);
    EXPECT_EQ(c(t.toggle).caption(), t.caption);
    // Only a toggle captioned "STOP" may be left checked, so every stop action must leave its
    // toggle up.
    EXPECT_EQ(c(t.toggle).checked(), QString(t.caption) == "STOP") << "the toggle shows what the unit does";
    for (const char* other : {"spdPlayTone", "spdPlayAudio", "spdRecordAudio"}) {
        if (QString(other) == t.toggle) continue;
        // A toggle not listed in disabled must be enabled, so each stop must re-enable both of the
        // others.
        const bool should_be_disabled = std::find_if(t.disabled.begin(), t.disabled.end(), [&](const char* d) {
                                            return QString(d) == other;
                                        }) != t.disabled.end();
        EXPECT_EQ(c(other).enabled(), !should_be_disabled) << other;
    }
    expect_cleaned_up();
}

// The lambdas capture tone and switches by value, because the std::function in the table outlives
// these calls.
auto tone_on(Tone tone, bool switches) {
    return [=](AppContext& x) { return start_tone(x, ToneRequest{tone, switches}); };
}
auto tone_off(Tone tone, bool switches) {
    return [=](AppContext& x) { return stop_tone(x, ToneRequest{tone, switches}); };
}
// Section and channel numbers as the requests carry them: user 1 is sent as 0002, user 2 as 0003,
// and channel 3 appears inside the record parameters.
constexpr int kUser1 = 2, kUser2 = 3;
constexpr int kChannel3 = 3;

// Stopping the 960 tone turns the switches off even when no switches were asked for. Stopping the
// attention tone does so only when asked, and stopping a recording never does.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioToggles,
    ::testing::Values(
        ToggleCase{"tone_853_on_with_switches", "spdPlayTone", tone_on(Tone::Att853, true),
                   {{kTone853, ""}, {kAudioSwitches, "01"}}, "STOP", {"spdPlayAudio", "spdRecordAudio"}},
        ToggleCase{"fsk_preamble_on_without_switches", "spdPlayTone", tone_on(Tone::FskPreamble, false),
                   {{kFskTone, "AB"}}, "STOP", {"spdPlayAudio", "spdRecordAudio"}},
        ToggleCase{"calibration_off_always_switches_off", "spdPlayTone", tone_off(Tone::Att960, false),
                   {{kCalibrationToneStop, ""}, {kAudioSwitches, "00"}}, "Play Tone", {}},
        ToggleCase{"attention_on_without_switches", "spdPlayTone", tone_on(Tone::Attention, false),
                   {{kAttentionTonePlay, ""}}, "STOP", {"spdPlayAudio", "spdRecordAudio"}},
        ToggleCase{"attention_off_without_switches", "spdPlayTone", tone_off(Tone::Attention, false),
                   {{kAttentionToneStop, ""}}, "Play Tone", {}},
        ToggleCase{"attention_off_with_switches", "spdPlayTone", tone_off(Tone::Attention, true),
                   {{kAttentionToneStop, ""}, {kAudioSwitches, "00"}}, "Play Tone", {}},
        ToggleCase{"playback_user2_with_switches", "spdPlayAudio",
                   [](AppContext& x) { return start_playback(x, PlaybackRequest{kUser2, true}); },
                   {{kPlaySection, "0003"}, {kAudioSwitches, "01"}}, "STOP", {"spdPlayTone", "spdRecordAudio"}},
        ToggleCase{"playback_off_without_switches", "spdPlayAudio",
                   [](AppContext& x) { return stop_playback(x, false); }, {{kPlayStop, ""}}, "Playback", {}},
        ToggleCase{"record_eas_from_ch3", "spdRecordAudio",
                   [](AppContext& x) { return start_recording(x, RecordRequest{kEasSection, kChannel3}); },
                   {{kRecordStart, "0001"}, {kRecordParameters, "0001000300E8"}}, "STOP",
                   {"spdPlayTone", "spdPlayAudio"}},
        ToggleCase{"record_user1_from_ch3", "spdRecordAudio",
                   [](AppContext& x) { return start_recording(x, RecordRequest{kUser1, kChannel3}); },
                   {{kRecordStart, "0002"}, {kRecordParameters, "000200030078"}}, "STOP",
                   {"spdPlayTone", "spdPlayAudio"}},
        ToggleCase{"record_off_never_switches", "spdRecordAudio", [](AppContext& x) { return stop_recording(x); },
                   {{kRecordStop, ""}}, "Record", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Port 1 has no listener, so the connection fails. The toggle, left checked as a press would leave
// it, must come back up with its idle caption, and the record toggle must stay enabled.
TEST_F(EncoderTest, AToggleComesBackUpWhenTheUnitCannotBeReached) {
    tcp_unit();
    c("spin_comm_tcp_port").setPosition(1);  // nothing listens there
    c("spdPlayAudio").setChecked(true);  // as the press left it
    EXPECT_FALSE(start_playback(ctx(), PlaybackRequest{}));
    EXPECT_FALSE(c("spdPlayAudio").checked());
    EXPECT_EQ(c("spdPlayAudio").caption(), "Playback");
    EXPECT_TRUE(c("spdRecordAudio").enabled());
}

// The wrong password makes the log-on fail. Neither the alert nor the tone may send any command of
// its own, and the tone toggle must come back up.
TEST_F(EncoderTest, ARefusedLogOnSendsNothingAndCleansUp) {
    tcp_unit();
    c("edit_comm_password").setText("9999");
    check_counties({0});
    EXPECT_FALSE(send_alert(ctx(), shown_alert_request(ctx())));
    c("spdPlayTone").setChecked(true);
    EXPECT_FALSE(start_tone(ctx(), ToneRequest{}));
    EXPECT_FALSE(c("spdPlayTone").checked());
    EXPECT_EQ(commands(), std::vector<CommandCode>{});
    expect_cleaned_up();
}

// ---- The window's buttons read their components into the requests ----

// A toggle's press flips Checked before its handlers run, as the window's binding does.
void press(Component& button) {
    // Only a component whose Toggle property is true is flipped; plain buttons are just clicked.
    if (button.property("Toggle").toBool()) button.setChecked(!button.checked());
    button.click();
}

// One window button. set_up, when given, changes its components first. sent lists every
// non-connection command in order, with its payload.
struct ButtonCase {
    const char* label;
    const char* button;
    std::function<void(testing::AppFixture&)> set_up;
    std::vector<Sent> sent;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.label; }

class WindowButtons : public EncoderTest, public ::testing::WithParamInterface<ButtonCase> {};

// Every case runs with section "User 1" and the audio switch box checked, so each start is
// expected to be followed by switches 01.
TEST_P(WindowButtons, SendWhatTheirComponentsHold) {
    const ButtonCase& b = GetParam();
    tcp_unit();
    c("cboAudioSection").setItemIndex(1);  // "User 1"
    c("cbActivateAudioSwitch").setChecked(true);
    if (b.set_up) b.set_up(app);
    press(c(b.button));
    std::vector<Sent> sent;
    for (CommandCode code : commands()) {
        // An EOM's encode is compared over five bytes, as in AnAlertEndsWithItsDurationOrAnEom.
        const std::size_t length = code == kEncode ? 5 : audio_payload_length(code);  // an EOM's header
        sent.push_back({code, sent_hex(requests_of(code).back(), length)});
    }
    EXPECT_EQ(sent, b.sent);
    EXPECT_TRUE(app.op.messages.empty());
}

// Abort and reset send no switches even with the box checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowButtons,
    ::testing::Values(
        ButtonCase{"eom_with_switches", "btnEOMencode", {}, {{kEncode, "4E4E4E4E00"}, {kAudioSwitches, "01"}}},
        ButtonCase{"abort", "btnAbort", {}, {{kAbort, ""}}},
        ButtonCase{"reset", "btnReset", {}, {{kReset, ""}}},
        ButtonCase{"fsk_tone", "spdPlayTone", [](testing::AppFixture& a) { a.c("cbxAudioTone").setItemIndex(3); },
                   {{kFskTone, "FF"}, {kAudioSwitches, "01"}}},
        ButtonCase{"playback_user1", "spdPlayAudio", {}, {{kPlaySection, "0002"}, {kAudioSwitches, "01"}}},
        ButtonCase{"record_user1_from_ch6", "spdRecordAudio",
                   [](testing::AppFixture& a) {
                       // Setting the index is followed by an emitted edited signal. That way the
                       // window's handlers see the new source before the press, as they would
                       // after an operator's choice.
                       a.c("cboRECsrc").setItemIndex(6);
                       emit a.c("cboRECsrc").edited();
                   },
                   {{kRecordStart, "0002"}, {kRecordParameters, "000200060078"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// A press of btnEncUp sends the header that check_counties composed, with its terminating zero.
TEST_F(EncoderTest, TheSendButtonSendsTheHeaderShown) {
    tcp_unit();
    check_counties({row_of("Marion, IN")});
    press(c("btnEncUp"));
    ASSERT_EQ(requests_of(kEncode).size(), 1u);
    EXPECT_EQ(sent_hex(requests_of(kEncode)[0], 17), hex_of(std::string("RWT-018097+0015-") + '\0'));
}

// The second press stops the 853 tone with the calibration stop and then switches off, although
// the switch box was never checked.
TEST_F(EncoderTest, AToggleStartsOnItsFirstPressAndStopsOnItsSecond) {
    tcp_unit();
    Component& tone = c("spdPlayTone");
    press(tone);
    EXPECT_TRUE(tone.checked());
    EXPECT_EQ(tone.caption(), "STOP");
    EXPECT_FALSE(c("spdPlayAudio").enabled());
    press(tone);
    EXPECT_FALSE(tone.checked());
    EXPECT_EQ(tone.caption(), "Play Tone");
    EXPECT_TRUE(c("spdPlayAudio").enabled());
    EXPECT_EQ(commands(), (std::vector<CommandCode>{kTone853, kCalibrationToneStop, kAudioSwitches}));
}

// ---- Abort and reset over the serial port ----

TEST_F(EncoderTest, SerialResetAlsoSendsTheTextResetAndKeepsThePortOpen) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command times out once nothing more comes
    serial_unit();
    EXPECT_TRUE(reset_unit(ctx()));
    std::vector<std::pair<bool, CommandCode>> resets;
    for (auto r : received())
        if (r.second == kReset) resets.push_back(r);
    EXPECT_EQ(resets, (std::vector<std::pair<bool, CommandCode>>{bin(kReset), txt(kReset)}));
    EXPECT_TRUE(requests_of(cmd::kLogOn).empty());
    EXPECT_TRUE(serial_is_open(ctx()));
    EXPECT_EQ(encoder().resets, 2);
    expect_cleaned_up();
}

// With no reply to the abort, it fails after one try, shows its title and leaves everything
// cleaned up.
TEST_F(EncoderTest, ASilentUnitFailsTheAbortQuickly) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command and the unanswered abort time out once nothing more comes
    serial_unit();
    engine().set_faults({*sim::parse_fault("no-reply@0x10004")});
    EXPECT_FALSE(abort_alert(ctx()));
    EXPECT_EQ(app.op.titles().back(), "Abort Alert Failed");
    EXPECT_EQ(requests_of(kAbort).size(), 1u) << "no retry";
    expect_cleaned_up();
}

}  // namespace
}  // namespace ondrel
