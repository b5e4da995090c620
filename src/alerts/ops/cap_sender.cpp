/*
 * Sends an EAS alert built from CAP data to the unit over Ethernet, and drives the CAP debug panel
 * that prepares it. send_cap_alert checks the link and header, measures the audio files, then,
 * inside one CapRun, logs on and repeats the record command until the unit accepts it or two
 * minutes pass, logs off, streams the English audio (optionally looped) and the Spanish audio to
 * the audio port, and finally reopens the command port to send the start command. The panel
 * handlers fill the header, texts, must-carry box and audio fields, by hand or from a loaded CAP
 * message. Converted audio is copied beside the program under fixed names, which
 * click_send_cap_msg reads back when the audio fields name a file.
 */
#include "alerts/ops/cap_sender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "alerts/ops/cap_message.h"
#include "core/ops/busy_panel.h"
#include "core/ops/event_pump.h"
#include "core/ticks.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"
#include "pages/ops/audio_upload.h"

namespace ondrel {
namespace {

constexpr CommandCode kCapRecord = 0x10010, kCapPrepareSpanish = 0xC000B, kCapStart = 0x10012;
constexpr int kNoReply = -101;
// How long the record command may keep answering 0 before the unit is taken to have the alert;
// tried about once a second, this is roughly 120 tries.
constexpr int kNotYetLimitMs = 120000;
constexpr int kLoopPauseMs = 125;
// Used for both the command port and the audio port.
constexpr int kOpenTimeoutMs = 30000;
constexpr int kStreamSendBufferBytes = 64 * 1024;

const QString kTitle = "CAP Alert";
const QString kEthernetOnly =
    "CAP Alerts can only be uploaded from the Ethernet Port\nSelect Ethernet Communications and then try again";
const QString kBadHeader =
    "Invalid EAS Header Text, enter valid header text and try again\nEnter Valid EAS Header Text and then try again";
const QString kRejected = "CAP Message was Rejected";
const QString kRecordFailed = "An error occurred while uploading the CAP-EAS message";
const QString kAborted = "CAP Alert has been aborted by an operator";
const QString kEanStopped = "The EAN Alert has been stopped by an operator";
const QString kAudioAborted = "Upload audio file has been aborted by an operator";
const QString kStartFailed = "An error occurred while starting the CAP message";
const QString kSpanishFailed = "An error occurred while starting nic audio recording";
const QString kReadFailed = "Error reading audio file";
const QString kConvertingText = "... Wait a Moment ...\nConverting Audio File";
const QString kStreamStalled =
    "The Varnix stopped accepting the CAP audio stream\nCheck the Varnix and its audio port, then try again";

// Bytes of a raw audio file worth streaming: 0 for no path or for a file smaller than
// kCapMinAudioBytes. A larger file is capped at kCapMaxAudioBytes, so anything past that cap is
// never sent.
std::uint32_t usable_length(const QString& path) {
    if (path.isEmpty()) return 0;
    const qint64 size = QFileInfo(path).size();
    if (size < kCapMinAudioBytes) return 0;
    return static_cast<std::uint32_t>(std::min<qint64>(size, kCapMaxAudioBytes));
}

// Measured with the tick source, so that tests can move time on.
void pause_ms(int ms) {
    // EventPump::wait_until keeps events flowing while it waits, and ms also bounds the wait.
    const std::uint32_t since = tick_ms();
    EventPump::wait_until([&] { return elapsed_ms(since) >= static_cast<std::uint32_t>(ms); }, ms);
}

QString executable_file(const char* name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// One run from a fresh connection to the clean-up, which runs on every way out: the link is dropped
// first, then the busy panel is put back. The unit's address and password are taken once, at the start.
class CapRun {
public:
    // The link settings are copied once here, and the busy panel is shown with its bar at 0 for
    // the whole run.
    explicit CapRun(AppContext& ctx)
        : ctx_(ctx), link_(unit_link_settings(ctx)), panel_(ctx, "... Wait a Moment ...\nUploading CAP Alert") {
        panel_.bar().setPosition(0);
    }
    CapRun(const CapRun&) = delete;
    CapRun& operator=(const CapRun&) = delete;
    // The session is ended before the disconnect because end_session logs off only while the link
    // is still up.
    ~CapRun() {
        end_session();
        click_disconnect(ctx_);
    }

    BusyPanel& panel() { return panel_; }
    const LinkSettings& link() const { return link_; }
    bool aborted() const { return panel_.aborted(); }
    // log_on's result is kept even when it is below kFirstSessionNumber, so end_session then skips
    // the log-off for a failed log-on.
    bool begin_session() {
        session_ = log_on(ctx_, QString::fromStdString(link_.password));
        return session_ >= kFirstSessionNumber;
    }
    // Resetting to 0 makes a second call, such as the destructor's after an explicit end, do
    // nothing.
    void end_session() {
        if (session_ >= kFirstSessionNumber && ctx_.state.link.linked()) log_off(ctx_, session_);
        session_ = 0;
    }
    // Each frame carries the current session number, so ask is meaningful only between
    // begin_session and end_session.
    std::int32_t ask(CommandCode code, const Bytes& payload, Bytes& reply) {
        return send_command_code(ctx_, build_binary_frame(code, payload, static_cast<std::uint32_t>(session_), 0),
                                 reply, 0, kNoReply, 1);
    }
    bool open_command_port() {
        return tcp_open(ctx_, QString::fromStdString(link_.tcp_host), link_.tcp_port, kOpenTimeoutMs);
    }
    // Shows the operator's text for the reply code, or the fallback when the code has none.
    void fail(std::int32_t code, const QString& fallback) {
        const QString why = reply_message(ctx_, code);
        ctx_.op->message(why.isEmpty() ? fallback : why, kTitle, Operator::Icon::Error);
    }

private:
    AppContext& ctx_;
    const LinkSettings link_;
    BusyPanel panel_;
    std::int32_t session_ = 0;
};

}  // namespace

// 30 s by default; it is returned by reference so the limit can be changed.
int& cap_stream_stall_ms() {
    static int ms = 30000;
    return ms;
}

namespace {

// Only an English loop is an EAN stream, so it gets its own stop message.
void say_stream_stopped(AppContext& ctx, bool loop) {
    ctx.op->message(loop ? kEanStopped : kAudioAborted, kTitle, Operator::Icon::Warning);
}

// Waits until the socket has sent what it holds, or the link dropped. False, with the reason said, when
// the operator aborted or the unit took nothing for cap_stream_stall_ms().
bool stream_drained(AppContext& ctx, CapRun& run, QTcpSocket& sock, bool loop) {
    // The wait ends when the buffer is empty, the link drops or the operator aborts; it returns
    // false only when the stall limit runs out.
    const bool drained = EventPump::wait_until(
        [&] { return sock.bytesToWrite() == 0 || sock.state() != QAbstractSocket::ConnectedState || run.aborted(); },
        cap_stream_stall_ms());
    // Abort is checked first, so an abort is reported as one even when the buffer also emptied.
    if (run.aborted()) {
        say_stream_stopped(ctx, loop);
        return false;
    }
    // A dropped link still counts as drained here, so the callers check the socket state
    // afterwards.
    if (!drained) ctx.op->message(kStreamStalled, kTitle, Operator::Icon::Error);
    return drained;
}

// Streams one file to the audio port in 4,096-byte blocks, each written once the socket can take it.
// A unit that stops taking the stream ends it as a failure after cap_stream_stall_ms() without room.
bool stream_audio(AppContext& ctx, CapRun& run, bool loop, const QString& path, std::uint32_t length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.op->message(kReadFailed, kTitle, Operator::Icon::Error);
        return false;
    }
    QTcpSocket& sock = links(ctx).com_tcp;
    BusyPanel& panel = run.panel();
    const QString ip = QString::fromStdString(run.link().tcp_host);
    const int port = static_cast<int>(ctx.cfg().network_card.main_settings.audio_port);
    // Closing the command connection leaves the socket unconnected, so the loop's first pass opens
    // the audio port.
    tcp_close(ctx, 10);
    std::uint32_t remaining = length;
    QByteArray block;
    while (remaining > 0) {
        // A link that drops mid-stream is reopened here, and the stream goes on with the block
        // that was not sent.
        if (sock.state() != QAbstractSocket::ConnectedState) {
            ctx.state.cancel_requested = false;
            if (!tcp_open(ctx, ip, port, kOpenTimeoutMs)) {
                run.fail(kReplyCannotConnect, kRecordFailed);
                return false;
            }
            // A modest send buffer keeps the progress bar and the stall check on what the unit has taken
            // rather than on what the PC's network stack holds.
            sock.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kStreamSendBufferBytes);
            terminal_line(ctx, "Open Audio Port");
        }
        if (run.aborted()) {
            say_stream_stopped(ctx, loop);
            return false;
        }
        const qint64 want = std::min<qint64>(remaining, kCapStreamBlock);
        block = file.read(want);
        // A file shorter than the measured length ends the stream as a read error rather than
        // sending a short block.
        if (block.size() != want) {
            ctx.op->message(kReadFailed, kTitle, Operator::Icon::Error);
            return false;
        }
        // The block goes out whole, once the socket's buffer has room for it; the operator can still abort.
        if (!stream_drained(ctx, run, sock, loop)) return false;
        if (sock.state() != QAbstractSocket::ConnectedState) {
            file.seek(file.pos() - block.size());  // the link dropped: the block goes again once it is back
            continue;
        }
        if (sock.write(block) != block.size()) {
            run.fail(kReplyCannotConnect, kRecordFailed);
            return false;
        }
        panel.step();
        remaining -= static_cast<std::uint32_t>(want);
        // In a loop, each block is followed by a 125 ms pause. Once less than a whole block
        // remains, the file restarts at byte 0, so the partial tail is never sent. Example with
        // 4,096-byte blocks and length 10,000: after two blocks, 1,808 remain, so the stream
        // rewinds. A looped stream therefore ends only through abort or a failure, and always
        // returns false.
        if (loop) {
            pause_ms(kLoopPauseMs);
            if (remaining < kCapStreamBlock) {
                file.seek(0);
                remaining = length;
                // Puts the progress bar back to the start of the file.
                panel.bar().setPosition(1);
            }
        }
    }
    // After the last block, bytes still unsent once the wait ends mean the link dropped.
    if (!stream_drained(ctx, run, sock, loop)) return false;
    if (sock.bytesToWrite() > 0) {  // the link dropped before the end of the stream went out
        run.fail(kReplyCannotConnect, kRecordFailed);
        return false;
    }
    return true;
}

}  // namespace

