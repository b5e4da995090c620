// The " Logs " page: downloading the unit's event log into the site's log file, erasing the unit's
// log, showing the log file or the receive log file in the memo, and the log tools (word wrap,
// print, save, clear).
//
// View-model components: "tab_logs"; the memo "memo_eas_log" (Lines: the shown file, dynamic
// property "WordWrap"); the radio group "radbtn_log_filter" (Lines: the filter items, ItemIndex);
// the buttons "btn_get_log" ("DOWNLOAD"), "btnEraseLog" ("DELETE"), "btnPrintLog" ("PRINT"),
// "btnSaveLog" ("SAVE"), "btnClearLog" ("CLEAR"); the check boxes "cbWordWrapEAS" ("Word Wrap") and
// "cbShowRXLog" ("Show COM RX Log"). The busy panel of the message dialog: "pnlULoad", "lblULoad",
// "barUload" (Max, Position), "btnFAbort" (Tag: the abort flag), "cbTerm"; "mmoRXtx"; "pgcMain".
//
// Sources: log_ops.cpp (the page's handlers and binding), log_download.cpp (the download's unit
// operation and busy panel), log_download_text.cpp and log_download_coded.cpp (the two kinds of
// record), log_record_reader.* (one record, asked twice), log_resume.* (where a download resumes),
// log_file_writer.* (appending to the log file), log_ops_shared.* (what they share).
#pragma once

#include <QString>
#include <functional>

#include "core/ops/app_context.h"
#include "logs/log_file_format.h"

namespace ondrel {

// What a log download asks the unit for: the kinds of record (the coded records of old firmware are
// taken whole whatever the filter).
struct LogDownloadRequest {
    LogFilterKind filter = LogFilterKind::All;
};

struct LogDownloadResult {
    enum class Outcome {
        NotConnected,  // the connect failed (the session said why)
        Failed,        // a request or the log file failed; the message was shown
        NoNewLogs,     // nothing new (or nothing of the chosen kinds); the file is unchanged
        Aborted,       // "ABORT" was pressed: no closing marker
        Completed,
    };
    Outcome outcome = Outcome::NotConnected;
    unsigned records_written = 0;
    // Records the unit did not deliver readably, even when asked twice: each left a line in the log
    // file in its place, and a warning was shown.
    unsigned records_unreadable = 0;
    bool coded = false;  // the unit delivered coded records (old firmware)
    QString message;     // the message shown last, if any
    bool ok() const {
        return (outcome == Outcome::Completed && records_unreadable == 0) || outcome == Outcome::NoNewLogs;
    }
};

// The time-out of each log request in milliseconds; 0 (the default) is the link's own. Tests shorten it.
int& log_request_timeout_ms();

// Appends the unit's new log records of the request's kinds to the site's log file, then shows it.
LogDownloadResult download_log(AppContext& ctx, const LogDownloadRequest& request);
// The request the Logs page shows: the filter chosen in "radbtn_log_filter".
LogDownloadRequest shown_log_download_request(AppContext& ctx);
// "DOWNLOAD" (click_get_log): download_log with the page's request.
LogDownloadResult click_get_log(AppContext& ctx);
// "DELETE": after the operator's confirmation, erases the unit's log. The log file
// on disk is not touched. True when the unit confirmed.
bool btn_erase_log_click(AppContext& ctx);
// The log tools: "Word Wrap" (reloads the shown file wrapped or not), "PRINT", "SAVE" (a copy where
// the operator chooses) and "CLEAR" (after the operator's confirmation, empties the shown file).
void set_log_word_wrap(AppContext& ctx, bool wrap);
void print_shown_log(AppContext& ctx);
void save_shown_log(AppContext& ctx);
void clear_shown_log(AppContext& ctx);
// "Show COM RX Log" (cbShowRXLogClick).
void cb_show_rx_log_click(AppContext& ctx);

// The file the memo shows: the receive log file while "Show COM RX Log" is checked, else the log file.
QString shown_log_file(AppContext& ctx);
// Empties the memo and loads the file into it when it exists.
void load_log_memo(AppContext& ctx, const QString& path);

// Printing needs the window system; the front end installs the printer. It receives the title and
// the text and returns false when nothing was printed (cancelled, or the printer failed).
using LogPrinter = std::function<bool(const QString& title, const QString& text)>;
void set_log_printer(LogPrinter printer);

// Captions, items and defaults of the page's components, and their handlers.
void bind_logs_page(AppContext& ctx);

}  // namespace ondrel
