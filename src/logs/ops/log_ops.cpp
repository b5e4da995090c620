#include "logs/ops/log_ops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "app/ops/startup.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"

namespace ondrel {
namespace {

QString q(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
QString q(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

LogPrinter& log_printer() {
    static LogPrinter printer;
    return printer;
}

// The PC's local date and time in the system's default form.
QString local_now() { return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); }

// How far back the last line of the log file is looked for: a closing marker line is 31 bytes.
constexpr qint64 kResumeTailBytes = 4096;

// A log file holds what the site's unit saw; a new one is readable by its owner only (an existing
// file keeps the mode it has).
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The log file a download appends to, positioned at its end.
class LogFileWriter {
public:
    explicit LogFileWriter(const QString& path) : file_(path) {}

    // Opens (creating it when missing), and cuts off a closing marker left by the previous download
    // when asked to.
    bool open(bool cut_marker) {
        if (!file_.open(QIODevice::ReadWrite, kOwnerOnly)) return false;
        const qint64 size = file_.size();
        std::size_t tail_length = cut_marker ? closing_marker_tail_length(static_cast<std::uint64_t>(size)) : 0;
        if (tail_length) {
            if (!file_.seek(size - static_cast<qint64>(tail_length))) return false;
            QByteArray tail = file_.read(static_cast<qint64>(tail_length));
            auto cut = closing_marker_cut(static_cast<std::uint64_t>(size),
                                          std::string_view(tail.constData(), static_cast<std::size_t>(tail.size())));
            if (cut && !file_.resize(static_cast<qint64>(*cut))) return false;
        }
        return file_.seek(file_.size());
    }

    // Each piece reaches the file at once: a download that is killed keeps every record it stored.
    bool append(std::string_view text) {
        if (!ok_) return false;
        ok_ = file_.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
              file_.flush();
        return ok_;
    }
    bool close() {
        if (file_.isOpen()) {
            ok_ = file_.flush() && ok_;
            file_.close();
        }
        return ok_;
    }

private:
    QFile file_;
    bool ok_ = true;
};

// How much of the log file's end is read to find the last record stored when it ends without a
// closing marker; a record is a few hundred bytes.
constexpr qint64 kLastRecordTailBytes = 64 * 1024;

QByteArray file_tail(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const qint64 size = f.size();
    if (size > bytes) f.seek(size - bytes);
    return f.readAll();
}

std::string_view view(const QByteArray& b) { return std::string_view(b.constData(), static_cast<std::size_t>(b.size())); }

// The closing marker the previous download left on the file's last line.
std::optional<ClosingMarker> held_marker(const QString& path) {
    return resume_marker(view(file_tail(path, kResumeTailBytes)));
}

// The busy panel of a download and the clean-up that puts the page back, whichever way it ends.
// Constructed before the unit operation, so its clean-up runs after the operation's own.
class DownloadPanel {
public:
    explicit DownloadPanel(AppContext& ctx) : ctx_(ctx), bar_(ctx.c("barUload")), abort_(ctx.c("btnFAbort")) {}
    DownloadPanel(const DownloadPanel&) = delete;
    DownloadPanel& operator=(const DownloadPanel&) = delete;

    void show() {
        armed_ = true;
        abort_.setTag(0);
        abort_.setVisible(true);
        Component* abort = &abort_;
        abort_click_ = QObject::connect(abort, &Component::clicked, abort, [abort] { abort->setTag(1); });
        ctx_.c("cbTerm").setVisible(ctx_.c("tab_debug").visible());
        ctx_.c("lblULoad").setCaption(q(kLogDownloadBusyText));
        bar_.setMax(4);
        bar_.setPosition(1);
        ctx_.c("mmoRXtx").setLines({});
    }
    bool aborted() const { return abort_.tag() != 0; }
    void set_max(unsigned max) { bar_.setMax(static_cast<int>(max)); }
    // Moves the bar forward to the position, never past its end.
    void advance_to(unsigned position) {
        if (static_cast<int>(position) < bar_.max() && bar_.position() < static_cast<int>(position))
            bar_.setPosition(static_cast<int>(position));
    }
    void step() { advance_to(static_cast<unsigned>(bar_.position() + 1)); }

    ~DownloadPanel() {
        if (!armed_) return;
        QObject::disconnect(abort_click_);
        ctx_.c("Tondrel_dialog_wnd").setVisible(false);
        ctx_.c("pnlULoad").setVisible(false);
        abort_.setTag(0);
        abort_.setVisible(false);
        ctx_.c("cbTerm").setVisible(false);
        ctx_.c("lblULoad").setCaption(q(kUploadBusyText));
        load_log_memo(ctx_, q(ctx_.state.site_log_file));
        ctx_.c("pgcMain").setEnabled(true);
    }

private:
    AppContext& ctx_;
    Component& bar_;
    Component& abort_;
    bool armed_ = false;
    QMetaObject::Connection abort_click_;
};

void tell(AppContext& ctx, LogDownloadResult& result, const QString& text, const QString& title,
          Operator::Icon icon = Operator::Icon::Error) {
    result.message = text;
    if (ctx.op) ctx.op->message(text, title, icon);
}

// The message for the last reply code, or the operation's own text.
QString failure_text(AppContext& ctx, std::string_view own_text) {
    QString message = reply_message(ctx, ctx.state.last_reply_code);
    return message.isEmpty() ? q(own_text) : message;
}

std::string header_time() { return local_now().toLocal8Bit().toStdString(); }

bool no_reply(std::int32_t code) { return code == kReplyNoReply || code == kReplyCannotConnect; }

// Why a record could not be read: the message of the reply code, or the code itself.
std::string unreadable_reason(AppContext& ctx, std::int32_t code) {
    QString message = reply_message(ctx, code);
    if (message.isEmpty()) message = "reply code " + QString::number(code);
    return message.replace('\n', ' ').simplified().toLocal8Bit().toStdString();
}

// One record asked for, once more when the first request was not answered readably: a lost or
// damaged reply is usually a passing fault, and a record not read now would be lost for good.
struct RecordFetch {
    std::optional<LogRecordReply> record;
    std::int32_t reply_code = 0;  // of the last request
};

class RecordReader {
public:
    explicit RecordReader(AppContext& ctx) : ctx_(ctx) {}

    // A unit that left two requests in a row unanswered has stopped answering.
    static constexpr int kSilentLimit = 2;
    bool unit_silent() const { return silent_in_row_ >= kSilentLimit; }

    RecordFetch fetch(unsigned index) {
        RecordFetch f;
        for (int attempt = 0; attempt < 2 && !unit_silent(); ++attempt) {
            Bytes reply;
            send_command(ctx_, build_binary_frame(kLogRecordCommand, log_record_request(static_cast<std::uint16_t>(index)), 0, 0),
                         1, reply, log_request_timeout_ms(), 1);
            f.reply_code = ctx_.state.last_reply_code;
            silent_in_row_ = no_reply(f.reply_code) ? silent_in_row_ + 1 : 0;
            f.record = parse_log_record_reply(reply);
            if (f.record) break;
        }
        return f;
    }

private:
    AppContext& ctx_;
    int silent_in_row_ = 0;
};

// A log file that ends without a closing marker (the last download was stopped or killed): the index
// and time stamp of the last record it stores, found in the unit's log by walking back from the
// newest record. The records passed on the way are kept, so the download does not ask for them again.
struct StoredRecordSearch {
    std::optional<std::uint32_t> time_stamp;  // of the record found
    std::map<unsigned, LogRecordReply> fetched;
    bool unit_silent = false;
};

StoredRecordSearch find_stored_record(RecordReader& reader, DownloadPanel& panel,
                                      const std::string& stored_text, unsigned total) {
    StoredRecordSearch search;
    for (unsigned index = total; index-- > 1;) {
        RecordFetch f = reader.fetch(index);
        if (reader.unit_silent()) {
            search.unit_silent = true;
            break;
        }
        if (panel.aborted()) break;
        if (!f.record) continue;
        const bool found = f.record->text == stored_text;
        if (found) search.time_stamp = f.record->time_stamp;
        search.fetched.emplace(index, std::move(*f.record));
        if (found) break;
    }
    return search;
}

// Units that deliver finished text records.
void download_text_records(AppContext& ctx, DownloadPanel& panel, LogDownloadResult& result) {
    const std::optional<LogFilter> filter = log_filter(log_filter_kind(ctx.c("radbtn_log_filter").itemIndex()));
    const QString path = q(ctx.state.site_log_file);
    // The log file is what the memo shows; the marker the last download left is on its last line.
    const std::optional<ClosingMarker> previous = held_marker(path);
    std::optional<std::uint32_t> held;
    if (previous) held = previous->time_stamp;
    RecordReader reader(ctx);
    std::map<unsigned, LogRecordReply> fetched;  // records already read while looking for the stored one

    Bytes reply;
    if (!held) {
        // No marker: a download that did not finish. Resume after the last record the file holds.
        std::optional<std::string> stored = last_stored_record(view(file_tail(path, kLastRecordTailBytes)));
        if (stored) {
            send_command(ctx, build_binary_frame(kLogSizeCommand, {}, 0, 0), 1, reply, log_request_timeout_ms(), 1);
            if (std::optional<LogSizeReply> size = parse_log_size_reply(reply)) {
                StoredRecordSearch search = find_stored_record(reader, panel, *stored, size->total);
                if (search.unit_silent) {
                    result.outcome = LogDownloadResult::Outcome::Failed;
                    tell(ctx, result, failure_text(ctx, kLogRecordsFailedText), q(kLogDownloadFailedTitle));
                    return;
                }
                if (panel.aborted()) {
                    result.outcome = LogDownloadResult::Outcome::Aborted;
                    tell(ctx, result, q(kLogDownloadAbortedText), q(kLogDownloadAbortedTitle), Operator::Icon::Information);
                    return;
                }
                held = search.time_stamp;
                fetched = std::move(search.fetched);
            }
        }
    }

    send_command(ctx, build_binary_frame(kLogSizeCommand, log_size_request(held, filter), 0, 0), 1, reply,
                 log_request_timeout_ms(), 1);
    std::optional<LogSizeReply> size = parse_log_size_reply(reply);
    if (!size) {
        result.outcome = LogDownloadResult::Outcome::Failed;
        tell(ctx, result, failure_text(ctx, kLogDownloadFailedText), q(kLogDownloadFailedTitle));
        return;
    }
    unsigned total = size->total;
    unsigned index = first_log_index(*size, held.has_value() || filter.has_value());
    if (total == 0 || index >= total) {
        result.outcome = LogDownloadResult::Outcome::NoNewLogs;
        tell(ctx, result, q(no_new_logs_message(filter.has_value())), kDialogCaption, Operator::Icon::Information);
        return;
    }

    // The records the file ends with, to tell a record already stored from a new one of the same second.
    const QByteArray stored_tail = held ? file_tail(path, kLastRecordTailBytes) : QByteArray();
    LogFileWriter file(path);
    if (!file.open(true)) {
        result.outcome = LogDownloadResult::Outcome::Failed;
        tell(ctx, result, q(kLogFileOpenFailedText), q(kLogDownloadFailedTitle));
        return;
    }
    panel.set_max(total);
    const BoardInfoBlock& board = ctx.cfg().board_info;
    LogHeaderInfo info;
    info.local_time = header_time();
    info.filter = filter;
    info.record_count = total - index;  // the indexes this download asks for
    info.firmware_version = board.firmware_version;
    if (board.has_network_card() && board.card_version != 0) info.network_card_version = board.card_version;
    file.append(log_download_header(info));

    unsigned failures = 0;
    std::uint32_t last_time_stamp = 0;
    // Where the next download is to resume when this one stops early: the last record stored (or
    // passed over as already stored), else where the previous download ended.
    std::optional<ClosingMarker> last_good;
    if (previous) last_good = *previous;
    else if (held) last_good = ClosingMarker{static_cast<std::uint16_t>(index > 1 ? index - 1 : index), *held};
    bool stopped_on_write = false;
    bool stopped_early = false;
    result.outcome = LogDownloadResult::Outcome::Completed;
    while (index < total) {
        RecordFetch f;
        if (auto it = fetched.find(index); it != fetched.end()) {
            f.record = std::move(it->second);
            fetched.erase(it);
        } else {
            f = reader.fetch(index);
        }
        ++index;
        if (f.record) {
            const LogRecordReply& record = *f.record;
            failures = 0;
            last_time_stamp = record.time_stamp;
            // Records that carry the held time stamp may be the ones the file ends with (a unit may
            // answer from the record that carries it) or new ones logged in the same second: only
            // those the file already holds are passed over.
            if (held && record.time_stamp != *held) held.reset();
            if (held && holds_record(view(stored_tail), record.text)) {
                // already stored
            } else if (!filter || filter->matches(record.type)) {
                std::string entry(log_separator());
                entry += record.text;
                if (!file.append(entry)) {
                    stopped_on_write = true;
                    break;
                }
                ++result.records_written;
            }
            last_good = ClosingMarker{static_cast<std::uint16_t>(index - 1), record.time_stamp};
        } else if (reader.unit_silent()) {
            result.outcome = LogDownloadResult::Outcome::Failed;
            tell(ctx, result, failure_text(ctx, kLogRecordsFailedText), q(kLogDownloadFailedTitle));
            stopped_early = true;
            break;
        } else {
            std::string entry(log_separator());
            entry += unreadable_record_text(index - 1, unreadable_reason(ctx, f.reply_code));
            if (!file.append(entry)) {
                stopped_on_write = true;
                break;
            }
            ++result.records_unreadable;
            if (++failures >= kLogRecordFailureLimit) {
                result.outcome = LogDownloadResult::Outcome::Failed;
                tell(ctx, result, failure_text(ctx, kLogRecordsFailedText), q(kLogDownloadFailedTitle));
                stopped_early = true;
                break;
            }
        }
        panel.advance_to(index);
        if (panel.aborted()) {
            file.close();
            result.outcome = LogDownloadResult::Outcome::Aborted;
            tell(ctx, result, q(kLogDownloadAbortedText), q(kLogDownloadAbortedTitle), Operator::Icon::Information);
            return;
        }
        if (filter) {
            send_command(ctx,
                         build_binary_frame(kLogSizeCommand,
                                            log_size_request(std::nullopt, filter, static_cast<std::uint16_t>(index)), 0, 0),
                         1, reply, log_request_timeout_ms(), 1);
            FilteredStep step = filtered_download_step(reply, total, index);
            if (step.end) break;
            if (step.total != total) {
                total = step.total;
                panel.set_max(total);
            }
            index = step.next_index;
        }
    }
    // A marker over records that never reached the file would make the next download pass them by.
    if (stopped_early) {
        if (!stopped_on_write && last_good && is_valid_log_time_stamp(last_good->time_stamp))
            file.append(log_closing_marker(*last_good));
    } else if (!stopped_on_write && should_write_closing_marker(index, total, last_time_stamp)) {
        file.append(log_closing_marker({static_cast<std::uint16_t>(index - 1), last_time_stamp}));
    }
    if (!file.close() || stopped_on_write) {
        result.outcome = LogDownloadResult::Outcome::Failed;
        tell(ctx, result, q(kLogFileOpenFailedText), q(kLogDownloadFailedTitle));
    } else if (result.records_unreadable > 0 && result.outcome == LogDownloadResult::Outcome::Completed) {
        tell(ctx, result, q(unreadable_records_message(result.records_unreadable)), q(kUnreadableRecordsTitle),
             Operator::Icon::Warning);
    }
}

// Units with old firmware: coded records, decoded into text here.
void download_coded_records(AppContext& ctx, DownloadPanel& panel, LogDownloadResult& result) {
    result.coded = true;
    const bool binary = ctx.state.binary_frames;
    const int kind = binary ? 0 : -1;
    const std::int32_t lowest = binary ? 1 : 0;
    Bytes reply;
    send_command(ctx, build_binary_frame(kLogSizeCommand, {}, 0, kind), 1, reply, 0, lowest);
    std::optional<LogSizeReply> size = parse_log_size_reply(reply);
    if (!size) {
        result.outcome = LogDownloadResult::Outcome::Failed;
        tell(ctx, result, failure_text(ctx, kCodedLogDownloadFailedText), q(kLogDownloadFailedTitle));
        return;
    }
    const unsigned count = size->total;
    panel.set_max(count);
    LogFileWriter file(q(ctx.state.site_log_file));
    // Appending only: this download neither reads nor writes a closing marker.
    if (!file.open(false) || !file.append(coded_log_download_header(header_time(), count))) {
        result.outcome = LogDownloadResult::Outcome::Failed;
        tell(ctx, result, q(kLogFileOpenFailedText), q(kLogDownloadFailedTitle));
        return;
    }
    unsigned failures = 0;
    result.outcome = LogDownloadResult::Outcome::Completed;
    for (unsigned index = 1; index <= count; ++index) {
        send_command(ctx, build_binary_frame(kLogQueryCommand, log_record_request(static_cast<std::uint16_t>(index)), 0, kind),
                     1, reply, 0, lowest);
        std::string coded = coded_record_from_reply(reply);
        std::optional<std::string> text;
        if (coded.size() >= kShortestCodedRecord) text = decode_log_record(coded);
        if (text) {
            failures = 0;
            if (!file.append(*text)) break;
            ++result.records_written;
        } else if (++failures >= 2) {
            break;
        } else {
            // Passed over, but not in silence.
            std::string reason = coded.empty() ? unreadable_reason(ctx, ctx.state.last_reply_code)
                                               : "the record could not be decoded: " + coded;
            std::string entry(log_separator());
            entry += unreadable_record_text(index, reason);
            if (!file.append(entry)) break;
            ++result.records_unreadable;
        }
        panel.step();
        if (panel.aborted()) {
            file.close();
            result.outcome = LogDownloadResult::Outcome::Aborted;
            tell(ctx, result, q(kCodedLogDownloadAbortedText), q(kLogDownloadAbortedTitle), Operator::Icon::Information);
            return;
        }
    }
    if (!file.close()) {
        result.outcome = LogDownloadResult::Outcome::Failed;
        tell(ctx, result, q(kLogFileOpenFailedText), q(kLogDownloadFailedTitle));
    } else if (failures > 0) {
        result.outcome = LogDownloadResult::Outcome::Failed;
        tell(ctx, result, failure_text(ctx, kCodedLogDownloadFailedText), q(kLogDownloadFailedTitle));
    } else if (result.records_unreadable > 0) {
        tell(ctx, result, q(unreadable_records_message(result.records_unreadable)), q(kUnreadableRecordsTitle),
             Operator::Icon::Warning);
    }
}

bool receive_log_shown(AppContext& ctx) { return ctx.c("cbShowRXLog").checked(); }

void print_log(AppContext& ctx) {
    const QString title = (receive_log_shown(ctx) ? q(kPrintReceiveLogTitle) : q(kPrintLogTitle)) + local_now();
    if (log_printer()) log_printer()(title, ctx.c("memo_eas_log").lines().join('\n'));
}

void save_log(AppContext& ctx) {
    if (!ctx.op) return;
    const bool rx = receive_log_shown(ctx);
    Component& button = ctx.c("btnSaveLog");
    // The dialog opens where the operator saved last, or in the logs folder.
    QString folder = button.property("InitialDir").toString();
    if (folder.isEmpty()) folder = q(ctx.folders.logs_folder);
    QString target =
        ctx.op->choose_save_file(rx ? q(kSaveReceiveLogTitle) : q(kSaveLogTitle), q(kSaveLogFilter), folder);
    if (!target.isEmpty()) {
        button.setProperty("InitialDir", QFileInfo(target).absolutePath());
        const QString source = shown_log_file(ctx);
        bool saved;
        if (QFileInfo(source).isFile()) {
            if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
                saved = true;
            } else {
                QFile::remove(target);
                saved = QFile::copy(source, target);
            }
        } else {
            QFile out(target);
            QByteArray text = ctx.c("memo_eas_log").lines().join("\r\n").toLocal8Bit();
            saved = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text) == text.size();
        }
        if (!saved)
            ctx.op->message("The log could not be saved to\n" + target, "Save Error", Operator::Icon::Error);
    }
    QDir::setCurrent(q(ctx.folders.app_folder));
}

void clear_log(AppContext& ctx) {
    if (!ctx.op || !ctx.op->ask_ok_cancel(q(kClearLogQuestion), q(kClearLogTitle))) return;
    ctx.c("memo_eas_log").setLines({});
    QFile f(shown_log_file(ctx));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly))
        ctx.op->message("The log file could not be cleared:\n" + f.fileName(), "Save Error", Operator::Icon::Error);
}

}  // namespace

