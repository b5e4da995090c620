#include "alerts/ops/encoder_ops.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariant>

#include "alerts/alert_commands.h"
#include "alerts/encoder_header.h"
#include "alerts/ops/unit_command.h"
#include "app/ops/session_state.h"
#include "link/frames.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

QString q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string s(const QString& text) { return text.toLatin1().toStdString(); }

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
constexpr std::string_view kStopCaption = "STOP";
constexpr std::string_view kPlayToneCaption = "Play Tone";
constexpr std::string_view kPlaybackCaption = "Playback";
constexpr std::string_view kRecordCaption = "Record";
// Abort and reset must get through quickly: a unit that stays silent is not waited for.
constexpr int kAbortResetTimeoutMs = 500;
constexpr int kSerialResetTimeoutMs = 200;
constexpr const char* kCountyPart = "CountyPart";

int tone_index(AppContext& ctx) { return ctx.c("cbxAudioTone").itemIndex(); }
bool attention_tone_chosen(AppContext& ctx) { return tone_index(ctx) == static_cast<int>(Tone::Attention); }
int chosen_section(AppContext& ctx) { return std::max(0, ctx.c("cboAudioSection").itemIndex()) + 1; }
bool switches_wanted(AppContext& ctx) { return ctx.c("cbActivateAudioSwitch").checked(); }

HeaderReadingContext reading_context(AppContext& ctx) {
    HeaderReadingContext r;
    const auto& settings = ctx.cfg().system_settings;
    if (!settings.originator.empty()) r.originator = settings.originator;
    r.station_id = settings.station_id;
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    r.day_of_year = utc.date().dayOfYear();
    r.hour = utc.time().hour();
    r.minute = utc.time().minute();
    const int minutes = ctx.c("spnDurHr").position() * 60 + ctx.c("spnDurMin").position();
    const QDateTime until = QDateTime::currentDateTime().addSecs(static_cast<qint64>(minutes) * 60);
    r.expires = s(until.toString("MM/dd/yy HH:mm:ss"));
    r.zone = s(until.timeZoneAbbreviation());
    return r;
}

void rebuild_header(AppContext& ctx) {
    const QString part = ctx.c("cblist_encode_fips").property(kCountyPart).toString();
    const std::string header = compose_eas_header(s(ctx.c("cboEncode").line(ctx.c("cboEncode").itemIndex())),
                                                  s(part), ctx.c("spnDurHr").position(), ctx.c("spnDurMin").position());
    ctx.c("mmoEncHdr").setLines({q(header)});
    const std::string reading = eas_header_reading(header, reading_context(ctx));
    ctx.c("mmoEncReading").setLines(reading.empty() ? QStringList() : QStringList{q(reading)});
}

// Puts a toggle back when the press reached no unit, so it shows what the unit does.
void undo_press(Component& toggle) { toggle.setChecked(!toggle.checked()); }

void set_toggle(Component& toggle, bool down, std::string_view up_caption) {
    toggle.setCaption(q(down ? kStopCaption : up_caption));
}

}  // namespace

