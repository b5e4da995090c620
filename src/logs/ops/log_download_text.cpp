// Units that deliver finished text records: resumed where the last download ended, each record
// written through to the log file as it arrives.
#include <map>
#include <optional>
#include <string>

#include "core/ops/app_texts.h"
#include "link/frames.h"
#include "link/ops/session.h"
#include "logs/log_file_format.h"
#include "logs/ops/log_download_steps.h"
#include "logs/ops/log_file_writer.h"
#include "logs/ops/log_ops_shared.h"
#include "logs/ops/log_record_reader.h"
#include "logs/ops/log_resume.h"

namespace ondrel::logs {

void download_text_records(AppContext& ctx, LogFilterKind filter_kind, BusyPanel& panel, LogDownloadResult& result) {
    const std::optional<LogFilter> filter = log_filter(filter_kind);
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
    panel.set_max(static_cast<int>(total));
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
        panel.advance_to(static_cast<int>(index));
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
                panel.set_max(static_cast<int>(total));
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

}  // namespace ondrel::logs