// A looped English stream never finishes, so no Spanish length is measured for it and no Spanish
// stream follows.
CapAudioLengths cap_audio_lengths(const CapSendPlan& plan) {
    CapAudioLengths l;
    l.english = usable_length(plan.english_raw);
    if (!plan.alert.loop_english) l.spanish = usable_length(plan.spanish_raw);
    return l;
}

// The plan is taken by value because its alert gets the audio lengths and the alert time before
// the record is built.
bool send_cap_alert(AppContext& ctx, CapSendPlan plan) {
    if (!ctx.state.link.is_tcp()) {
        ctx.op->message(kEthernetOnly, kTitle, Operator::Icon::Error);
        return false;
    }
    if (plan.alert.header.size() < kCapMinHeaderLength) {
        ctx.op->message(kBadHeader, kTitle, Operator::Icon::Error);
        return false;
    }
    const CapAudioLengths lengths = cap_audio_lengths(plan);
    plan.alert.english_audio_bytes = lengths.english;
    plan.alert.spanish_audio_bytes = lengths.spanish;
    // The alert time is taken once: the same value goes into the record and into the start
    // payload.
    plan.alert.alert_time = cap_alert_time(QDateTime::currentSecsSinceEpoch());

    // The run starts only after the checks, so a refused alert opens no panel and no connection.
    CapRun run(ctx);
    connect_unit(ctx, run.link());
    if (!ctx.state.link.linked() || !run.begin_session()) return false;

    Bytes reply;
    const Bytes record = cap_alert_record(plan.alert);
    const std::uint32_t first = tick_ms();
    for (;;) {
        if (run.aborted()) {
            ctx.op->message(kAborted, kTitle, Operator::Icon::Warning);
            return false;
        }
        // Reply 1 means accepted, 255 means rejected and 0 means not yet, which is retried each
        // second; any other code fails the alert. After 120 s of zeros the loop goes on as if the
        // alert were accepted.
        const std::int32_t code = run.ask(kCapRecord, record, reply);
        if (code == 1) break;
        if (code == 255) {
            ctx.op->message(kRejected, kTitle, Operator::Icon::Error);
            return false;
        }
        if (code != 0) {
            run.fail(code, kRecordFailed);
            return false;
        }
        if (elapsed_ms(first) >= static_cast<std::uint32_t>(kNotYetLimitMs)) break;  // the unit is taken to have it
        pause_ms(1000);
    }
    // The command session ends before the audio streams; the terminal window is cleared.
    run.end_session();
    ctx.c("mmoRXtx").setLines({});

    struct Stream {
        bool spanish;
        QString path;
        std::uint32_t length;
    };
    const bool loop = plan.alert.loop_english;
    // English goes first, then Spanish; a stream of length 0 is skipped.
    for (const Stream& s : {Stream{false, plan.english_raw, lengths.english},
                            Stream{true, plan.spanish_raw, lengths.spanish}}) {
        if (s.length == 0) continue;
        // One bar step per whole block, plus 2; for example, 20,480 bytes in 4,096-byte blocks
        // give 5 + 2 = 7.
        run.panel().set_bar(static_cast<int>(s.length / kCapStreamBlock + 2), 2);
        run.panel().set_message(s.spanish ? "... Wait a Moment ...\nUploading Spanish Audio"
                                : loop    ? "... Wait a Moment ...\nStreaming EAN Audio"
                                          : "... Wait a Moment ...\nUploading English Audio");
        // Spanish audio needs the command port again, a fresh session and the preparation command
        // before its stream.
        if (s.spanish) {
            tcp_close(ctx, 10);
            ctx.state.cancel_requested = false;
            if (!run.open_command_port()) return false;
            terminal_line(ctx, "Open Port and send Start Audio Recording command");
            if (!run.begin_session()) return false;
            const std::int32_t code = run.ask(kCapPrepareSpanish, Bytes{0, 0, 0, 2}, reply);
            run.end_session();
            // A refused preparation skips only the Spanish stream; the start command is still
            // sent.
            if (code <= 0) {
                const QString why = reply_message(ctx, code);
                terminal_line(ctx, why.isEmpty() ? kSpanishFailed : why);
                run.fail(code, kSpanishFailed);
                continue;  // this stream is not sent
            }
        }
        const bool streamed = stream_audio(ctx, run, loop && !s.spanish, s.path, s.length);
        // The audio port is closed after each stream, whether it succeeded or not.
        tcp_close(ctx, 10);
        if (!streamed) return false;
    }

    // After any audio the port is closed, so the command port is reopened for the start command.
    if (!tcp_is_open(ctx)) {
        ctx.state.cancel_requested = false;
        if (!run.open_command_port()) {
            run.fail(kReplyCannotConnect, kStartFailed);
            return false;
        }
        terminal_line(ctx, "Open Command Port");
    }
    // A failed log-on is reported as a rejected password.
    const std::int32_t code = run.begin_session() ? run.ask(kCapStart, cap_start_payload(plan.alert.alert_time), reply)
                                                  : reply::kPasswordRejected;
    if (code <= 0) {
        run.fail(code, kStartFailed);
        return false;
    }
    return true;
}

