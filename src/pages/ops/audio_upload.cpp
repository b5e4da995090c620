/*
 * Uploads a WAV recording to one of the unit's audio sections over an Ethernet link. upload_audio
 * checks the link and holds an UploadRun for the whole attempt. It has select_audio_file pick the
 * file and check its length, and convert_audio turn it into 16-bit mono 8 kHz raw audio with an
 * external converter. It then connects, checks the firmware, and sends a begin frame, fixed-size
 * data frames and an end frame. conversion_fault checks the converter's output against the length
 * that recording_seconds reports, and UploadRun's destructor disconnects and restores the pages on
 * every return path.
 */
#include "pages/ops/audio_upload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "core/ops/busy_panel.h"
#include "core/ops/event_pump.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "pages/wav_file.h"

namespace ondrel {
namespace {

constexpr CommandCode kAudioBegin = 0x20021;
constexpr CommandCode kAudioData = 0x20022;
// A data payload is an 8-byte header followed by one chunk of audio: the end flag in byte 3 and
// the big-endian byte offset in bytes 4 to 7.
constexpr int kDataPayloadBytes = kAudioChunkBytes + 8;
// One hour; run_external_program clamps every timeout into 0..this.
constexpr int kMaxExternalTimeoutMs = 3600000;
constexpr int kDefaultExchangeTimeout = 0;  // the exchange's own default for the link

const QString kWavErrorText = "Error Opening WAV Audio File";
const QString kWavErrorTitle = "WAV Audio File Error";
const QString kTruncateTitle = "Warning, WAV File Will Be Truncated";
const QString kUserTruncateText =
    "Warning, the selected Varnix User Audio File has a\nmaximum length of 1 minute. The WAV file duration exceeds\n"
    "this limit and will be truncated if the file is uploaded.\n\nPress OK to Continue with the upload or Cancel to "
    "Abort.";
const QString kEasTruncateText =
    "Warning, the selected Varnix EAS Audio File has a maximum\nlength of 2 minutes. The WAV file duration exceeds "
    "this limit\nand will be truncated if the file is uploaded.\n\nPress OK to Continue or Cancel to Abort.";
const QString kConverterMissingText =
    "Cannot convert the WAV audio file to the correct format for the Varnix.\nThe audio conversion application is "
    "missing. Contact customer support or\nre-install the latest version of the Ondrel Configuration software.";
const QString kConverterMissingTitle = "Error - Cannot Convert Audio";
const QString kConvertFailedText =
    "An error occurred while converting the audio\nfile to the format required by the Varnix.";
const QString kConvertFailedTitle = "Error - Converting Audio Format";
const QString kEthernetOnlyText =
    "Audio can only be uploaded from the Ethernet Port\nSelect Ethernet Communications and then try again";
const QString kOpenRawFailedText =
    "Encountered an error when opening the audio file - cannot open the audio file.";
const QString kInvalidAudioText = "Invalid Audio Data - Aborting Upload.";
const QString kOldFirmwareText =
    "Uploading audio files is not supported by the connected Encoder/Decoder.\nThe Encoder/Decoder firmware must be "
    "Version 7.00 or greater for this feature.";
const QString kUploadBusyText = "... Wait a Moment ...\nUploading Audio File";
const QString kBeginFailedText = "An error occurred while trying to start the audio upload";
const QString kAbortedText = "Upload audio file has been aborted by an operator";
const QString kChunkFailedText = "An error occurred while uploading audio data";
const QString kAudioTitle = "Audio Upload";

void error(AppContext& ctx, const QString& text, const QString& title) {
    ctx.op->message(text, title, Operator::Icon::Error);
}

// Waits without blocking the event loop, so the link keeps being served.
void pause_ms(int ms) {
    EventPump::wait_until([] { return false; }, ms);
}

// The payload length is fixed, so audio shorter than a chunk leaves the rest zero; data_frame(0,
// {}, true) is a header carrying only the end flag.
Bytes data_frame(std::uint32_t offset, ByteSpan audio, bool end_flag) {
    Bytes payload(kDataPayloadBytes, 0);
    if (end_flag) payload[3] = 1;
    put_be32(payload, 4, offset);
    std::copy(audio.begin(), audio.end(), payload.begin() + 8);
    return build_binary_frame(kAudioData, payload, 0, 0);
}

// The page control held for the whole upload, the busy panel once the upload starts, and the clean-up
// that runs on every way out of it: the link dropped, then the panel and the pages put back.
class UploadRun {
public:
    // The main page control is disabled from construction, so pages cannot be switched while the
    // file is chosen, converted or sent.
    explicit UploadRun(AppContext& ctx) : ctx_(ctx) { ctx_.c("pgcMain").setEnabled(false); }
    UploadRun(const UploadRun&) = delete;
    UploadRun& operator=(const UploadRun&) = delete;

