/*
 * Carries out each encoder and Audio tab request as one short exchange with the unit. A fresh
 * UnitCommand is made per call and checked with ready() before anything is sent; it also reports a
 * failure as a titled message. Alerts and the EOM go as the encode command carrying the header,
 * and no toggle changes. Tones, playback and recording go through reach_for, which sets the Audio
 * tab's toggles to match the request. Abort and reset use UnitCommand only for ready() and the
 * failure message, and send their own frame with a short timeout. When audio switches are asked
 * for, they are sent after the main command whether or not it succeeded.
 */
#include "alerts/ops/encoder_actions.h"

#include <QDateTime>

#include "alerts/encoder_header.h"
#include "alerts/ops/unit_command.h"
#include "core/ops/qt_text.h"
#include "link/frames.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

using text::latin1::q;
using text::latin1::s;

constexpr std::string_view kEncodeFailedTitle = "Encode EAS Alert Failed";
constexpr std::string_view kEncodeFailedText = "An error occurred while encoding the alert";
constexpr std::string_view kToneFailedTitle = "Tone Playback Failed";
constexpr std::string_view kToneFailedText = "An error occurred trying to start/stop the tone playback";
constexpr std::string_view kAudioFailedTitle = "Audio Play/Record Failed";
constexpr std::string_view kAudioFailedText = "An error occurred while recording/playing audio";
constexpr std::string_view kRecordFailedTitle = "Start Audio Record Failed";
constexpr std::string_view kRecordFailedText = "An error occurred while starting the audio recording";
constexpr std::string_view kAbortFailedTitle = "Abort Alert Failed";
constexpr std::string_view kAbortFailedText = "An error occurred while aborting the alert";
// Abort and reset must get through quickly: a unit that stays silent is not waited for.
constexpr int kAbortResetTimeoutMs = 500;

// The Audio tab's toggle of each activity and its caption while it is up.
struct Activity {
    // Name of the view-model component that starts and stops this activity.
    const char* toggle;
    // Caption shown while the activity is not running; kStopCaption replaces it while it runs.
    std::string_view up_caption;
};
constexpr Activity kTone{"spdPlayTone", "Play Tone"};
constexpr Activity kPlayback{"spdPlayAudio", "Playback"};
constexpr Activity kRecord{"spdRecordAudio", "Record"};
constexpr std::string_view kStopCaption = "STOP";

// The tab shows the activity running (its toggle down, the others disabled) or not.
void show_activity(AppContext& ctx, const Activity& activity, bool running) {
    // All three toggles are declared because each one changes: the chosen one's checked state and
    // caption, and the other two's enabled state.
    ctx.vm.declare({kTone.toggle, kPlayback.toggle, kRecord.toggle});
    for (const Activity* a : {&kTone, &kPlayback, &kRecord}) {
        Component& toggle = ctx.c(a->toggle);
        if (a == &activity) {
            toggle.setChecked(running);
            toggle.setCaption(q(running ? kStopCaption : a->up_caption));
        } else {
            // For example, starting playback checks spdPlayAudio, captions it STOP and disables
            // spdPlayTone and spdRecordAudio; stopping it enables them again.
            toggle.setEnabled(!running);
        }
    }
}

// Connects for an Audio tab request; without a unit the tab shows the state before the request.
bool reach_for(AppContext& ctx, UnitCommand& unit, const Activity& activity, bool start) {
    // Only a reachable unit changes the tab; otherwise only the pressed toggle is touched below.
    if (unit.ready()) {
        show_activity(ctx, activity, start);
        return true;
    }
    ctx.vm.declare({activity.toggle});
    // The press has already moved the toggle, so setting it to !start puts it back where it was
    // before the press.
    ctx.c(activity.toggle).setChecked(!start);
    return false;
}

// Callers ignore this result; a switch failure is never reported.
bool switch_audio(UnitCommand& unit, bool on) { return unit.send(kAudioSwitches, audio_switches_payload(on)); }