const QStringList& encoder_components() {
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
    audio_controls(ctx).record_source_code = *record_source_code("Mic");
    ctx.c("spdPlayTone").setCaption(q(kPlayToneCaption));
    ctx.c("spdPlayAudio").setCaption(q(kPlaybackCaption));
    ctx.c("spdRecordAudio").setCaption(q(kRecordCaption));
    for (const char* toggle : {"spdPlayTone", "spdPlayAudio", "spdRecordAudio"}) {
        ctx.c(toggle).setChecked(false);
        ctx.c(toggle).setProperty("Toggle", true);
    }
    ctx.c("cbActivateAudioSwitch").setCaption("Activate audio switches during playback");
    refresh_encoder_counties(ctx);

    AppContext* c = &ctx;
    auto on = [&](const char* name, auto signal, auto handler) {
        Component* comp = &ctx.c(name);
        QObject::connect(comp, signal, comp, [c, handler] { handler(*c); });
    };
    on("btnEncoder", &Component::clicked, [](AppContext& x) { btn_encoder_click(x, "btnEncoder"); });
    on("btnExitEncoder", &Component::clicked, [](AppContext& x) { btn_encoder_click(x, "btnExitEncoder"); });
    for (const char* name : {"cboEncode", "spnDurHr", "spnDurMin"}) on(name, &Component::edited, click_encoder_cfg);
    on("cblist_encode_fips", &Component::edited, click_encoder_co);
    for (const char* name : {"btnEncUp", "btnEOMencode", "spdPlayTone"}) {
        QString sender = name;
        Component* comp = &ctx.c(name);
        QObject::connect(comp, &Component::clicked, comp, [c, sender] { btn_enc_up_click(*c, sender); });
    }
    for (const char* name : {"spdPlayAudio", "spdRecordAudio"}) {
        QString sender = name;
        Component* comp = &ctx.c(name);
        QObject::connect(comp, &Component::clicked, comp, [c, sender] { btn_dsp_play(*c, sender); });
    }
    on("cboRECsrc", &Component::edited, cbo_rec_src_change);
    on("btnAbort", &Component::clicked, [](AppContext& x) { btn_abort_click(x, "btnAbort"); });
    on("btnReset", &Component::clicked, [](AppContext& x) { btn_abort_click(x, "btnReset"); });
}

void btn_encoder_click(AppContext& ctx, const QString& sender) {
    const bool show = sender == "btnEncoder";
    if (show) refresh_encoder_counties(ctx);
    ctx.c("pnlEncoder").setVisible(show);
}

void click_encoder_cfg(AppContext& ctx) { rebuild_header(ctx); }

void click_encoder_co(AppContext& ctx) {
    Component& list = ctx.c("cblist_encode_fips");
    QList<int> checked;
    for (int row : list.selected())
        if (row >= 0 && row < list.lines().size() && !checked.contains(row)) checked.append(row);
    std::sort(checked.begin(), checked.end());
    if (static_cast<std::size_t>(checked.size()) > kMaxEncoderCounties) {
        if (ctx.op) ctx.op->message(q(kMaxCountiesText), q(kMaxCountiesTitle), Operator::Icon::Warning);
        // The entry just checked goes, never a county the operator chose before it.
        int just_checked = list.itemIndex();
        if (!checked.contains(just_checked)) just_checked = checked.back();
        checked.removeAll(just_checked);
        list.setSelected(checked);
        return;
    }
    std::vector<std::string> items;
    for (int i : checked) items.push_back(s(list.line(i)));
    list.setProperty(kCountyPart, q(county_part(items)));
    if (!ctx.state.gui_loading) rebuild_header(ctx);
}

QString encoder_header(AppContext& ctx) { return ctx.c("mmoEncHdr").line(0); }

bool btn_enc_up_click(AppContext& ctx, const QString& sender) {
    if (sender == "spdPlayTone") {
        if (attention_tone_chosen(ctx)) return btn_dsp_play(ctx, sender);
        Component& toggle = ctx.c("spdPlayTone");
        UnitCommand unit(ctx);
        if (!unit.ready()) {
            undo_press(toggle);
            return false;
        }
        const bool down = toggle.checked();
        set_toggle(toggle, down, kPlayToneCaption);
        ctx.c("spdPlayAudio").setEnabled(!down);
        ctx.c("spdRecordAudio").setEnabled(!down);
        bool ok;
        if (down) {
            CommandWithPayload tone = calibration_tone_start(static_cast<Tone>(tone_index(ctx)));
            ok = unit.send(tone.code, tone.payload);
            if (switches_wanted(ctx)) unit.send(kAudioSwitches, audio_switches_payload(true));
        } else {
            ok = unit.send(kCalibrationToneStop, {});
            // A calibration tone may have been started from another place: the switches always go off.
            unit.send(kAudioSwitches, audio_switches_payload(false));
        }
        if (!ok) unit.report_failure(kToneFailedText, kToneFailedTitle);
        return ok;
    }

    const bool eom = sender == "btnEOMencode";
    const std::string header = eom ? std::string(kEomHeader) : s(encoder_header(ctx));
    if (!eom) {
        EncodeRefusal refusal =
            check_event_header(header, ctx.c("spnDurHr").position(), ctx.c("spnDurMin").position());
        if (refusal != EncodeRefusal::None) {
            if (ctx.op)
                ctx.op->message(q(refusal_text(refusal)),
                                refusal == EncodeRefusal::NoCounty ? "Invalid EAS Message" : "Invalid EAS Duration",
                                Operator::Icon::Warning);
            return false;
        }
    }
    UnitCommand unit(ctx);
    if (!unit.ready()) return false;
    const bool ok = unit.send(kEncode, encode_payload(header));
    if (!ok) unit.report_failure(kEncodeFailedText, kEncodeFailedTitle);
    if (switches_wanted(ctx)) unit.send(kAudioSwitches, audio_switches_payload(true));
    return ok;
}