    // The panel's bar gets max steps; the panel then lives until the destructor resets it.
    BusyPanel& show(int max) {
        panel_.emplace(ctx_, kUploadBusyText);
        panel_->set_bar(max, 1);
        return *panel_;
    }

    ~UploadRun() {
        // The link is dropped only when it is a connected TCP link, the kind the upload itself
        // connects.
        if (ctx_.state.link.is_tcp() && ctx_.state.link.linked()) click_disconnect(ctx_);
        panel_.reset();
        // "ABORT" is left hidden and cleared also when the upload ended before its panel showed.
        ctx_.c("btnFAbort").setVisible(false);
        ctx_.c("btnFAbort").setTag(0);
        ctx_.c("pgcMain").setEnabled(true);
    }

private:
    AppContext& ctx_;
    std::optional<BusyPanel> panel_;
};

}  // namespace

// Runs a program with its stdout discarded and stderr forwarded, waiting through the event pump.
// FailedToStart covers both a start that never came and a FailedToStart error signal.
ExternalRun run_external_program(const QString& program, const QStringList& arguments, const QString& work_folder,
                                 int timeout_ms, int* exit_code) {
    QProcess p;
    p.setWorkingDirectory(work_folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    bool failed = false;
    QObject::connect(&p, &QProcess::errorOccurred, [&failed](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) failed = true;
    });
    p.start(program, arguments);
    if (!p.waitForStarted(-1) || failed) return ExternalRun::FailedToStart;
    // A negative timeout becomes 0, and anything above an hour becomes an hour.
    const int limit = std::clamp(timeout_ms, 0, kMaxExternalTimeoutMs);
    const bool ended = EventPump::wait_until([&p] { return p.state() == QProcess::NotRunning; }, limit);
    if (!ended) {
        // A converter that hangs is stopped rather than left running behind the operator's back.
        p.kill();
        p.waitForFinished(5000);
        return ExternalRun::TimedOut;
    }
    // A crash gives -1, which conversion_fault reports as a crash rather than as an exit status.
    if (exit_code) *exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return ExternalRun::Ended;
}

QString find_audio_converter(const AppContext& ctx) {
    // A converter bundled beside the executable comes first, then one in the configured app
    // folder, and only then any on the search path; the result is empty when none is found.
    QStringList bundled_folders = {QCoreApplication::applicationDirPath()};
    if (!ctx.folders.app_folder.empty()) bundled_folders << QString::fromStdString(ctx.folders.app_folder);
    for (const QString& folder : bundled_folders) {
        QFileInfo bundled(QDir(folder).filePath("sox/sox"));
        if (bundled.isFile() && bundled.isExecutable()) return bundled.absoluteFilePath();
    }
    return QStandardPaths::findExecutable("sox");
}

namespace {

constexpr int kInfoTimeoutMs = 60000;
constexpr std::int64_t kRawBytesPerSecond = 16000;

// How long the recording lasts, in seconds: from its WAV header when it is a WAV file (its frames for
// PCM, its average byte rate otherwise), else as the converter itself reports it ("--i -D").
std::optional<double> recording_seconds(const QString& converter, const QString& path) {
    const WavSummary wav = read_wav_file(QFile::encodeName(path).toStdString());
    if (wav.usable()) {
        // Tag 1 is plain PCM and 0xFFFE is the WAVE extensible format; for these the frame count
        // is data_size / block_align. 320000 bytes of 16-bit mono (block_align 2) at 8000 Hz make
        // 160000 frames, which is 20 s.
        const bool pcm = wav.format_tag == 1 || wav.format_tag == 0xFFFE;
        if (pcm && wav.block_align > 0 && wav.sample_rate > 0)
            return static_cast<double>(wav.data_size / wav.block_align) / wav.sample_rate;
        if (wav.bytes_per_second > 0) return static_cast<double>(wav.data_size) / wav.bytes_per_second;
    }
    // Other files fall back to asking the converter; its stderr is discarded, and its stdout must
    // be a single non-negative number.
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(converter, {"--i", "-D", QFileInfo(path).absoluteFilePath()});
    if (!p.waitForStarted(-1)) return std::nullopt;
    if (!EventPump::wait_until([&p] { return p.state() == QProcess::NotRunning; }, kInfoTimeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    bool ok = false;
    const double seconds = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !ok || seconds < 0) return std::nullopt;
    return seconds;
}

QString seconds_text(double s) { return QString::number(s, 'f', 1) + " s"; }

// Why a conversion cannot be used, or empty when it can: the converter must have ended by itself with
// status 0 and written the whole recording. A converter that cannot write its file (a full disk) may
// say FAIL and still end with 0, so the length decides too; a little is allowed for the resampling.
QString conversion_fault(ExternalRun run, int exit_code, const QString& raw_path, std::optional<double> seconds) {
    // Faults are checked in order: start, timeout, crash, exit status, missing file, unknown
    // length, short output.
    if (run == ExternalRun::FailedToStart) return "The converter could not be started.";
    if (run == ExternalRun::TimedOut)
        return "The converter did not finish within " + QString::number(kConvertTimeoutMs / 1000) +
               " seconds and was stopped.";
    if (exit_code < 0) return "The converter crashed.";
    if (exit_code != 0) return "The converter ended with exit status " + QString::number(exit_code) + ".";
    const QFileInfo raw(raw_path);
    if (!raw.isFile()) return "The converter wrote no audio.";
    if (!seconds) return "The length of the recording cannot be told, so the conversion cannot be checked.";
    // Raw output is 16-bit mono at 8 kHz, so 16000 bytes a second. A 20 s recording expects 320000
    // bytes, and anything from 320000 × 0.99 − 1600 = 315200 bytes up passes; longer output always
    // passes.
    const double expected = *seconds * kRawBytesPerSecond;
    if (static_cast<double>(raw.size()) < expected * 0.99 - kRawBytesPerSecond / 10.0)
        return "The converted audio lasts " + seconds_text(static_cast<double>(raw.size()) / kRawBytesPerSecond) +
               " of the recording's " + seconds_text(*seconds) + ".";
    return {};
}

}  // namespace

std::optional<ConvertedAudio> convert_audio(AppContext& ctx, const QString& path) {
    const QString converter = find_audio_converter(ctx);
    if (converter.isEmpty()) {
        error(ctx, kConverterMissingText, kConverterMissingTitle);
        return std::nullopt;
    }
    ConvertedAudio out;
    // The folder lives as long as the returned ConvertedAudio, and QTemporaryDir removes it with
    // the raw file when that is destroyed; XXXXXX becomes a unique part of the name.
    out.folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath("ondrel-audio-XXXXXX"));
    if (!out.folder->isValid()) {
        error(ctx, kConvertFailedText, kConvertFailedTitle);
        return std::nullopt;
    }
    out.raw_path = out.folder->filePath("eas_audio.raw");
    // The file name travels as one argument, never through a shell, so any name is safe. -R seeds the
    // converter's dither the same way each time, so one recording always converts to the same bytes.
    const QStringList args = {"-R", QFileInfo(path).absoluteFilePath(), "-t", "raw", "-e", "signed", "-b", "16", "-B",
                              "eas_audio.raw", "channels", "1", "rate", "8k"};
    // The recording is measured only after a clean run, because every earlier fault is reported
    // without it.
    int exit_code = -1;
    const ExternalRun run = run_external_program(converter, args, out.folder->path(), kConvertTimeoutMs, &exit_code);
    const QString fault = conversion_fault(run, exit_code, out.raw_path,
                                           run == ExternalRun::Ended && exit_code == 0
                                               ? recording_seconds(converter, path)
                                               : std::nullopt);
    if (!fault.isEmpty()) {
        error(ctx, kConvertFailedText + "\n\n" + fault, kConvertFailedTitle);
        return std::nullopt;
    }
    return out;
}

std::optional<ConvertedAudio> select_audio_file(AppContext& ctx, AudioSection section, const QString& wav_path,
                                                const std::function<void(bool)>& converting) {
    QString path = wav_path;
    if (path.isEmpty()) path = ctx.op->choose_open_file("Alert Audio File", "WAV Audio Files (*.wav)", {});
    if (path.isEmpty()) return std::nullopt;

    const WavSummary wav = read_wav_file(QFile::encodeName(path).toStdString());
    // A duration outside 3..599 seconds is reported as an error opening the file.
    if (wav.duration_s < 3 || wav.duration_s > 599) {
        error(ctx, kWavErrorText, kWavErrorTitle);
        return std::nullopt;
    }
    // User sections hold 60 s and EAS holds 120 s; a longer file goes on to be sent truncated only
    // after the operator presses OK.
    if (section != AudioSection::Eas && wav.duration_s > 60 && !ctx.op->ask_ok_cancel(kUserTruncateText, kTruncateTitle))
        return std::nullopt;
    if (section == AudioSection::Eas && wav.duration_s > 120 && !ctx.op->ask_ok_cancel(kEasTruncateText, kTruncateTitle))
        return std::nullopt;

    // The callback is called with true before the conversion and false after it, whether the
    // conversion succeeded or failed.
    if (converting) converting(true);
    auto converted = convert_audio(ctx, path);
    if (converting) converting(false);
    return converted;
}

AudioUploadResult click_upload_audio(AppContext& ctx, const QString& wav_path) {
    // The combo index is clamped to the four section items before it is cast to AudioSection.
    const auto section = static_cast<AudioSection>(std::clamp(ctx.c("cboAudioSection").itemIndex(), 0, 3));
    return upload_audio(ctx, AudioUploadRequest{section, wav_path});
}

AudioUploadResult upload_audio(AppContext& ctx, const AudioUploadRequest& request) {
    AudioUploadResult result;
    // Checked before UploadRun exists, so a wrong link type leaves the pages enabled and the link
    // untouched.
    if (!ctx.state.link.is_tcp()) {
        error(ctx, kEthernetOnlyText, kAudioTitle);
        return result;
    }
    const AudioSection section = request.section;
    UploadRun run(ctx);
    const auto converted = select_audio_file(ctx, section, request.wav_path);
    if (!converted) return result;

    QFile raw(converted->raw_path);
    if (!raw.open(QIODevice::ReadOnly)) {
        error(ctx, kOpenRawFailedText, kAudioTitle);
        return result;
    }
    std::int64_t remaining = raw.size();
    // Audio shorter than kAudioMinBytes is refused; longer audio is cut to the section's maximum.
    if (remaining < kAudioMinBytes) {
        error(ctx, kInvalidAudioText, kAudioTitle);
        return result;
    }
    remaining = std::min(remaining, section_max_bytes(section));

    // The connection is made only after conversion, so the link is not held during the converter's
    // run; a failed connect returns with no further message here.
    click_connect(ctx);
    if (!ctx.state.link.linked()) return result;
    if (ctx.cfg().board_info.firmware_version < kAudioUploadMinFirmware) {
        error(ctx, kOldFirmwareText, kAudioTitle);
        return result;
    }
    // One step per full chunk plus two: 10.5 chunks of audio give 12 steps. The loop steps 10
    // times and the end frame once, and the last partial chunk is not sent.
    BusyPanel& panel = run.show(static_cast<int>(remaining / kAudioChunkBytes + 2));

    Bytes begin(4, 0);
    // Byte 3 names the section as its index plus one.
    begin[3] = static_cast<std::uint8_t>(static_cast<int>(section) + 1);
    Bytes reply;
    send_command(ctx, build_binary_frame(kAudioBegin, begin, 0, 0), 1, reply, kDefaultExchangeTimeout);
    // An error code without payload is a refusal too, not a begun upload.
    if (reply.empty() || ctx.state.last_reply_code < 1) {
        const QString why = reply_message(ctx, ctx.state.last_reply_code);
        error(ctx, why.isEmpty() ? kBeginFailedText : why, kAudioTitle);
        // A refusal is still followed by an end-flagged data frame at offset 0, which waits 500 ms
        // for its reply.
        send_command(ctx, data_frame(0, {}, true), 0, reply, 500);
        return result;
    }

    Bytes chunk(kAudioChunkBytes);
    std::uint32_t offset = 0;
    bool stopped = false;
    while (remaining >= kAudioChunkBytes) {
        if (raw.read(reinterpret_cast<char*>(chunk.data()), kAudioChunkBytes) != kAudioChunkBytes) break;
        const Bytes frame = data_frame(offset, chunk, false);
        send_command(ctx, frame, 0, reply, kDefaultExchangeTimeout);
        if (ctx.state.last_reply_code == 0) {  // the unit is not ready yet: once more
            pause_ms(100);
            send_command(ctx, frame, 0, reply, kDefaultExchangeTimeout);
        }
        // Abort is checked only after the chunk has been sent, so the chunk in flight completes
        // first.
        if (panel.aborted()) {
            error(ctx, kAbortedText, kAudioTitle);
            stopped = true;
            break;
        }
        // Any reply code but 1, including a second 0 after the retry, stops the upload.
        if (ctx.state.last_reply_code != 1) {
            const QString why = reply_message(ctx, ctx.state.last_reply_code);
            error(ctx, why.isEmpty() ? kChunkFailedText : why, kAudioTitle);
            stopped = true;
            break;
        }
        panel.step();
        offset += kAudioChunkBytes;
        remaining -= kAudioChunkBytes;
        result.bytes_sent += kAudioChunkBytes;
    }

    // The end frame is sent however the loop ended; its 8-byte payload carries the end flag and no
    // audio, unlike data_frame's full-size payload.
    Bytes end(8, 0);
    end[3] = 1;
    send_command(ctx, build_binary_frame(kAudioData, end, 0, 0), 0, reply, kDefaultExchangeTimeout);
    panel.step();
    // The pause comes before returning, after which UploadRun's destructor drops the link.
    pause_ms(200);
    // done is false after an abort or a failed chunk; a short read ends the loop without setting
    // stopped.
    result.done = !stopped;
    return result;
}

void declare_audio_upload_components(ViewModel& vm) {
    vm.declare({"cboAudioSection", "btn_upload_audio", "pgcMain", "Tondrel_dialog_wnd", "pnlULoad", "lblULoad",
                "barUload", "btnFAbort"});
}

void bind_audio_upload(AppContext& ctx) {
    declare_audio_upload_components(ctx.vm);
    ctx.c("cboAudioSection").setLines({"EAS", "User 1", "User 2", "User 3"});
    // With no item chosen yet, the section starts as EAS.
    if (ctx.c("cboAudioSection").itemIndex() < 0) ctx.c("cboAudioSection").setItemIndex(0);
    AppContext* c = &ctx;
    // The lambda keeps a pointer to ctx, so ctx must outlive the view model's connection.
    QObject::connect(&ctx.c("btn_upload_audio"), &Component::clicked, &ctx.vm, [c] { click_upload_audio(*c); });
}

}  // namespace ondrel