bool attention_tone(AppContext& ctx, const ToneRequest& r, bool start) {
    UnitCommand unit(ctx);
    if (!reach_for(ctx, unit, kTone, start)) return false;
    // The attention tone has its own play and stop codes with an empty payload, unlike the
    // calibration tones.
    const bool ok = unit.send(start ? kAttentionTonePlay : kAttentionToneStop, {});
    // The switches are sent even if the tone command failed, and before that failure is reported.
    if (r.switches) switch_audio(unit, start);
    if (!ok) unit.report_failure(kAudioFailedText, kAudioFailedTitle);
    return ok;
}

bool encode(AppContext& ctx, const std::string& header, bool switches) {
    UnitCommand unit(ctx);
    if (!unit.ready()) return false;
    // No reach_for here: sending an alert or EOM changes no toggle on the tab.
    const bool ok = unit.send(kEncode, encode_payload(header));
    if (!ok) unit.report_failure(kEncodeFailedText, kEncodeFailedTitle);
    // This only ever switches on; nothing in encode switches the audio off again.
    if (switches) switch_audio(unit, true);
    return ok;
}

// Abort and reset travel in whatever frame kind the unit speaks, text frames included.
bool abort_or_reset(AppContext& ctx, CommandCode code) {
    // Of UnitCommand only ready() and report_failure are used here; the frame itself goes through
    // send_command below.
    UnitCommand unit(ctx, UnitCommand::NoLogOn);
    if (!unit.ready()) return false;
    // 0 when the session uses binary frames, -1 otherwise.
    const int frame_kind = ctx.state.binary_frames ? 0 : -1;
    Bytes reply;
    send_command(ctx, build_binary_frame(code, {}, 0, frame_kind), 0, reply, kAbortResetTimeoutMs, 1);
    // Success means only that some reply bytes arrived within kAbortResetTimeoutMs.
    const bool ok = !reply.empty();
    // Only a failed abort is reported; a reset that gets no reply fails silently.
    if (!ok && code == kAbort) unit.report_failure(kAbortFailedText, kAbortFailedTitle);
    // The text reset goes out on every non-TCP link, even when the binary reset was answered, and
    // it does not affect the result.
    if (code == kReset && !ctx.state.link.is_tcp()) send_serial_reset_text(ctx);
    return ok;
}

}  // namespace

std::string alert_header(std::string_view event_item, const std::vector<std::string>& county_items, int hours,
                         int minutes) {
    // county_part keeps the items in the order given, so the caller's order is the header's order.
    return compose_eas_header(event_item, county_part(county_items), hours, minutes);
}

QString alert_reading(AppContext& ctx, const AlertRequest& request) {
    HeaderReadingContext r;
    const auto& settings = ctx.cfg().system_settings;
    // An empty configured originator leaves the context's own default in place.
    if (!settings.originator.empty()) r.originator = settings.originator;
    r.station_id = settings.station_id;
    // Day of year, hour and minute are taken in UTC, while the expiry below uses local time and
    // the local zone's abbreviation.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    r.day_of_year = utc.date().dayOfYear();
    r.hour = utc.time().hour();
    r.minute = utc.time().minute();
    // For example, 1 h 30 min gives 90 minutes, so the expiry is now plus 5400 seconds.
    const int minutes = request.hours * 60 + request.minutes;
    const QDateTime until = QDateTime::currentDateTime().addSecs(static_cast<qint64>(minutes) * 60);
    r.expires = s(until.toString("MM/dd/yy HH:mm:ss"));
    r.zone = s(until.timeZoneAbbreviation());
    return q(eas_header_reading(request.header, r));
}

