// "encode", "eom", "abort", "reset", "tone", "playback", "record": the encoder utility and the Audio
// tab's controls run from the command line for a site, as the window runs them.
#include <QRegularExpression>
#include <array>
#include <ostream>

#include "alerts/alert_commands.h"
#include "alerts/encoder_header.h"
#include "alerts/ops/cli_alert_args.h"
#include "alerts/ops/encoder_ops.h"
#include "app/ops/cli_registry.h"
#include "app/ops/cli_site_run.h"
#include "config/location_table.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

constexpr std::array<std::string_view, 4> kSections = {"EAS", "User 1", "User 2", "User 3"};
constexpr std::array<std::string_view, 7> kSources = {"Mic", "Ch 1", "Ch 2", "Ch 3", "Ch 4", "Ch 5", "Ch 6"};

struct Duration {
    int hours = 0, minutes = 0;
};
std::optional<Duration> parse_duration(const QString& text) {
    static const QRegularExpression form("^(\\d{1,2}):(\\d{2})$");
    auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    Duration d{m.captured(1).toInt(), m.captured(2).toInt()};
    if (d.hours > 24 || (d.minutes != 0 && d.minutes != 15 && d.minutes != 30 && d.minutes != 45)) return std::nullopt;
    return d;
}

int encode_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("encode", "Send an EAS alert: the event for the counties and the duration given.");
    args.with_site().with_transport();
    args.option({"county"}, "A county's 5-digit location code (repeat for more, at most 31).", "CODE")
        .option({"duration"}, "How long the alert lasts: 0:15, 0:30, 0:45, or whole and half hours up to 24:00.",
                "H:MM", "0:15")
        .flag({"dry-run"}, "Show the header and its reading, send nothing.")
        .flag({"switches"}, "Switch the audio switches on after sending.")
        .positional("EVENT", "The event code, e.g. RWT.")
        .positional_count(1, 1);
    if (auto done = args.parse(a, out, err)) return *done;
    const QString event = QString::fromStdString(args.positional(0)).toUpper();
    const int event_index = encoder_event_item_index(event.toStdString());
    if (event_index < 0) return args.bad_usage(err, "no event " + event.toStdString() + " can be encoded");
    const QStringList codes = args.values_of("county");
    if (codes.isEmpty()) return args.bad_usage(err, std::string(kNoCountyText.substr(0, kNoCountyText.find('\n'))));
    if (static_cast<std::size_t>(codes.size()) > kMaxEncoderCounties)
        return args.bad_usage(err, std::string(kMaxCountiesText));
    QStringList items;
    for (const QString& code_text : codes) {
        auto code = CliArgs::number(code_text);
        const LocationRow* row = code ? location_by_code(static_cast<std::uint32_t>(*code)) : nullptr;
        if (!row || row->code % 1000 == 0)
            return args.bad_usage(err, "no county with the location code " + code_text.toStdString());
        items << QString::fromStdString(location_label(*row)) + QString(" (%1)").arg(row->code, 5, 10, QChar('0'));
    }
    auto duration = parse_duration(args.value_of("duration"));
    if (!duration) return args.bad_usage(err, "the duration is H:MM with the minutes 00, 15, 30 or 45");
    if (!valid_event_duration(duration->hours, duration->minutes))
        return args.bad_usage(err, QString::fromLatin1(kInvalidDurationText.data(), static_cast<qsizetype>(kInvalidDurationText.size())).replace('\n', ' ').simplified()
                                       .toStdString());
    const bool dry_run = args.is_set("dry-run");
    return run_for_site(
        args, out, err,
        [&](AppContext& ctx) {
            bind_encoder_controls(ctx);
            ctx.c("cboEncode").setItemIndex(event_index);
            ctx.c("spnDurHr").setPosition(duration->hours);
            ctx.c("spnDurMin").setPosition(duration->minutes);
            // The counties in the order given, all checked.
            Component& list = ctx.c("cblist_encode_fips");
            list.setLines(items);
            QList<int> all;
            for (int i = 0; i < items.size(); ++i) all << i;
            list.setSelected(all);
            click_encoder_co(ctx);
            click_encoder_cfg(ctx);
            out << "header: " << encoder_header(ctx).toStdString() << "\n";
            if (!ctx.c("mmoEncReading").lines().isEmpty())
                out << "reading: " << ctx.c("mmoEncReading").line(0).toStdString() << "\n";
            if (dry_run) return true;
            ctx.c("cbActivateAudioSwitch").setChecked(args.is_set("switches"));
            const bool sent = btn_enc_up_click(ctx, "btnEncUp");
            if (sent) out << "sent\n";
            return sent;
        },
        CliSiteOptions{!dry_run});
}

int eom_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("eom", "Send an End-Of-Message: the unit ends the alert it is airing.");
    args.with_site().with_transport();
    if (auto done = args.parse(a, out, err)) return *done;
    return run_for_site(args, out, err, [](AppContext& ctx) {
        bind_encoder_controls(ctx);
        return btn_enc_up_click(ctx, "btnEOMencode");
    });
}