// Opening the panel clears both audio fields; closing only hides it.
void click_open_cap_debug(AppContext& ctx, bool show) {
    if (show) {
        ctx.c("edit_cap_audio").setText({});
        ctx.c("edit_cap_spanish_audio").setText({});
    }
    ctx.c("panel_cap_debug").setVisible(show);
}

namespace {

// A memo keeps its text as lines: that is what its window shows and what the operator types into.
QString memo_text(AppContext& ctx, const char* memo) { return ctx.c(memo).lines().join('\n'); }
// A memo's lines come from splitting on "\n", the same joiner memo_text uses.
void set_memo_text(AppContext& ctx, const char* memo, const QString& text) {
    ctx.c(memo).setLines(text.split('\n'));
}

// The converted audio goes beside the program, where "Send CAP Alert" takes it from; the field names it.
bool install_cap_audio(AppContext& ctx, bool spanish, const std::optional<ConvertedAudio>& converted,
                       const QString& shown_name) {
    // The old file is removed first because QFile::copy does not overwrite an existing file. On
    // any failure the field is emptied, so click_send_cap_msg sends no audio for that language.
    Component& field = ctx.c(spanish ? "edit_cap_spanish_audio" : "edit_cap_audio");
    const QString target = executable_file(spanish ? "cap_span_audio.raw" : "cap_eng_audio.raw");
    if (!converted || (QFile::exists(target) && !QFile::remove(target)) || !QFile::copy(converted->raw_path, target)) {
        field.setText({});
        return false;
    }
    field.setText(shown_name);
    return true;
}

}  // namespace

