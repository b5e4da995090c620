/*
 * Reads the end of the log file to find the previous download's closing marker. When there is
 * none, walks the unit's log backwards from the newest record to find the one the file stores
 * last, and keeps each record fetched on the way.
 */
#include "logs/ops/log_resume.h"

#include <QFile>

namespace ondrel::logs {
namespace {

// How far back the last line of the log file is looked for: a closing marker line is 31 bytes.
constexpr qint64 kResumeTailBytes = 4096;

}  // namespace

QByteArray file_tail(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const qint64 size = f.size();
    if (size > bytes) f.seek(size - bytes);
    return f.readAll();
}

std::optional<ClosingMarker> held_marker(const QString& path) {
    return resume_marker(view(file_tail(path, kResumeTailBytes)));
}

StoredRecordSearch find_stored_record(RecordReader& reader, const BusyPanel& panel, const std::string& stored_text,
                                      unsigned total) {
    StoredRecordSearch search;
    // Indices run from total − 1 down to 1, and index 0 is not asked for: with total 5 the walk
    // asks 4, 3, 2, then 1.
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

}  // namespace ondrel::logs
