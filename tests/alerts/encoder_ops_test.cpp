// The encoder utility, abort/reset and the Audio tab's toggles against the stand-in unit.
#include <gtest/gtest.h>

#include "alert_fixture.h"
#include "alerts/alert_commands.h"
#include "alerts/encoder_header.h"
#include "link/reply_codes.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

class EncoderTest : public AlertTest {};

TEST_F(EncoderTest, ComposesSendsAndAbortsRwtForMarion) {
    tcp_unit();
    check_counties({row_of("Marion, IN")});
    EXPECT_EQ(encoder_header(ctx()), "RWT-018097+0015-");
    ASSERT_EQ(c("mmoEncReading").lines().size(), 1);
    EXPECT_TRUE(c("mmoEncReading").line(0).startsWith("A Broadcast Station or Cable System Issued a Required Weekly "
                                                       "Test for the following Counties: Marion IN."))
        << c("mmoEncReading").line(0).toStdString();

    ASSERT_TRUE(btn_enc_up_click(ctx(), "btnEncUp"));
    auto encodes = requests_of(kEncode);
    ASSERT_EQ(encodes.size(), 1u);
    EXPECT_EQ(sent_hex(encodes[0], 17), hex_of(std::string("RWT-018097+0015-") + '\0'));
    EXPECT_GE(encodes[0].value, 1000u) << "the encode carries the session number";
    const sim::SimAlert* airing = sim::airing_alert(engine());
    ASSERT_NE(airing, nullptr);
    EXPECT_EQ(airing->event, "RWT");
    EXPECT_EQ(airing->locations, std::vector<std::uint32_t>{18097});
    EXPECT_EQ(airing->duration_minutes, 15);
    expect_cleaned_up();

    engine().clear_requests();
    ASSERT_TRUE(btn_abort_click(ctx(), "btnAbort"));
    EXPECT_EQ(sim::airing_alert(engine()), nullptr);
    EXPECT_TRUE(requests_of(cmd::kLogOn).empty()) << "abort goes without log-on";
    EXPECT_EQ(commands(), std::vector<CommandCode>{kAbort});
    EXPECT_TRUE(app.op.messages.empty());
    expect_cleaned_up();
}

TEST_F(EncoderTest, AnAlertEndsWithItsDurationOrAnEom) {
    tcp_unit();
    check_counties({0});
    c("spnDurHr").setPosition(1);
    c("spnDurMin").setPosition(30);
    click_encoder_cfg(ctx());
    EXPECT_TRUE(encoder_header(ctx()).endsWith("+0130-"));
    ASSERT_TRUE(btn_enc_up_click(ctx(), "btnEncUp"));
    encoder().clock_offset_s = 89 * 60;
    EXPECT_NE(sim::airing_alert(engine()), nullptr);
    encoder().clock_offset_s = 90 * 60;
    EXPECT_EQ(sim::airing_alert(engine()), nullptr);

    encoder().clock_offset_s = 0;
    ASSERT_TRUE(btn_enc_up_click(ctx(), "btnEncUp"));
    ASSERT_TRUE(btn_enc_up_click(ctx(), "btnEOMencode"));
    EXPECT_EQ(sent_hex(requests_of(kEncode).back(), 5), "4E4E4E4E00");
    EXPECT_EQ(sim::airing_alert(engine()), nullptr);
}

struct RefusalCase {
    const char* label;
    bool with_county;
    int hours, minutes;
    const char* sender;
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
    const bool sent = btn_enc_up_click(ctx(), rc.sender);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderRefusals,
    ::testing::Values(RefusalCase{"no_county", false, 0, 15, "btnEncUp", kNoCountyText},
                    RefusalCase{"eom_needs_no_county", false, 0, 15, "btnEOMencode", ""},
                    RefusalCase{"one_hour_fifteen", true, 1, 15, "btnEncUp", kInvalidDurationText},
                    RefusalCase{"zero_duration", true, 0, 0, "btnEncUp", kInvalidDurationText},
                    RefusalCase{"forty_five_minutes", true, 0, 45, "btnEncUp", ""}),
    [](const auto& info) { return std::string(info.param.label); });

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
    QList<int> checked = c("cblist_encode_fips").selected();
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(checked, QList<int>(rows.begin(), rows.end()));
    EXPECT_EQ(encoder_header(ctx()), header);
}

