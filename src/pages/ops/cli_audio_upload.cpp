// "audio upload": replaces one of a unit's stored audio messages with a WAV file, as "Upload" on the
// Audio page does. Exit status: 0 uploaded, 1 the conversion, connect or upload failed, 2 bad usage
// or an unreadable file.
#include <QFileInfo>
#include <ostream>

#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "pages/ops/audio_upload.h"

namespace ondrel {
namespace {

const char* const kSummary = "Upload a WAV file as one of a unit's stored audio messages.";

int upload(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("audio upload", kSummary);
    args.with_site()
        .with_transport()
        .option({"section"}, "eas, user1, user2 or user3.", "SECTION", "eas")
        .positional("FILE.wav", "The recording to upload.")
        .positional_count(1, 1);
    if (auto status = args.parse(a, out, err)) return *status;
    const QStringList sections = {"eas", "user1", "user2", "user3"};
    const int section = sections.indexOf(args.value_of("section").toLower());
    if (section < 0) return args.bad_usage(err, "unknown section '" + args.value_of("section").toStdString() + "'");
    // Taken before the run, which works in the application folder.
    const QFileInfo wav(QString::fromStdString(args.positional(0)));
    if (!wav.isFile() || !wav.isReadable()) return args.bad_usage(err, "cannot read " + args.positional(0));
    const QString wav_path = wav.absoluteFilePath();

    return run_for_site(args, out, err, [&](AppContext& ctx) {
        bind_audio_upload(ctx);
        const AudioUploadResult r = upload_audio(ctx, AudioUploadRequest{static_cast<AudioSection>(section), wav_path});
        if (r.done) out << r.bytes_sent << " bytes of audio uploaded\n";
        return r.done;
    });
}

const CliRegistration upload_command({"audio upload",
                                      "--app-folder DIR [--site NAME] [--section eas|user1|user2|user3] [TRANSPORT] "
                                      "FILE.wav",
                                      kSummary, upload});

}  // namespace
}  // namespace ondrel
