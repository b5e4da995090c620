// "encode", "eom", "abort", "reset", "tone", "playback", "record": the encoder utility and the Audio
// tab's controls run from the command line for a site: each command builds the request the window's
// controls build and runs the same action.
#include <QRegularExpression>
#include <array>
#include <ostream>

#include "alerts/alert_commands.h"
#include "alerts/encoder_header.h"
#include "alerts/ops/cli_alert_args.h"
#include "alerts/ops/encoder_actions.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "config/location_table.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

// The order gives the unit's section numbers from 1: playback and record pass the picked index
// plus one. For example, "user-2" picks index 2 and sends section 3.
constexpr std::array<std::string_view, 4> kSections = {"EAS", "User 1", "User 2", "User 3"};
// The picked label itself, not its index, is mapped to the unit's source code by
// record_source_code.
constexpr std::array<std::string_view, 7> kSources = {"Mic", "Ch 1", "Ch 2", "Ch 3", "Ch 4", "Ch 5", "Ch 6"};

struct Duration {
    int hours = 0, minutes = 0;
};
// Only the shape and the quarter-hour minutes are checked here, and the event rules come later.
// "1:30" gives {1, 30}, "1:5" fails because the minutes need two digits, and "24:15" passes here
// but is left to valid_event_duration.
std::optional<Duration> parse_duration(const QString& text) {
    static const QRegularExpression form("^(\\d{1,2}):(\\d{2})$");
    auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    Duration d{m.captured(1).toInt(), m.captured(2).toInt()};
    if (d.hours > 24 || (d.minutes != 0 && d.minutes != 15 && d.minutes != 30 && d.minutes != 45)) return std::nullopt;
    return d;
}

// The command validates the event, the counties and the duration before any unit is reached. It
// then builds one AlertRequest that the dry run and the real send share.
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
    // A negative index means the event is not in the encoder's list.
    const int event_index = encoder_event_item_index(event.toStdString());
    if (event_index < 0) return args.bad_usage(err, "no event " + event.toStdString() + " can be encoded");
    const QStringList codes = args.values_of("county");
    // Only the first line of the stored no-county message is printed.
    if (codes.isEmpty()) return args.bad_usage(err, std::string(kNoCountyText.substr(0, kNoCountyText.find('\n'))));
    // The count limit is checked before any code is looked up.
    if (static_cast<std::size_t>(codes.size()) > kMaxEncoderCounties)
        return args.bad_usage(err, std::string(kMaxCountiesText));
    std::vector<std::string> counties;  // in the order given
    for (const QString& code_text : codes) {
        auto code = CliArgs::number(code_text);
        // A code that is not a number gives no row, so it is refused like an unknown code.
        const LocationRow* row = code ? location_by_code(static_cast<std::uint32_t>(*code)) : nullptr;
        // A code ending in 000, such as 48000, is refused: only rows below that level count as
        // counties.
        if (!row || row->code % 1000 == 0)
            return args.bad_usage(err, "no county with the location code " + code_text.toStdString());
        // Each county becomes its label followed by its code padded to five digits, for example
        // code 1001 shown as "(01001)". The list keeps the order given, and the header is built
        // from it.
        const QString item =
            QString::fromStdString(location_label(*row)) + QString(" (%1)").arg(row->code, 5, 10, QChar('0'));
        counties.push_back(item.toLatin1().toStdString());
    }
    auto duration = parse_duration(args.value_of("duration"));
    if (!duration) return args.bad_usage(err, "the duration is H:MM with the minutes 00, 15, 30 or 45");
    // The text's line breaks are flattened into single spaces so that the refusal fits on one
    // line.
    if (!valid_event_duration(duration->hours, duration->minutes))
        return args.bad_usage(err, QString::fromLatin1(kInvalidDurationText.data(), static_cast<qsizetype>(kInvalidDurationText.size())).replace('\n', ' ').simplified()
                                       .toStdString());
    const bool dry_run = args.is_set("dry-run");
    // The duration is passed both inside the header and beside it in the request.
    const AlertRequest request{alert_header(encoder_event_items()[static_cast<std::size_t>(event_index)], counties,
                                            duration->hours, duration->minutes),
                               duration->hours, duration->minutes, args.is_set("switches")};
    return run_for_site(
        args, out, err,
        [&](AppContext& ctx) {
            // The header and its reading are printed before anything is sent, so a dry run shows
            // exactly what a send would use. An empty reading is not printed.
            out << "header: " << request.header << "\n";
            const QString reading = alert_reading(ctx, request);
            if (!reading.isEmpty()) out << "reading: " << reading.toStdString() << "\n";
            if (dry_run) return true;
            const bool sent = send_alert(ctx, request);
            if (sent) out << "sent\n";
            return sent;
        },
        CliSiteOptions{!dry_run});
}