int abort_reset(const std::vector<std::string>& a, std::ostream& out, std::ostream& err, bool reset) {
    CliArgs args(reset ? "reset" : "abort",
                 reset ? "Reset the unit's hardware (no log-on)." : "Abort the alert the unit is airing (no log-on).");
    args.with_site().with_transport();
    if (auto done = args.parse(a, out, err)) return *done;
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        bind_encoder_controls(ctx);
        const bool answered = btn_abort_click(ctx, reset ? "btnReset" : "btnAbort");
        if (reset && !answered && ctx.state.link.linked()) err << "the unit did not answer the reset\n";
        return answered;
    });
}
int abort_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return abort_reset(a, out, err, false);
}
int reset_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return abort_reset(a, out, err, true);
}

// Presses a toggle of the Audio tab into the state asked for.
bool press_toggle(AppContext& ctx, const char* toggle, bool on) {
    ctx.c(toggle).setChecked(on);
    return QString(toggle) == "spdPlayTone" ? btn_enc_up_click(ctx, toggle) : btn_dsp_play(ctx, toggle);
}

int tone_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("tone", "Start or stop a calibration tone or the attention tone.");
    args.with_site().with_transport();
    args.flag({"switches"}, "Switch the audio switches with the tone.")
        .positional("KIND", "853, 960, fsk-1562, fsk-2083, attention or preamble.")
        .positional("STATE", "on or off.")
        .positional_count(2, 2);
    if (auto done = args.parse(a, out, err)) return *done;
    auto tone = pick_item(args.positionals()[0], kToneItems);
    if (!tone) return args.bad_usage(err, "the tone is one of " + item_names(kToneItems).toStdString());
    auto on = on_off(args.positionals()[1]);
    if (!on) return args.bad_usage(err, "the state is on or off");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        bind_encoder_controls(ctx);
        ctx.c("cbxAudioTone").setItemIndex(*tone);
        ctx.c("cbActivateAudioSwitch").setChecked(args.is_set("switches"));
        return press_toggle(ctx, "spdPlayTone", *on);
    });
}

int playback_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("playback", "Start or stop playing one of the unit's stored audio messages.");
    args.with_site().with_transport();
    args.flag({"switches"}, "Switch the audio switches with the playback.")
        .positional("SECTION", "eas, user-1, user-2 or user-3.")
        .positional("STATE", "on or off.")
        .positional_count(2, 2);
    if (auto done = args.parse(a, out, err)) return *done;
    auto section = pick_item(args.positionals()[0], kSections);
    if (!section) return args.bad_usage(err, "the section is one of " + item_names(kSections).toStdString());
    auto on = on_off(args.positionals()[1]);
    if (!on) return args.bad_usage(err, "the state is on or off");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        bind_encoder_controls(ctx);
        ctx.c("cboAudioSection").setItemIndex(*section);
        ctx.c("cbActivateAudioSwitch").setChecked(args.is_set("switches"));
        return press_toggle(ctx, "spdPlayAudio", *on);
    });
}

int record_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("record", "Start or stop recording one of the unit's audio messages.");
    args.with_site().with_transport();
    args.option({"source"}, "mic or ch-1 .. ch-6.", "SRC", "mic")
        .positional("SECTION", "eas, user-1, user-2 or user-3.")
        .positional("STATE", "on or off.")
        .positional_count(2, 2);
    if (auto done = args.parse(a, out, err)) return *done;
    auto section = pick_item(args.positionals()[0], kSections);
    if (!section) return args.bad_usage(err, "the section is one of " + item_names(kSections).toStdString());
    auto source = pick_item(args.value_of("source"), kSources);
    if (!source) return args.bad_usage(err, "the source is one of " + item_names(kSources).toStdString());
    auto on = on_off(args.positionals()[1]);
    if (!on) return args.bad_usage(err, "the state is on or off");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        bind_encoder_controls(ctx);
        ctx.c("cboAudioSection").setItemIndex(*section);
        ctx.c("cboRECsrc").setItemIndex(*source);
        cbo_rec_src_change(ctx);
        return press_toggle(ctx, "spdRecordAudio", *on);
    });
}

const char* const kUnitUsage = "--app-folder DIR --site NAME (--tcp HOST:PORT | --serial N|PATH | --modem PORT "
                               "--dial NUMBER) [--password TEXT]";

const CliRegistration encode_registration(
    {"encode", std::string("EVENT --county CODE ... [--duration H:MM] [--dry-run] [--switches] ") + kUnitUsage,
     "Send an EAS alert (shows the header and its reading first).", encode_command});
const CliRegistration eom_registration({"eom", kUnitUsage, "Send an End-Of-Message.", eom_command});
const CliRegistration abort_registration({"abort", kUnitUsage, "Abort the alert the unit is airing.", abort_command});
const CliRegistration reset_registration({"reset", kUnitUsage, "Reset the unit's hardware.", reset_command});
const CliRegistration tone_registration({"tone", std::string("KIND on|off [--switches] ") + kUnitUsage,
                                         "Start or stop a tone.", tone_command});
const CliRegistration playback_registration({"playback", std::string("SECTION on|off [--switches] ") + kUnitUsage,
                                             "Start or stop playing a stored audio message.", playback_command});
const CliRegistration record_registration({"record", std::string("SECTION --source SRC on|off ") + kUnitUsage,
                                           "Start or stop recording an audio message.", record_command});

}  // namespace
}  // namespace ondrel
