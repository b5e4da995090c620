/*
 * LogFileWriter wraps a QFile opened read-write with owner-only permissions. The caller calls open
 * first, then append for each piece, then close. open can cut a closing marker off the end of the
 * file before it moves to the end. The first failed write or flush latches ok_ to false, so every
 * later append and the final close report failure.
 */
#include "logs/ops/log_file_writer.h"

#include "logs/log_file_format.h"
#include "logs/ops/log_ops_shared.h"

namespace ondrel::logs {

bool LogFileWriter::open(bool cut_marker) {
    if (!file_.open(QIODevice::ReadWrite, kOwnerOnly)) return false;
    const qint64 size = file_.size();
    std::size_t tail_length = cut_marker ? closing_marker_tail_length(static_cast<std::uint64_t>(size)) : 0;
    if (tail_length) {
        if (!file_.seek(size - static_cast<qint64>(tail_length))) return false;
        QByteArray tail = file_.read(static_cast<qint64>(tail_length));
        auto cut = closing_marker_cut(static_cast<std::uint64_t>(size),
                                      std::string_view(tail.constData(), static_cast<std::size_t>(tail.size())));
        // cut is the new file length; when the tail holds no marker, nothing is cut and the file
        // keeps its size.
        if (cut && !file_.resize(static_cast<qint64>(*cut))) return false;
    }
    return file_.seek(file_.size());
}

bool LogFileWriter::append(std::string_view text) {
    // Nothing more is written after a failed write, so the file cannot get records after a gap.
    if (!ok_) return false;
    ok_ = file_.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
          file_.flush();
    return ok_;
}

bool LogFileWriter::close() {
    if (file_.isOpen()) {
        ok_ = file_.flush() && ok_;
        file_.close();
    }
    return ok_;
}

}  // namespace ondrel::logs