std::optional<ConvertedAudio> convert_cap_audio(AppContext& ctx, const QString& file, bool from_message) {
    // The operator sees what the wait is for while the converter runs; the converter cannot be stopped,
    // so the panel has no "ABORT".
    std::optional<BusyPanel> panel;
    // emplace replaces any panel already shown; reset takes it down.
    auto show = [&](bool on) {
        if (on) {
            BusyPanel::Options options;
            options.abort = false;
            panel.emplace(ctx, kConvertingText, options);
        } else {
            panel.reset();
        }
    };
    std::optional<ConvertedAudio> converted;
    // A message's own audio skips the WAV checks and goes straight to the converter.
    if (from_message) {
        show(true);
        converted = convert_audio(ctx, file);
    } else {
        // The WAV checks and their questions come first, the busy panel only for the conversion.
        converted = select_audio_file(ctx, AudioSection::Eas, file, [&](bool running) { show(running); });
    }
    // The panel is taken down on every way out, including when the selection stopped before
    // conversion.
    show(false);
    return converted;
}

void click_select_cap_audio(AppContext& ctx, bool spanish, const QString& wav_path) {
    QString chosen = wav_path;
    if (chosen.isEmpty()) chosen = ctx.op->choose_open_file("Alert Audio File", "WAV Audio Files (*.wav)", {});
    // Sets the audio section to index 0 before converting, since the two-minute limit belongs to
    // that section.
    ctx.c("cboAudioSection").setItemIndex(0);  // the two-minute limit applies
    const auto converted = chosen.isEmpty() ? std::nullopt : convert_cap_audio(ctx, chosen, false);
    // A cancelled file choice leaves chosen empty, so the field is cleared.
    install_cap_audio(ctx, spanish, converted, QFileInfo(chosen).fileName());
}