bool btn_dsp_play(AppContext& ctx, const QString& sender) {
    Component& toggle = ctx.c(sender);
    UnitCommand unit(ctx);
    if (!unit.ready()) {
        undo_press(toggle);
        return false;
    }
    const bool down = toggle.checked();
    bool ok = false;
    if (sender == "spdPlayTone") {
        set_toggle(toggle, down, kPlayToneCaption);
        ctx.c("spdRecordAudio").setEnabled(!down);
        ctx.c("spdPlayAudio").setEnabled(!down);
        ok = unit.send(down ? kAttentionTonePlay : kAttentionToneStop, {});
        if (switches_wanted(ctx)) unit.send(kAudioSwitches, audio_switches_payload(down));
    } else if (sender == "spdPlayAudio") {
        set_toggle(toggle, down, kPlaybackCaption);
        ctx.c("spdRecordAudio").setEnabled(!down);
        ctx.c("spdPlayTone").setEnabled(!down);
        ok = down ? unit.send(kPlaySection, section_payload(chosen_section(ctx))) : unit.send(kPlayStop, {});
        if (switches_wanted(ctx)) unit.send(kAudioSwitches, audio_switches_payload(down));
    } else if (sender == "spdRecordAudio") {
        set_toggle(toggle, down, kRecordCaption);
        ctx.c("spdPlayAudio").setEnabled(!down);
        ctx.c("spdPlayTone").setEnabled(!down);
        ok = down ? unit.send(kRecordStart, section_payload(chosen_section(ctx))) : unit.send(kRecordStop, {});
    }
    if (!ok) unit.report_failure(kAudioFailedText, kAudioFailedTitle);
    if (sender == "spdRecordAudio" && down) {
        const bool params_ok =
            unit.send(kRecordParameters, record_parameters_payload(chosen_section(ctx), audio_controls(ctx).record_source_code));
        if (!params_ok) unit.report_failure(kRecordFailedText, kRecordFailedTitle);
        ok = ok && params_ok;
    }
    return ok;
}

void cbo_rec_src_change(AppContext& ctx) {
    Component& combo = ctx.c("cboRECsrc");
    if (auto code = record_source_code(s(combo.line(combo.itemIndex())))) audio_controls(ctx).record_source_code = *code;
}

AudioControls& audio_controls(AppContext& ctx) { return session_state<AudioControls>(ctx); }

bool btn_abort_click(AppContext& ctx, const QString& sender) {
    const bool reset = sender == "btnReset";
    UnitCommand unit(ctx, UnitCommand::NoLogOn);
    if (!unit.ready()) return false;
    // Abort and reset travel in whatever frame kind the unit speaks, text frames included.
    const int frame_kind = ctx.state.binary_frames ? 0 : -1;
    Bytes reply;
    send_command(ctx, build_binary_frame(reset ? kReset : kAbort, {}, 0, frame_kind), 0, reply, kAbortResetTimeoutMs,
                 1);
    const bool ok = !reply.empty();
    if (!ok && !reset) unit.report_failure(kAbortFailedText, kAbortFailedTitle);
    if (reset && !ctx.state.link.is_tcp()) {
        // A unit whose command handling hangs still takes the reset as text on its serial port.
        const std::string text = "\001EAS+|RESET|\004";
        Bytes raw;
        text_exchange(ctx, Bytes(text.begin(), text.end()), 1, raw, kSerialResetTimeoutMs);
    }
    return ok;
}

}  // namespace ondrel
