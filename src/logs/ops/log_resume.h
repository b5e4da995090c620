// Where a download resumes: after the closing marker the previous download left on the log file's
// last line, or, when the file ends without one (the last download was stopped or killed), after the
// last record it stores, found in the unit's log.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/ops/busy_panel.h"
#include "logs/log_file_format.h"
#include "logs/ops/log_record_reader.h"

namespace ondrel::logs {

// How much of the log file's end is read to find the last record stored when it ends without a
// closing marker; a record is a few hundred bytes.
constexpr qint64 kLastRecordTailBytes = 64 * 1024;

// The last bytes of the file (all of it when shorter; nothing when it cannot be read).
QByteArray file_tail(const QString& path, qint64 bytes);

inline std::string_view view(const QByteArray& b) {
    return std::string_view(b.constData(), static_cast<std::size_t>(b.size()));
}

// The closing marker the previous download left on the file's last line.
std::optional<ClosingMarker> held_marker(const QString& path);

// The index and time stamp of the last record the log file stores, found in the unit's log by walking
// back from the newest record. The records passed on the way are kept, so the download does not ask
// for them again.
struct StoredRecordSearch {
    std::optional<std::uint32_t> time_stamp;  // of the record found
    std::map<unsigned, LogRecordReply> fetched;
    bool unit_silent = false;
};

StoredRecordSearch find_stored_record(RecordReader& reader, const BusyPanel& panel, const std::string& stored_text,
                                      unsigned total);

}  // namespace ondrel::logs
