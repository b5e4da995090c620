// "cap send": hands a unit a CAP-derived test alert, as "Send CAP Alert" on the CAP debug panel does.
// With --dry-run it prints what would be sent and talks to no unit. Exit status: 0 the unit started
// the alert (or the dry run), 1 a conversion or the send failed, 2 bad usage or an unreadable file.
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <ostream>

#include "alerts/ops/cap_message.h"
#include "alerts/ops/cap_sender.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "config/file_io.h"
#include "pages/ops/audio_upload.h"

namespace ondrel {
namespace {

const char* const kSummary = "Send a unit a CAP-derived test alert with texts and audio.";

// Checks the local inputs first: the audio files, then the CAP file, then the embedded audio. Each
// failure there ends with bad usage before any unit is reached. The plan is then filled, and
// run_for_site carries out the confirmation, the conversion and either the dry-run report or the
// send.
int send(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("cap send", kSummary);
    args.with_site()
        .with_transport()
        .option({"header"}, "The EAS header (default: a test header for now).", "H")
        .option({"call-sign"}, "Call letters, 2 to 8 characters (others are left out).", "C", "CAP_TEST")
        .option({"text"}, "The English alert text.", "T")
        .option({"spanish-text"}, "The Spanish alert text.", "T")
        .option({"audio"}, "English audio, a WAV file.", "WAV")
        .option({"spanish-audio"}, "Spanish audio, a WAV file.", "WAV")
        .flag({"loop"}, "Loop the English audio (an EAN) until the run is stopped.")
        .flag({"must-carry"}, "Set the governor's must-carry flag.")
        .flag({"dry-run"}, "Print the header, texts and audio lengths that would be sent; send nothing.")
        .positional("FILE.xml", "A CAP 1.2 message to build the alert from (options given override it).",
                    "[FILE.xml]")
        .positional_count(0, 1);
    if (auto status = args.parse(a, out, err)) return *status;
    // Index 0 is English and 1 is Spanish. The same order holds for names, from_message, converted
    // and the plan's two raw paths.
    QString wav[2];
    const char* names[2] = {"audio", "spanish-audio"};
    for (int i = 0; i < 2; ++i) {
        if (!args.is_set(names[i])) continue;
        QFileInfo f(args.value_of(names[i]));
        // Only a readable regular file passes, and it is kept as an absolute path.
        if (!f.isFile() || !f.isReadable()) return args.bad_usage(err, "cannot read " + f.filePath().toStdString());
        wav[i] = f.absoluteFilePath();
    }
    std::optional<CapMessage> cap;
    if (!args.positionals().isEmpty()) {
        // A non-empty reason means the file is refused before any attempt to read it.
        if (const std::string why = input_file_refusal(args.positional(0)); !why.empty())
            return args.bad_usage(err, args.positional(0) + ": " + why);
        const CapReadResult read = read_cap_message(args.positionals().front());
        if (!read.message) return args.bad_usage(err, args.positional(0) + ": " + read.error.toStdString());
        cap = read.message;
    }
    // Embedded audio is written out for the converter.
    QTemporaryDir audio_folder;
    // The temporary folder must outlive run_for_site, because the converter reads the written
    // files inside the lambda. Its scope ends only when send returns.
    bool from_message[2] = {false, false};
    if (cap) {
        const CapAudio* audio[2] = {&cap->audio, &cap->spanish_audio};
        for (int i = 0; i < 2; ++i) {
            // An audio file given on the command line takes the place of the message's audio. A
            // language whose embedded audio is empty gets none.
            if (!wav[i].isEmpty() || audio[i]->empty()) continue;
            wav[i] = audio[i]->as_file(audio_folder.path(), QString("cap_audio_%1").arg(i));
            // An empty path from as_file is taken as a failed write.
            if (wav[i].isEmpty()) return args.bad_usage(err, "cannot write the message's audio");
            from_message[i] = true;
        }
    }
    CapSendPlan plan;
    const QString station = args.value_of("call-sign");
    // The header comes from --header if given, otherwise from the message built with the call
    // sign, otherwise from a test header stamped with the current time.
    plan.alert.header = args.is_set("header") ? args.value_of("header").toLatin1().toStdString()
                        : cap           ? cap->eas_header(station).toLatin1().toStdString()
                                        : cap_test_header(QDateTime::currentSecsSinceEpoch());
    // The call sign always comes from the option, whose default is CAP_TEST, even when a message
    // is read.
    plan.alert.call_sign = args.value_of("call-sign").toLatin1().toStdString();
    // Without a message the option's value is used even if unset, which may be empty. With a
    // message, only an explicit option overrides the message's text.
    const QString english = args.is_set("text") || !cap ? args.value_of("text") : cap->english_text;
    const QString spanish = args.is_set("spanish-text") || !cap ? args.value_of("spanish-text") : cap->spanish_text;
    plan.alert.english_text = crlf_lines(english.toLatin1().toStdString());
    plan.alert.spanish_text = crlf_lines(spanish.toLatin1().toStdString());
    plan.alert.loop_english = args.is_set("loop");
    // Must-carry is set if either the flag or the message asks for it.
    plan.alert.must_carry = args.is_set("must-carry") || (cap && cap->must_carry);
    const bool dry_run = args.is_set("dry-run");

    return run_for_site(
        args, out, err,
        [&](AppContext& ctx) {
            // A message that is not live stops a real send unless the operator answers yes. A dry
            // run only prints the question's first line and goes on.
            if (cap && !cap->live()) {
                if (dry_run) out << cap->not_live_question().section('\n', 0, 0).toStdString() << "\n";
                else if (!ctx.op->ask_yes_no(cap->not_live_question(), "CAP Alert")) return false;
            }
            // Audio is converted even on a dry run, so the reported lengths are those of the real
            // converted files. A failed conversion ends the run with false.
            std::optional<ConvertedAudio> converted[2];
            for (int i = 0; i < 2; ++i) {
                if (wav[i].isEmpty()) continue;
                // The message's own audio may be MP3: it is converted without the WAV checks.
                converted[i] = convert_cap_audio(ctx, wav[i], from_message[i]);
                if (!converted[i]) return false;
            }
            if (converted[0]) plan.english_raw = converted[0]->raw_path;
            if (converted[1]) plan.spanish_raw = converted[1]->raw_path;
            if (dry_run) {
                // The counts are read back from the built record: a non-zero byte 17 means the
                // call sign was kept, and the 16-bit big-endian values at offsets 20 and 22 are
                // the text lengths.
                const CapAudioLengths l = cap_audio_lengths(plan);
                const Bytes record = cap_alert_record(plan.alert);
                out << "header: " << plan.alert.header << "\n"
                    << "call sign: " << (record[17] ? plan.alert.call_sign : std::string("(left out)")) << "\n"
                    << "English text: " << get_be16(record, 20) << " characters\n"
                    << "Spanish text: " << get_be16(record, 22) << " characters\n"
                    << "English audio: " << l.english << " bytes" << (plan.alert.loop_english ? " (looped)" : "")
                    << "\nSpanish audio: " << l.spanish << " bytes\n";
                return true;
            }
            // The CAP panel is bound to the context before send_cap_alert uses it.
            bind_cap_panel(ctx);
            return send_cap_alert(ctx, plan);
        },
        CliSiteOptions{.needs_unit = !dry_run});
}

// Ties the name "cap send", its usage line and its summary to send.
const CliRegistration send_command({"cap send",
                                    "--app-folder DIR [--site NAME] [--header H] [--call-sign C] [--text T] "
                                    "[--spanish-text T] [--audio WAV] [--spanish-audio WAV] [--loop] [--must-carry] "
                                    "[--dry-run] [TRANSPORT]",
                                    kSummary, send});

}  // namespace
}  // namespace ondrel