bool send_alert(AppContext& ctx, const AlertRequest& request) {
    // The check runs before any connection, so a refused header never reaches the unit.
    const EncodeRefusal refusal = check_event_header(request.header, request.hours, request.minutes);
    if (refusal != EncodeRefusal::None) {
        // A missing county gets the "Invalid EAS Message" title and every other refusal "Invalid
        // EAS Duration"; without an operator the refusal is silent, but the result is still false.
        if (ctx.op)
            ctx.op->message(q(refusal_text(refusal)),
                            refusal == EncodeRefusal::NoCounty ? "Invalid EAS Message" : "Invalid EAS Duration",
                            Operator::Icon::Warning);
        return false;
    }
    return encode(ctx, request.header, request.switches);
}

// The fixed EOM header skips check_event_header.
bool send_eom(AppContext& ctx, bool switches) { return encode(ctx, std::string(kEomHeader), switches); }

bool abort_alert(AppContext& ctx) { return abort_or_reset(ctx, kAbort); }

bool reset_unit(AppContext& ctx) { return abort_or_reset(ctx, kReset); }

bool start_tone(AppContext& ctx, const ToneRequest& r) {
    // The attention tone takes its own path; every other tone is treated as a calibration tone.
    if (r.tone == Tone::Attention) return attention_tone(ctx, r, true);
    UnitCommand unit(ctx);
    if (!reach_for(ctx, unit, kTone, true)) return false;
    // calibration_tone_start chooses both the command code and the payload for the chosen tone.
    const CommandWithPayload tone = calibration_tone_start(r.tone);
    const bool ok = unit.send(tone.code, tone.payload);
    if (r.switches) switch_audio(unit, true);
    if (!ok) unit.report_failure(kToneFailedText, kToneFailedTitle);
    return ok;
}

bool stop_tone(AppContext& ctx, const ToneRequest& r) {
    if (r.tone == Tone::Attention) return attention_tone(ctx, r, false);
    UnitCommand unit(ctx);
    if (!reach_for(ctx, unit, kTone, false)) return false;
    // A single stop code serves every calibration tone.
    const bool ok = unit.send(kCalibrationToneStop, {});
    // A calibration tone may have been started from another place: the switches always go off.
    switch_audio(unit, false);
    if (!ok) unit.report_failure(kToneFailedText, kToneFailedTitle);
    return ok;
}

bool start_playback(AppContext& ctx, const PlaybackRequest& r) {
    UnitCommand unit(ctx);
    if (!reach_for(ctx, unit, kPlayback, true)) return false;
    const bool ok = unit.send(kPlaySection, section_payload(r.section));
    if (r.switches) switch_audio(unit, true);
    if (!ok) unit.report_failure(kAudioFailedText, kAudioFailedTitle);
    return ok;
}

bool stop_playback(AppContext& ctx, bool switches) {
    UnitCommand unit(ctx);
    if (!reach_for(ctx, unit, kPlayback, false)) return false;
    const bool ok = unit.send(kPlayStop, {});
    // Unlike a calibration tone's stop, playback's stop switches the audio off only when asked.
    if (switches) switch_audio(unit, false);
    if (!ok) unit.report_failure(kAudioFailedText, kAudioFailedTitle);
    return ok;
}

bool start_recording(AppContext& ctx, const RecordRequest& r) {
    UnitCommand unit(ctx);
    if (!reach_for(ctx, unit, kRecord, true)) return false;
    // The parameters are sent even if the start failed; each failure gets its own message, and the
    // result is true only when both commands succeeded.
    const bool started = unit.send(kRecordStart, section_payload(r.section));
    if (!started) unit.report_failure(kAudioFailedText, kAudioFailedTitle);
    const bool params_ok = unit.send(kRecordParameters, record_parameters_payload(r.section, r.source));
    if (!params_ok) unit.report_failure(kRecordFailedText, kRecordFailedTitle);
    return started && params_ok;
}

bool stop_recording(AppContext& ctx) {
    UnitCommand unit(ctx);
    if (!reach_for(ctx, unit, kRecord, false)) return false;
    const bool ok = unit.send(kRecordStop, {});
    if (!ok) unit.report_failure(kAudioFailedText, kAudioFailedTitle);
    return ok;
}

}  // namespace ondrel