struct FailureCase {
    const char* label;
    const char* fault;
    const char* sender;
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
    const QString sender = fc.sender;
    if (sender.startsWith("spd")) c(fc.sender).setChecked(true);
    const bool ok = sender == "btnAbort"                                       ? btn_abort_click(ctx(), sender)
                    : sender == "spdPlayAudio" || sender == "spdRecordAudio" ? btn_dsp_play(ctx(), sender)
                                                                             : btn_enc_up_click(ctx(), sender);
    EXPECT_FALSE(ok);
    ASSERT_FALSE(app.op.messages.empty());
    EXPECT_EQ(app.op.messages.back().title, fc.title);
    const std::string expected =
        fc.text.empty() ? reply_code_message(fc.code, LinkKind::Tcp) : std::string(fc.text);
    EXPECT_EQ(app.op.messages.back().text.toStdString(), expected);
    expect_cleaned_up();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderFailures,
    ::testing::Values(
        FailureCase{"encode_refused", "error=-4@0x10002", "btnEncUp", "Encode EAS Alert Failed", "", -4},
        FailureCase{"encode_without_code", "error=0@0x10002", "btnEncUp", "Encode EAS Alert Failed",
                    "An error occurred while encoding the alert", 0},
        FailureCase{"abort_refused", "error=-3@0x10004", "btnAbort", "Abort Alert Failed", "", -3},
        FailureCase{"abort_without_code", "error=0@0x10004", "btnAbort", "Abort Alert Failed",
                    "An error occurred while aborting the alert", 0},
        FailureCase{"tone", "error=0@0x2000A", "spdPlayTone", "Tone Playback Failed",
                    "An error occurred trying to start/stop the tone playback", 0},
        FailureCase{"playback", "error=0@0x20007", "spdPlayAudio", "Audio Play/Record Failed",
                    "An error occurred while recording/playing audio", 0},
        FailureCase{"record_parameters", "error=0@0x20004", "spdRecordAudio", "Start Audio Record Failed",
                    "An error occurred while starting the audio recording", 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EncoderTest, AudioSwitchesFollowAFailedEncodeWhenAsked) {
    tcp_unit();
    engine().set_faults({*sim::parse_fault("error=-2@0x10002")});
    check_counties({0});
    c("cbActivateAudioSwitch").setChecked(true);
    EXPECT_FALSE(btn_enc_up_click(ctx(), "btnEncUp"));
    EXPECT_EQ(commands(), (std::vector<CommandCode>{kEncode, kAudioSwitches}));
    EXPECT_TRUE(encoder().audio_switches);
}

// ---- The Audio tab's toggles ----

struct Sent {
    CommandCode code;
    std::string payload_hex;
    bool operator==(const Sent&) const = default;
};
void PrintTo(const Sent& s, std::ostream* os) { *os << std::hex << "0x" << s.code << ":" << s.payload_hex; }

// The payload lengths of the audio commands (their payloads arrive padded to whole words).
std::size_t audio_payload_length(CommandCode code) {
    switch (code) {
        case kAudioSwitches:
        case kFskTone: return 1;
        case kPlaySection:
        case kRecordStart: return 2;
        case kRecordParameters: return 6;
        default: return 0;
    }
}

struct ToggleCase {
    const char* label;
    const char* toggle;
    int tone;     // cbxAudioTone
    int section;  // cboAudioSection
    bool switches_box;
    bool press_down;
    std::vector<Sent> sent;
    const char* caption;
    std::vector<const char*> disabled;  // the other toggles while this one is down
};
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.label; }

class AudioToggles : public EncoderTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(AudioToggles, SendCaptionAndEnable) {
    const ToggleCase& t = GetParam();
    tcp_unit();
    c("cbxAudioTone").setItemIndex(t.tone);
    c("cboAudioSection").setItemIndex(t.section);
    c("cboRECsrc").setItemIndex(3);  // "Ch 3"
    cbo_rec_src_change(ctx());
    c("cbActivateAudioSwitch").setChecked(t.switches_box);
    c(t.toggle).setChecked(t.press_down);
    const QString sender = t.toggle;
    const bool ok = sender == "spdPlayTone" ? btn_enc_up_click(ctx(), sender) : btn_dsp_play(ctx(), sender);
    EXPECT_TRUE(ok);