bool click_load_cap_message(AppContext& ctx, const QString& path) {
    const QString chosen =
        path.isEmpty() ? ctx.op->choose_open_file("Load CAP Message", "CAP Messages (*.xml)", {}) : path;
    if (chosen.isEmpty()) return false;
    const CapReadResult read = read_cap_message(chosen);
    if (!read.message) {
        ctx.op->message("Cannot load the CAP message " + QFileInfo(chosen).fileName() + ":\n" + read.error, kTitle,
                        Operator::Icon::Error);
        return false;
    }
    const CapMessage& m = *read.message;
    // A message that is not live is used only when the operator answers yes.
    if (!m.live() && !ctx.op->ask_yes_no(m.not_live_question(), kTitle)) return false;
    // The station part of the header comes from the call-sign field as it stands now.
    ctx.c("edit_cap_header").setText(m.eas_header(ctx.c("edit_cap_call_sign").text()));
    set_memo_text(ctx, "memo_cap_text", m.english_text);
    set_memo_text(ctx, "memo_cap_spanish_text", m.spanish_text);
    ctx.c("cb_cap_must_carry").setChecked(m.must_carry);
    // The message's own audio (MP3 as IPAWS sends it) is converted without the WAV checks; audio
    // chosen for an earlier alert does not stay with this one.
    QTemporaryDir work;
    const CapAudio* audio[2] = {&m.audio, &m.spanish_audio};
    for (int i = 0; i < 2; ++i) {
        // A language without embedded audio yields no file, so its field is cleared rather than
        // keeping earlier audio.
        const QString file = audio[i]->as_file(work.path(), QString("cap_audio_%1").arg(i));
        const auto converted = file.isEmpty() ? std::nullopt : convert_cap_audio(ctx, file, true);
        install_cap_audio(ctx, i == 1, converted, "(from " + QFileInfo(chosen).fileName() + ")");
    }
    return true;
}

