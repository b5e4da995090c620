/*
 * Reads an S-record file in 64 KiB chunks through firmware::SRecordLineReader, which splits lines
 * and applies the size limits; every failure, an allocation failure included, ends as nullopt with
 * the reason left in why.
 */
#include "firmware/ops/srecord_file.h"

#include <QFile>
#include <array>
#include <new>

#include "firmware/srecord.h"

namespace ondrel {

std::optional<std::vector<std::string>> read_srecord_file(const QString& path, std::string& why) {
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            why = "the file cannot be read";
            return std::nullopt;
        }
        firmware::SRecordLineReader reader;
        std::array<char, 64 * 1024> buf;
        for (;;) {
            const qint64 got = f.read(buf.data(), static_cast<qint64>(buf.size()));
            if (got < 0) {
                why = "reading the file failed";
                return std::nullopt;
            }
            // A read of zero bytes is the end of the file.
            if (got == 0) break;
            if (!reader.add(std::string_view(buf.data(), static_cast<std::size_t>(got)))) {
                why = reader.why();
                return std::nullopt;
            }
        }
        // finish() lets the reader judge what is left after the last chunk, so the last line needs
        // no line end.
        if (!reader.finish()) {
            why = reader.why();
            return std::nullopt;
        }
        return std::move(reader.lines());
    } catch (const std::bad_alloc&) {
        why = "there is not enough memory to read the file";
        return std::nullopt;
    }
}

}  // namespace ondrel
