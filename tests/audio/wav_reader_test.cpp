// The WAV reader over real files made by the converter, files reshaped from them, and broken ones.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "config/bytes.h"
#include "pages/wav_file.h"
#include "sox_files.h"

namespace ondrel {
namespace {

using testing::make_tone;
using testing::read_all;
using testing::write_all;

// Inserts a chunk right after "WAVE" (offset 12), moving "fmt " away from the canonical place.
QByteArray with_chunk_at_12(QByteArray wav, const QByteArray& tag, int size) {
    QByteArray chunk = tag;
    Bytes len(4);
    put_le32(len, 0, static_cast<std::uint32_t>(size));
    chunk.append(reinterpret_cast<const char*>(len.data()), 4);
    chunk.append(QByteArray(size, '\0'));
    wav.insert(12, chunk);
    return wav;
}

QByteArray set_le16(QByteArray b, int off, std::uint16_t v) {
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>(v >> 8);
    return b;
}

QByteArray set_le32(QByteArray b, int off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>(v >> (8 * i));
    return b;
}

WavSummary summary_of(const QByteArray& b) {
    return read_wav_summary(ByteSpan(reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())));
}

struct WavCase {
    const char* name;
    // Builds the file's bytes in the folder.
    std::function<QByteArray(const QString& folder)> make;
    bool usable;
    std::uint32_t duration_s;
    std::uint32_t audio_start;  // 0: not checked
};

QByteArray tone(const QString& folder, double s, const QStringList& format = {"-r", "8000", "-c", "1", "-b", "16"}) {
    return read_all(make_tone(folder + "/tone.wav", s, format));
}

const WavCase kCases[] = {
    {"Canonical8kMono", [](const QString& d) { return tone(d, 5); }, true, 5, 44},
    {"Canonical44kStereo", [](const QString& d) { return tone(d, 4, {"-r", "44100", "-c", "2", "-b", "16"}); }, true,
     4, 44},
    // sox writes a float file with an 18-byte format chunk and a "fact" chunk before "data".
    {"ExtraChunksBeforeData", [](const QString& d) { return tone(d, 3, {"-r", "8000", "-c", "1", "-e", "floating-point", "-b", "32"}); },
     true, 3, 58},
    {"FmtAfterJunkPcmFound", [](const QString& d) { return with_chunk_at_12(tone(d, 6), "JUNK", 28); }, true, 6,
     44 + 36},
    {"FmtAfterJunkFloatNotFound",
     [](const QString& d) {
         return with_chunk_at_12(tone(d, 3, {"-r", "8000", "-c", "1", "-e", "floating-point", "-b", "32"}), "JUNK", 28);
     },
     false, 0, 0},
    // The data chunk claims 100 s but the file holds 5: the size is clipped to what is there.
    {"DataSizeLargerThanFileClipped", [](const QString& d) { return set_le32(tone(d, 5), 40, 1600000); }, true, 5, 44},
    {"TruncatedRecordingClipped", [](const QString& d) { return tone(d, 10).left(44 + 16000 * 4 + 100); }, true, 4,
     44},
    {"EmptyDataNoDuration", [](const QString& d) { return tone(d, 5).left(44); }, true, 0, 44},
    {"NoBytesPerSecond", [](const QString& d) { return set_le32(tone(d, 5), 28, 0); }, true, 0, 44},
    {"TooShort", [](const QString& d) { return tone(d, 5).left(43); }, false, 0, 0},
    {"NotRiff", [](const QString& d) { return tone(d, 5).replace(0, 4, "RIFX"); }, false, 0, 0},
    {"NotWave", [](const QString& d) { return tone(d, 5).replace(8, 4, "AVI "); }, false, 0, 0},
    {"NoDataChunk", [](const QString& d) { return tone(d, 5).replace(36, 4, "dat_"); }, false, 0, 0},
    // A chunk claiming 4 GiB moves the walk past the end; it must not wrap round into a loop.
    {"HugeChunkSizeEndsWalk",
     [](const QString& d) { return set_le32(with_chunk_at_12(tone(d, 5), "JUNK", 8), 16, 0xFFFFFFF8u); }, false, 0, 0},
    {"FmtTagOnlyWhenWalked", [](const QString& d) { return set_le16(tone(d, 5), 20, 3); }, true, 5, 44},
};

class WavReader : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavReader, ReadsSummary) {
    QTemporaryDir dir;
    const QByteArray file = GetParam().make(dir.path());
    ASSERT_FALSE(file.isEmpty());
    const WavSummary s = summary_of(file);
    EXPECT_EQ(s.usable(), GetParam().usable);
    EXPECT_EQ(s.duration_s, GetParam().duration_s);
    if (GetParam().audio_start) {
        EXPECT_EQ(s.audio_start, GetParam().audio_start);
    }
    if (!GetParam().usable) {
        EXPECT_EQ(s.riff_size, 0u) << "an unusable file reads as all zero";
        EXPECT_EQ(s.bytes_per_second, 0u);
    } else {
        EXPECT_EQ(s.riff_size, static_cast<std::uint32_t>(file.size() - 8));
        EXPECT_LE(std::uint64_t{s.audio_start} + s.data_size, static_cast<std::uint64_t>(file.size()));
    }
    // The same from the file on disk.
    write_all(dir.path() + "/case.wav", file);
    const WavSummary from_disk = read_wav_file((dir.path() + "/case.wav").toStdString());
    EXPECT_EQ(from_disk.duration_s, s.duration_s);
    EXPECT_EQ(from_disk.audio_start, s.audio_start);
}

INSTANTIATE_TEST_SUITE_P(Files, WavReader, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavReaderFile, MissingFileIsUnusable) { EXPECT_FALSE(read_wav_file("/nonexistent/none.wav").usable()); }

}  // namespace
}  // namespace ondrel
