// Units with old firmware: coded records, decoded into text here and appended to the log file.
#include <optional>
#include <string>

#include "link/frames.h"
#include "link/ops/session.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"
#include "logs/ops/log_download_steps.h"
#include "logs/ops/log_file_writer.h"
#include "logs/ops/log_ops_shared.h"
#include "logs/ops/log_record_reader.h"

namespace ondrel::logs {

// The log size is asked for once and a header is written. Then each record is requested by its
// 1-based index, decoded and appended, while the panel and result track progress and outcome.
void download_coded_records(AppContext& ctx, BusyPanel& panel, LogDownloadResult& result) {
    result.coded = true;
    const bool binary = ctx.state.binary_frames;
    // Both the frame kind and the lowest value passed to send_command follow the session's
    // binary_frames flag. With binary frames they are 0 and 1; otherwise they are -1 and 0.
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
    // Indexes run from 1 to total. For example, a total of 3 asks for records 1, 2 and 3, and a
    // total of 0 writes only the header.
    const unsigned count = size->total;
    panel.set_max(static_cast<int>(count));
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
        // A coded record shorter than kShortestCodedRecord is not decoded and counts as a failure,
        // the same as one the decoder rejects.
        if (coded.size() >= kShortestCodedRecord) text = decode_log_record(coded);
        if (text) {
            // failures counts undecodable records in a row, and a decoded record resets it. For
            // example, if record 4 is bad and record 5 decodes, the count is back to 0. If record
            // 5 is also bad, the loop stops.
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
        panel.advance_to(panel.position() + 1);  // a step that stays below the end
        // An abort closes the file and returns at once, so the outcome checks below never replace
        // Aborted.
        if (panel.aborted()) {
            file.close();
            result.outcome = LogDownloadResult::Outcome::Aborted;
            tell(ctx, result, q(kCodedLogDownloadAbortedText), q(kLogDownloadAbortedTitle), Operator::Icon::Information);
            return;
        }
    }
    // A failed append sets the writer's ok_ to false, so close reports it here before any other
    // outcome. failures above 0 means the loop ended on undecodable records, either two in a row
    // or the final record.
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

}  // namespace ondrel::logs
