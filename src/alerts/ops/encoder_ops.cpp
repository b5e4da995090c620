/*
 * Binds the encoder panel and the Audio tab, keeps the shown header in step with the chosen event,
 * counties and duration, and turns each press into a request for encoder_actions. Checking a
 * county runs click_encoder_co, which keeps at most kMaxEncoderCounties rows and stores the county
 * part as the list's dynamic property "CountyPart". rebuild_header combines that property with the
 * event and the spinners and writes the header and its reading. Sending reads the header back from
 * mmoEncHdr, so an alert carries the header as it was last rebuilt. Between presses, the only
 * state kept is AudioControls, held per context; bind_encoder_controls declares the components and
 * connects every handler.
 */
#include "alerts/ops/encoder_ops.h"

#include <QVariant>
#include <algorithm>

#include "alerts/alert_commands.h"
#include "alerts/encoder_header.h"
#include "alerts/ops/unit_command.h"
#include "core/ops/qt_text.h"
#include "core/ops/session_state.h"
#include "link/frames.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

using text::latin1::q;
using text::latin1::s;

constexpr std::string_view kPlayToneCaption = "Play Tone";
constexpr std::string_view kPlaybackCaption = "Playback";
constexpr std::string_view kRecordCaption = "Record";
constexpr const char* kCountyPart = "CountyPart";

int duration_hours(AppContext& ctx) { return ctx.c("spnDurHr").position(); }
int duration_minutes(AppContext& ctx) { return ctx.c("spnDurMin").position(); }
// A missing choice (-1) counts as the first item, and +1 turns indexes 0..3 into sections 1..4, so
// "EAS" is 1 and "User 3" is 4.
int chosen_section(AppContext& ctx) { return std::max(0, ctx.c("cboAudioSection").itemIndex()) + 1; }

void rebuild_header(AppContext& ctx) {
    // The county part comes from the property click_encoder_co stored, not from the list's current
    // selection.
    const QString part = ctx.c("cblist_encode_fips").property(kCountyPart).toString();
    const std::string header = compose_eas_header(s(ctx.c("cboEncode").line(ctx.c("cboEncode").itemIndex())),
                                                  s(part), duration_hours(ctx), duration_minutes(ctx));
    ctx.c("mmoEncHdr").setLines({q(header)});
    // The reading's request passes false for the switches, which the reading does not use.
    const QString reading =
        alert_reading(ctx, AlertRequest{header, duration_hours(ctx), duration_minutes(ctx), false});
    // An empty reading clears the memo instead of leaving a blank line.
    ctx.c("mmoEncReading").setLines(reading.isEmpty() ? QStringList() : QStringList{reading});
}

// A toggle's press has put it down (start) or up (stop) before its handlers run.
bool pressed_down(AppContext& ctx, const char* toggle) { return ctx.c(toggle).checked(); }

}  // namespace

const QStringList& encoder_components() {
    // The same static list serves every call, and bind_encoder_controls declares it all at once.
    static const QStringList names = {
        "pnlEncoder",   "btnEncoder",     "btnExitEncoder",   "cboEncode",       "cblist_encode_fips",
        "spnDurHr",     "spnDurMin",      "mmoEncHdr",        "mmoEncReading",   "btnEncUp",
        "btnEOMencode", "btnAbort",       "btnReset",         "cbxAudioTone",    "spdPlayTone",
        "cboAudioSection", "cboRECsrc",   "spdPlayAudio",     "spdRecordAudio",  "cbActivateAudioSwitch"};
    return names;
}

void refresh_encoder_counties(AppContext& ctx) {
    Component& list = ctx.c("cblist_encode_fips");
    QStringList items;
    for (const EncoderCounty& c : encoder_county_items(ctx.cfg().counties)) items << q(c.item);
    list.setMultiSelect(true);
    list.setLines(items);
    // Clearing the selection, the index and the county part keeps rows checked for the previous
    // site from pointing at other counties; the header is then rebuilt without counties.
    list.setSelected({});
    list.setItemIndex(-1);
    list.setProperty(kCountyPart, QString());
    rebuild_header(ctx);
}