int eom_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("eom", "Send an End-Of-Message: the unit ends the alert it is airing.");
    args.with_site().with_transport();
    if (auto done = args.parse(a, out, err)) return *done;
    return run_for_site(args, out, err, [](AppContext& ctx) { return send_eom(ctx, false); });
}

// Abort and reset share everything but the action and the texts. Only a reset reports a unit that
// did not answer, and only while the link is still up, since a dropped link has been reported
// already.
int abort_reset(const std::vector<std::string>& a, std::ostream& out, std::ostream& err, bool reset) {
    CliArgs args(reset ? "reset" : "abort",
                 reset ? "Reset the unit's hardware (no log-on)." : "Abort the alert the unit is airing (no log-on).");
    args.with_site().with_transport();
    if (auto done = args.parse(a, out, err)) return *done;
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        const bool answered = reset ? reset_unit(ctx) : abort_alert(ctx);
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

int tone_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("tone", "Start or stop a calibration tone or the attention tone.");
    args.with_site().with_transport();
    args.flag({"switches"}, "Switch the audio switches with the tone.")
        .positional("KIND", "853, 960, fsk-1562, fsk-2083, attention or preamble.")
        .positional("STATE", "on or off.")
        .positional_count(2, 2);
    if (auto done = args.parse(a, out, err)) return *done;
    // The picked index is cast to Tone, so the order of kToneItems must match the enumeration.
    auto tone = pick_item(args.positionals()[0], kToneItems);
    if (!tone) return args.bad_usage(err, "the tone is one of " + item_names(kToneItems).toStdString());
    auto on = on_off(args.positionals()[1]);
    if (!on) return args.bad_usage(err, "the state is on or off");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        const ToneRequest request{static_cast<Tone>(*tone), args.is_set("switches")};
        // The same request, with its switches setting, goes to both start and stop.
        return *on ? start_tone(ctx, request) : stop_tone(ctx, request);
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
        const bool switches = args.is_set("switches");
        // Stopping needs no section: only the switches setting is passed.
        return *on ? start_playback(ctx, PlaybackRequest{*section + 1, switches}) : stop_playback(ctx, switches);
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
    // The option's default "mic" picks "Mic", so leaving out --source records from the microphone.
    auto source = pick_item(args.value_of("source"), kSources);
    if (!source) return args.bad_usage(err, "the source is one of " + item_names(kSources).toStdString());
    auto on = on_off(args.positionals()[1]);
    if (!on) return args.bad_usage(err, "the state is on or off");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        // Every entry of kSources is dereferenced through record_source_code, so each label must
        // have a code there.
        const RecordRequest request{*section + 1, *record_source_code(kSources[static_cast<std::size_t>(*source)])};
        return *on ? start_recording(ctx, request) : stop_recording(ctx);
    });
}

// The transport and log-on part shared by the usage lines of all seven commands.
const char* const kUnitUsage = "--app-folder DIR --site NAME (--tcp HOST:PORT | --serial N|PATH | --modem PORT "
                               "--dial NUMBER) [--password TEXT]";

// Each object ties a command name, its usage line and its summary to its handler.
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