int& log_request_timeout_ms() {
    static int timeout_ms = 0;
    return timeout_ms;
}

QString shown_log_file(AppContext& ctx) {
    return q(receive_log_shown(ctx) ? ctx.state.site_com_log_file : ctx.state.site_log_file);
}

void load_log_memo(AppContext& ctx, const QString& path) {
    Component& memo = ctx.c("memo_eas_log");
    memo.setLines({});
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    QString text = QString::fromLocal8Bit(f.readAll());
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    memo.setLines(lines);
}

LogDownloadResult click_get_log(AppContext& ctx) {
    LogDownloadResult result;
    DownloadPanel panel(ctx);
    UnitOperation op(ctx, q(kLogDownloadBusyText), false);
    if (!op.ready()) return result;
    panel.show();
    const auto& pages = ViewModel::main_pages();
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].first == "tab_logs") ctx.c("pgcMain").setItemIndex(i);
    query_versions(ctx, false);
    if (has_coded_log_records(ctx.cfg().board_info.firmware_version))
        download_coded_records(ctx, panel, result);
    else
        download_text_records(ctx, panel, result);
    return result;
}

bool btn_erase_log_click(AppContext& ctx) {
    if (!ctx.op || !ctx.op->ask_ok_cancel(q(kEraseLogQuestion), q(kEraseLogTitle))) return false;
    UnitOperation op(ctx, q(kUploadBusyText), true);
    if (!op.ready()) return false;
    Bytes reply;
    send_command(ctx, build_binary_frame(kLogEraseCommand, {}, static_cast<std::uint32_t>(op.session()), 0), 0, reply,
                 0, 1);
    if (!reply.empty()) return true;
    ctx.op->message(failure_text(ctx, kEraseLogFailedText), q(kEraseLogFailedTitle), Operator::Icon::Error);
    return false;
}