void click_make_cap_eas_header(AppContext& ctx) {
    ctx.c("edit_cap_header").setText(QString::fromStdString(cap_test_header(QDateTime::currentSecsSinceEpoch())));
}

void click_default_cap_text(AppContext& ctx, bool spanish) {
    set_memo_text(ctx, spanish ? "memo_cap_spanish_text" : "memo_cap_text",
                  QString::fromStdString(spanish ? cap_default_spanish_text() : cap_default_english_text()));
}

bool click_send_cap_msg(AppContext& ctx) {
    CapSendPlan plan;
    // The header and texts are sent as Latin-1 bytes.
    plan.alert.header = ctx.c("edit_cap_header").text().toLatin1().toStdString();
    plan.alert.call_sign = ctx.c("edit_cap_call_sign").text().toLatin1().toStdString();
    plan.alert.english_text = crlf_lines(memo_text(ctx, "memo_cap_text").toLatin1().toStdString());
    plan.alert.spanish_text = crlf_lines(memo_text(ctx, "memo_cap_spanish_text").toLatin1().toStdString());
    plan.alert.must_carry = ctx.c("cb_cap_must_carry").checked();
    plan.alert.loop_english = ctx.c("cb_loop_ean_audio").checked();
    // A field text of three characters or fewer means no audio. A named file that no longer exists
    // is dropped on the next lines.
    if (ctx.c("edit_cap_audio").text().size() > 3) plan.english_raw = executable_file("cap_eng_audio.raw");
    if (ctx.c("edit_cap_spanish_audio").text().size() > 3) plan.spanish_raw = executable_file("cap_span_audio.raw");
    if (!QFile::exists(plan.english_raw)) plan.english_raw.clear();
    if (!QFile::exists(plan.spanish_raw)) plan.spanish_raw.clear();
    return send_cap_alert(ctx, plan);
}

void declare_cap_components(ViewModel& vm) {
    vm.declare({"panel_cap_debug", "edit_cap_header", "edit_cap_call_sign", "memo_cap_text", "memo_cap_spanish_text",
                "edit_cap_audio", "edit_cap_spanish_audio", "cb_cap_must_carry", "cb_loop_ean_audio",
                "btn_send_cap_msg", "btn_load_cap_message", "btn_open_cap_debug", "btn_close_cap_debug",
                "cboAudioSection", "pgcMain", "mmoRXtx", "Tondrel_dialog_wnd", "pnlULoad", "lblULoad", "barUload",
                "btnFAbort"});
}

// Fills the default header and call sign, then connects each component's signal to its handler.
void bind_cap_panel(AppContext& ctx) {
    declare_cap_components(ctx.vm);
    ctx.c("edit_cap_header").setText("ZCZC-EAS-RMT-018000-018097+0015-....");
    ctx.c("edit_cap_call_sign").setText("CAP_TEST");
    AppContext* c = &ctx;
    // Each handler captures the context by pointer, so the context must outlive the components'
    // connections.
    auto on = [&](const char* name, auto signal, auto handler) {
        QObject::connect(&ctx.c(name), signal, &ctx.vm, [c, handler] { handler(*c); });
    };
    on("btn_open_cap_debug", &Component::clicked, [](AppContext& x) { click_open_cap_debug(x, true); });
    on("btn_close_cap_debug", &Component::clicked, [](AppContext& x) { click_open_cap_debug(x, false); });
    on("edit_cap_audio", &Component::doubleClicked, [](AppContext& x) { click_select_cap_audio(x, false); });
    on("edit_cap_spanish_audio", &Component::doubleClicked, [](AppContext& x) { click_select_cap_audio(x, true); });
    on("edit_cap_header", &Component::doubleClicked, [](AppContext& x) { click_make_cap_eas_header(x); });
    on("memo_cap_text", &Component::doubleClicked, [](AppContext& x) { click_default_cap_text(x, false); });
    on("memo_cap_spanish_text", &Component::doubleClicked, [](AppContext& x) { click_default_cap_text(x, true); });
    on("btn_send_cap_msg", &Component::clicked, [](AppContext& x) { click_send_cap_msg(x); });
    on("btn_load_cap_message", &Component::clicked, [](AppContext& x) { click_load_cap_message(x); });
}

}  // namespace ondrel
