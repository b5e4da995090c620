// What the encoder utility and the Audio tab ask of a unit, as typed requests: one function per action,
// each one short exchange. The window's handlers read their components into these requests
// (encoder_ops.h); the command line builds them from its arguments.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "alerts/alert_commands.h"
#include "core/ops/app_context.h"

namespace ondrel {

// An EAS alert as it goes to the unit: its header, the duration the header must carry, and whether the
// audio switches go on after it.
struct AlertRequest {
    std::string header;
    int hours = 0;
    int minutes = 15;
    bool switches = false;
};
// The header of an event (an item of the event list) for the counties (items of the county list, in
// the order they go into the header) lasting hours:minutes.
std::string alert_header(std::string_view event_item, const std::vector<std::string>& county_items, int hours,
                         int minutes);
// The plain-language reading of the request's header, empty when it has none.
QString alert_reading(AppContext& ctx, const AlertRequest& request);

// "Send Event to the Encoder": checks the header against the duration first (nothing reaches the unit
// when it is refused). True when the unit accepted the alert.
bool send_alert(AppContext& ctx, const AlertRequest& request);
// "Send EOM": the End-Of-Message; switches: the audio switches go on after it, as after an alert.
bool send_eom(AppContext& ctx, bool switches);
// "Abort Alert": no log-on, a short wait. True when the unit answered.
bool abort_alert(AppContext& ctx);
// "Reset Hardware": no log-on, a short wait; over serial the reset also goes as text. True when the
// unit answered the binary reset.
bool reset_unit(AppContext& ctx);

// The Audio tab's three activities. Each start and stop shows on the tab what the unit does: the
// activity's toggle down with the caption STOP and the other two disabled while it runs; a request
// that reaches no unit leaves the tab as it was before the request.
struct ToneRequest {
    alert_cmd::Tone tone = alert_cmd::Tone::Att853;
    bool switches = false;  // the audio switches follow the tone
};
bool start_tone(AppContext& ctx, const ToneRequest& request);
// A calibration tone's stop always switches the switches off (the tone may have been started elsewhere);
// the attention tone's only when asked.
bool stop_tone(AppContext& ctx, const ToneRequest& request);

struct PlaybackRequest {
    int section = alert_cmd::kEasSection;  // 1 "EAS" .. 4 "User 3"
    bool switches = false;
};
bool start_playback(AppContext& ctx, const PlaybackRequest& request);
bool stop_playback(AppContext& ctx, bool switches = false);

struct RecordRequest {
    int section = alert_cmd::kEasSection;
    int source = 12;  // record_source_code: 12 the microphone, 1..6 the channels
};
bool start_recording(AppContext& ctx, const RecordRequest& request);
bool stop_recording(AppContext& ctx);

}  // namespace ondrel