    std::vector<Sent> sent;
    for (const auto& r : engine().requests()) {
        if (r.code == cmd::kProbe || r.code == cmd::kQueryVersions || r.code == cmd::kLogOn || r.code == cmd::kLogOff ||
            r.code == cmd::kCardVersion || r.code == cmd::kCardHardwareAddress || r.code == cmd::kCardProbe)
            continue;
        sent.push_back({r.code, sent_hex(r, audio_payload_length(r.code))});
        EXPECT_GE(r.value, 1000u) << "every audio command carries the session";
    }
    EXPECT_EQ(sent, t.sent);
    EXPECT_EQ(c(t.toggle).caption(), t.caption);
    for (const char* other : {"spdPlayTone", "spdPlayAudio", "spdRecordAudio"}) {
        if (QString(other) == t.toggle) continue;
        const bool should_be_disabled = std::find_if(t.disabled.begin(), t.disabled.end(), [&](const char* d) {
                                            return QString(d) == other;
                                        }) != t.disabled.end();
        EXPECT_EQ(c(other).enabled(), !should_be_disabled) << other;
    }
    expect_cleaned_up();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioToggles,
    ::testing::Values(
        ToggleCase{"tone_853_on_with_switches", "spdPlayTone", 0, 0, true, true,
                   {{kTone853, ""}, {kAudioSwitches, "01"}}, "STOP", {"spdPlayAudio", "spdRecordAudio"}},
        ToggleCase{"fsk_preamble_on_without_switches", "spdPlayTone", 5, 0, false, true, {{kFskTone, "AB"}}, "STOP",
                   {"spdPlayAudio", "spdRecordAudio"}},
        ToggleCase{"calibration_off_always_switches_off", "spdPlayTone", 1, 0, false, false,
                   {{kCalibrationToneStop, ""}, {kAudioSwitches, "00"}}, "Play Tone", {}},
        ToggleCase{"attention_on_without_switches", "spdPlayTone", 4, 0, false, true, {{kAttentionTonePlay, ""}},
                   "STOP", {"spdPlayAudio", "spdRecordAudio"}},
        ToggleCase{"attention_off_without_switches", "spdPlayTone", 4, 0, false, false, {{kAttentionToneStop, ""}},
                   "Play Tone", {}},
        ToggleCase{"attention_off_with_switches", "spdPlayTone", 4, 0, true, false,
                   {{kAttentionToneStop, ""}, {kAudioSwitches, "00"}}, "Play Tone", {}},
        ToggleCase{"playback_user2_with_switches", "spdPlayAudio", 0, 2, true, true,
                   {{kPlaySection, "0003"}, {kAudioSwitches, "01"}}, "STOP", {"spdPlayTone", "spdRecordAudio"}},
        ToggleCase{"playback_off_without_switches", "spdPlayAudio", 0, 2, false, false, {{kPlayStop, ""}},
                   "Playback", {}},
        ToggleCase{"record_eas_from_ch3", "spdRecordAudio", 0, 0, true, true,
                   {{kRecordStart, "0001"}, {kRecordParameters, "0001000300E8"}}, "STOP",
                   {"spdPlayTone", "spdPlayAudio"}},
        ToggleCase{"record_user1_from_ch3", "spdRecordAudio", 0, 1, false, true,
                   {{kRecordStart, "0002"}, {kRecordParameters, "000200030078"}}, "STOP",
                   {"spdPlayTone", "spdPlayAudio"}},
        ToggleCase{"record_off_never_switches", "spdRecordAudio", 0, 1, true, false, {{kRecordStop, ""}}, "Record",
                   {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EncoderTest, AToggleComesBackUpWhenTheUnitCannotBeReached) {
    tcp_unit();
    c("spin_comm_tcp_port").setPosition(1);  // nothing listens there
    c("spdPlayAudio").setChecked(true);
    EXPECT_FALSE(btn_dsp_play(ctx(), "spdPlayAudio"));
    EXPECT_FALSE(c("spdPlayAudio").checked());
    EXPECT_EQ(c("spdPlayAudio").caption(), "Playback");
    EXPECT_TRUE(c("spdRecordAudio").enabled());
}

TEST_F(EncoderTest, ARefusedLogOnSendsNothingAndCleansUp) {
    tcp_unit();
    c("edit_comm_password").setText("9999");
    check_counties({0});
    EXPECT_FALSE(btn_enc_up_click(ctx(), "btnEncUp"));
    c("spdPlayTone").setChecked(true);
    EXPECT_FALSE(btn_enc_up_click(ctx(), "spdPlayTone"));
    EXPECT_FALSE(c("spdPlayTone").checked());
    EXPECT_EQ(commands(), std::vector<CommandCode>{});
    expect_cleaned_up();
}

// ---- Abort and reset over the serial port ----

TEST_F(EncoderTest, SerialResetAlsoSendsTheTextResetAndKeepsThePortOpen) {
    serial_unit();
    EXPECT_TRUE(btn_abort_click(ctx(), "btnReset"));
    std::vector<std::pair<bool, CommandCode>> resets;
    for (auto r : received())
        if (r.second == kReset) resets.push_back(r);
    EXPECT_EQ(resets, (std::vector<std::pair<bool, CommandCode>>{bin(kReset), txt(kReset)}));
    EXPECT_TRUE(requests_of(cmd::kLogOn).empty());
    EXPECT_TRUE(serial_is_open(ctx()));
    EXPECT_EQ(encoder().resets, 2);
    expect_cleaned_up();
}

TEST_F(EncoderTest, ASilentUnitFailsTheAbortQuickly) {
    serial_unit();
    engine().set_faults({*sim::parse_fault("no-reply@0x10004")});
    EXPECT_FALSE(btn_abort_click(ctx(), "btnAbort"));
    EXPECT_EQ(app.op.titles().back(), "Abort Alert Failed");
    EXPECT_EQ(requests_of(kAbort).size(), 1u) << "no retry";
    expect_cleaned_up();
}

}  // namespace
}  // namespace ondrel