void fill_encoder_event_list(AppContext& ctx) {
    ctx.vm.declare({"cboEncode"});
    QStringList events;
    for (const std::string& item : encoder_event_items()) events << q(item);
    ctx.c("cboEncode").setLines(events);
    ctx.c("cboEncode").setItemIndex(encoder_event_item_index("RWT"));
}

void bind_encoder_controls(AppContext& ctx) {
    ctx.vm.declare(encoder_components());
    ctx.c("btnEncoder").setCaption("Encoder");
    ctx.c("btnExitEncoder").setCaption("Close\r\nEncoder");
    ctx.c("pnlEncoder").setVisible(false);
    fill_encoder_event_list(ctx);
    Component& hours = ctx.c("spnDurHr");
    // Hours 0..24 and minutes 0..45 in steps of 15; the start of 0:15 matches AlertRequest's
    // defaults.
    hours.setRange(0, 24);
    hours.setPosition(0);
    Component& minutes = ctx.c("spnDurMin");
    minutes.setRange(0, 45);
    minutes.setProperty("Increment", 15);
    minutes.setPosition(15);
    ctx.c("mmoEncHdr").setProperty("ReadOnly", true);
    ctx.c("mmoEncReading").setProperty("ReadOnly", true);
    ctx.c("btnEncUp").setCaption("Send Event to\r\nthe Encoder");
    ctx.c("btnEOMencode").setCaption("Send EOM");
    ctx.c("btnAbort").setCaption("Abort\r\nAlert");
    ctx.c("btnReset").setCaption("Reset\r\nHardware");

    QStringList tones;
    for (std::string_view t : kToneItems) tones << q(t);
    ctx.c("cbxAudioTone").setLines(tones);
    ctx.c("cbxAudioTone").setItemIndex(0);
    ctx.c("cboAudioSection").setLines({"EAS", "User 1", "User 2", "User 3"});
    ctx.c("cboAudioSection").setItemIndex(0);
    ctx.c("cboRECsrc").setLines({"Mic", "Ch 1", "Ch 2", "Ch 3", "Ch 4", "Ch 5", "Ch 6"});
    ctx.c("cboRECsrc").setItemIndex(0);
    // Seeds the stored code so that recording before any change of cboRECsrc uses the microphone.
    audio_controls(ctx).record_source_code = *record_source_code("Mic");
    ctx.c("spdPlayTone").setCaption(q(kPlayToneCaption));
    ctx.c("spdPlayAudio").setCaption(q(kPlaybackCaption));
    ctx.c("spdRecordAudio").setCaption(q(kRecordCaption));
    for (const char* toggle : {"spdPlayTone", "spdPlayAudio", "spdRecordAudio"}) {
        ctx.c(toggle).setChecked(false);
        // Toggle mode keeps a pressed button down, and pressed_down depends on that.
        ctx.c(toggle).setProperty("Toggle", true);
    }
    ctx.c("cbActivateAudioSwitch").setCaption("Activate audio switches during playback");
    refresh_encoder_counties(ctx);

    AppContext* c = &ctx;
    auto on = [&](const char* name, auto signal, auto handler) {
        Component* comp = &ctx.c(name);
        // The handler lambda holds the context pointer and the handler by value, so it outlives
        // this function; using comp as the connection's context object removes the connection when
        // the component is destroyed.
        QObject::connect(comp, signal, comp, [c, handler] { handler(*c); });
    };
    on("btnEncoder", &Component::clicked, open_encoder);
    on("btnExitEncoder", &Component::clicked, close_encoder);
    // Each of the three edits rebuilds the header.
    for (const char* name : {"cboEncode", "spnDurHr", "spnDurMin"}) on(name, &Component::edited, click_encoder_cfg);
    on("cblist_encode_fips", &Component::edited, click_encoder_co);
    on("btnEncUp", &Component::clicked, [](AppContext& x) { send_alert(x, shown_alert_request(x)); });
    on("btnEOMencode", &Component::clicked, [](AppContext& x) { send_eom(x, shown_switches(x)); });
    on("spdPlayTone", &Component::clicked, [](AppContext& x) {
        // By now the press has set the toggle: down starts the activity and up stops it.
        if (pressed_down(x, "spdPlayTone"))
            start_tone(x, shown_tone_request(x));
        else
            stop_tone(x, shown_tone_request(x));
    });
    on("spdPlayAudio", &Component::clicked, [](AppContext& x) {
        if (pressed_down(x, "spdPlayAudio"))
            start_playback(x, shown_playback_request(x));
        else
            stop_playback(x, shown_switches(x));
    });
    on("spdRecordAudio", &Component::clicked, [](AppContext& x) {
        if (pressed_down(x, "spdRecordAudio"))
            start_recording(x, shown_record_request(x));
        else
            stop_recording(x);
    });
    on("cboRECsrc", &Component::edited, cbo_rec_src_change);
    // Results are dropped here; abort_alert and reset_unit report their own failures.
    on("btnAbort", &Component::clicked, [](AppContext& x) { abort_alert(x); });
    on("btnReset", &Component::clicked, [](AppContext& x) { reset_unit(x); });
}