void set_log_word_wrap(AppContext& ctx, bool wrap) {
    Component& memo = ctx.c("memo_eas_log");
    memo.setProperty("WordWrap", wrap);
    emit memo.changed();
    QString path = shown_log_file(ctx);
    if (QFileInfo(path).isFile()) load_log_memo(ctx, path);
}

void print_shown_log(AppContext& ctx) { print_log(ctx); }
void save_shown_log(AppContext& ctx) { save_log(ctx); }
void clear_shown_log(AppContext& ctx) { clear_log(ctx); }

void cb_show_rx_log_click(AppContext& ctx) {
    const bool rx = receive_log_shown(ctx);
    ctx.c("btn_get_log").setVisible(!rx);
    ctx.c("btnEraseLog").setVisible(!rx);
    load_log_memo(ctx, shown_log_file(ctx));
}

void set_log_printer(LogPrinter printer) { log_printer() = std::move(printer); }

void bind_logs_page(AppContext& ctx) {
    Component& filter = ctx.c("radbtn_log_filter");
    filter.setCaption(q(kLogFilterCaption));
    QStringList items;
    for (std::string_view item : kLogFilterItems) items << q(item);
    filter.setLines(items);
    if (filter.itemIndex() < 0) filter.setItemIndex(0);
    ctx.c("memo_eas_log").setProperty("Hint", "Encoder/Decoder Log");
    const std::pair<const char*, const char*> captions[] = {
        {"btn_get_log", "DOWNLOAD"}, {"btnEraseLog", "DELETE"},       {"btnPrintLog", "PRINT"},
        {"btnSaveLog", "SAVE"},      {"btnClearLog", "CLEAR"},        {"cbWordWrapEAS", "Word Wrap"},
        {"cbShowRXLog", "Show COM RX Log"}};
    for (const auto& [name, caption] : captions) ctx.c(name).setCaption(caption);

    AppContext* c = &ctx;
    QObject::connect(&ctx.c("btn_get_log"), &Component::clicked, &ctx.vm, [c] { click_get_log(*c); });
    QObject::connect(&ctx.c("btnEraseLog"), &Component::clicked, &ctx.vm, [c] { btn_erase_log_click(*c); });
    QObject::connect(&ctx.c("cbWordWrapEAS"), &Component::clicked, &ctx.vm,
                     [c] { set_log_word_wrap(*c, c->c("cbWordWrapEAS").checked()); });
    QObject::connect(&ctx.c("btnPrintLog"), &Component::clicked, &ctx.vm, [c] { print_shown_log(*c); });
    QObject::connect(&ctx.c("btnSaveLog"), &Component::clicked, &ctx.vm, [c] { save_shown_log(*c); });
    QObject::connect(&ctx.c("btnClearLog"), &Component::clicked, &ctx.vm, [c] { clear_shown_log(*c); });
    QObject::connect(&ctx.c("cbShowRXLog"), &Component::clicked, &ctx.vm, [c] { cb_show_rx_log_click(*c); });
}

}  // namespace ondrel
