// Replacing one of the unit's stored audio messages (EAS, User 1..3) with a WAV file: the file is
// checked, converted by the external converter to raw 8 kHz 16-bit big-endian mono, and streamed to
// the unit in 2,640-byte chunks. The same selection and conversion serves the CAP alert sender.
//
// View-model components: "cboAudioSection", "btn_upload_audio", "pgcMain", the busy panel
// "Tondrel_dialog_wnd", "pnlULoad", "lblULoad", "barUload", "btnFAbort".
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/ops/app_context.h"

namespace ondrel {

inline constexpr int kAudioChunkBytes = 2640;
inline constexpr std::int64_t kAudioMinBytes = 32000;  // two seconds
inline constexpr std::int64_t kEasAudioMaxBytes = 1920000;
inline constexpr std::int64_t kUserAudioMaxBytes = 960000;
// Firmware 7.00, packed as the version query reports it.
inline constexpr std::uint32_t kAudioUploadMinFirmware = 0x70000;
inline constexpr int kConvertTimeoutMs = 300000;

enum class AudioSection { Eas = 0, User1 = 1, User2 = 2, User3 = 3 };
inline std::int64_t section_max_bytes(AudioSection s) {
    return s == AudioSection::Eas ? kEasAudioMaxBytes : kUserAudioMaxBytes;
}

// Running an outside program by argument list (no shell): 1 ended, 2 the time-out expired first (the
// program is stopped), 0 it could not be started. The time-out is capped at an hour.
enum class ExternalRun { FailedToStart = 0, Ended = 1, TimedOut = 2 };
ExternalRun run_external_program(const QString& program, const QStringList& arguments, const QString& work_folder,
                                 int timeout_ms, int* exit_code = nullptr);

// The converter: a bundled copy beside the program ("sox/sox" in the program's or the application
// folder), else one on the PATH; empty when there is none.
QString find_audio_converter(const AppContext& ctx);

// A converted file in a private folder of its own, removed with the object.
struct ConvertedAudio {
    std::unique_ptr<QTemporaryDir> folder;
    QString raw_path;  // "eas_audio.raw" in that folder
};

// Converts any audio file the converter reads (WAV, MP3 ...) without the WAV checks; empty after a
// message when there is no converter or the conversion fails: the converter did not start, ran past
// its time-out, ended with a status other than 0, or wrote less than the recording's length (taken
// from a WAV file's header, else from the converter's own "--i -D").
std::optional<ConvertedAudio> convert_audio(AppContext& ctx, const QString& path);

// Select audio file: asks for the file (unless one is given), checks it, asks the truncation
// question for the section, converts it. Empty after a message, a cancelled question or dialog.
// converting, when given, is told when the conversion starts (true) and ends (false).
std::optional<ConvertedAudio> select_audio_file(AppContext& ctx, AudioSection section, const QString& wav_path = {},
                                                const std::function<void(bool)>& converting = {});

struct AudioUploadResult {
    bool done = false;           // every chunk and the end command went out
    std::int64_t bytes_sent = 0;  // audio bytes the unit acknowledged
};

// An upload: the section it replaces and the recording (empty: the operator chooses it in the file
// dialog).
struct AudioUploadRequest {
    AudioSection section = AudioSection::Eas;
    QString wav_path;
};
// The whole upload: checks and converts the recording, then streams it to the unit.
AudioUploadResult upload_audio(AppContext& ctx, const AudioUploadRequest& request);
// "Upload" (btn_upload_audio): the upload of the section chosen in cboAudioSection. With a path the
// file dialog is skipped.
AudioUploadResult click_upload_audio(AppContext& ctx, const QString& wav_path = {});

void declare_audio_upload_components(ViewModel& vm);
// Connects the Audio page's "Upload" button.
void bind_audio_upload(AppContext& ctx);

}  // namespace ondrel