void open_encoder(AppContext& ctx) {
    refresh_encoder_counties(ctx);
    ctx.c("pnlEncoder").setVisible(true);
}

void close_encoder(AppContext& ctx) { ctx.c("pnlEncoder").setVisible(false); }

void click_encoder_cfg(AppContext& ctx) { rebuild_header(ctx); }

void click_encoder_co(AppContext& ctx) {
    Component& list = ctx.c("cblist_encode_fips");
    QList<int> checked;
    for (int row : list.selected())
        if (row >= 0 && row < list.lines().size() && !checked.contains(row)) checked.append(row);
    std::sort(checked.begin(), checked.end());
    // Over the limit, the county part and header are left as they were.
    if (static_cast<std::size_t>(checked.size()) > kMaxEncoderCounties) {
        if (ctx.op) ctx.op->message(q(kMaxCountiesText), q(kMaxCountiesTitle), Operator::Icon::Warning);
        // The entry just checked goes, never a county the operator chose before it.
        int just_checked = list.itemIndex();
        // When the clicked row is not among the checked rows (for example an index of -1), the
        // last checked row in list order is removed instead.
        if (!checked.contains(just_checked)) just_checked = checked.back();
        checked.removeAll(just_checked);
        list.setSelected(checked);
        return;
    }
    std::vector<std::string> items;
    for (int i : checked) items.push_back(s(list.line(i)));
    list.setProperty(kCountyPart, q(county_part(items)));
    // While the GUI is loading, the county part is stored but the header is not rebuilt.
    if (!ctx.state.gui_loading) rebuild_header(ctx);
}

// Only the memo's first line counts as the header.
QString encoder_header(AppContext& ctx) { return ctx.c("mmoEncHdr").line(0); }

void cbo_rec_src_change(AppContext& ctx) {
    Component& combo = ctx.c("cboRECsrc");
    // A source without a code keeps the previous code.
    if (auto code = record_source_code(s(combo.line(combo.itemIndex())))) audio_controls(ctx).record_source_code = *code;
}

// The state lives per context, so separate contexts keep separate record sources.
AudioControls& audio_controls(AppContext& ctx) { return session_state<AudioControls>(ctx); }

AlertRequest shown_alert_request(AppContext& ctx) {
    return AlertRequest{s(encoder_header(ctx)), duration_hours(ctx), duration_minutes(ctx), shown_switches(ctx)};
}

bool shown_switches(AppContext& ctx) { return ctx.c("cbActivateAudioSwitch").checked(); }

ToneRequest shown_tone_request(AppContext& ctx) {
    // The clamp maps -1 to the first tone and anything past the end to the last; the index becomes
    // the Tone value, so kToneItems must list tones in Tone's order.
    const int index = std::clamp(ctx.c("cbxAudioTone").itemIndex(), 0, static_cast<int>(kToneItems.size()) - 1);
    return ToneRequest{static_cast<Tone>(index), shown_switches(ctx)};
}

PlaybackRequest shown_playback_request(AppContext& ctx) {
    return PlaybackRequest{chosen_section(ctx), shown_switches(ctx)};
}

RecordRequest shown_record_request(AppContext& ctx) {
    // The source comes from the stored code, not from the combo as it shows now.
    return RecordRequest{chosen_section(ctx), audio_controls(ctx).record_source_code};
}

}  // namespace ondrel
