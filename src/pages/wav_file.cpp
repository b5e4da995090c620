#include "pages/wav_file.h"

#include <array>
#include <cstring>

#include "config/file_io.h"

namespace ondrel {
namespace {

constexpr std::uint64_t kCanonicalHeader = 44;
constexpr std::uint16_t kPcmFormat = 1;

bool tag_is(ByteSpan b, std::size_t off, const char* tag) { return std::memcmp(b.data() + off, tag, 4) == 0; }

// Reads exactly n bytes or reports failure.
bool read_exact(const WavReadAt& read_at, std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    return read_at(offset, dst, n) == n;
}

void take_format(WavSummary& s, ByteSpan fmt) {  // fmt: the 16 bytes after a "fmt " chunk header
    s.format_tag = get_le16(fmt, 0);
    s.channels = get_le16(fmt, 2);
    s.sample_rate = get_le32(fmt, 4);
    s.bytes_per_second = get_le32(fmt, 8);
    s.block_align = get_le16(fmt, 12);
    s.bits_per_sample = get_le16(fmt, 14);
}

}  // namespace

WavSummary read_wav_summary(std::uint64_t file_size, const WavReadAt& read_at) {
    std::array<std::uint8_t, kCanonicalHeader> h{};
    if (file_size < kCanonicalHeader || !read_exact(read_at, 0, h.data(), h.size())) return {};
    if (!tag_is(h, 0, "RIFF") || !tag_is(h, 8, "WAVE")) return {};

    WavSummary s;
    s.riff_size = static_cast<std::uint32_t>(file_size - 8);
    // Positions are 64-bit, so a chunk claiming 4 GiB moves past the end instead of wrapping round.
    std::uint64_t pos = 0;
    if (tag_is(h, 12, "fmt ")) {
        s.fmt_size = get_le32(h, 16);
        take_format(s, ByteSpan(h).subspan(20, 16));
        pos = std::uint64_t{s.fmt_size} + 20;
    } else {
        // Only a PCM format chunk found by walking is taken.
        bool found = false;
        std::array<std::uint8_t, 24> c{};
        for (pos = std::uint64_t{get_le32(h, 16)} + 20; pos + 24 <= file_size; pos += std::uint64_t{get_le32(c, 4)} + 8) {
            if (!read_exact(read_at, pos, c.data(), c.size())) return {};
            if (tag_is(c, 0, "fmt ") && get_le16(c, 8) == kPcmFormat) {
                s.fmt_size = get_le32(c, 4);
                take_format(s, ByteSpan(c).subspan(8, 16));
                pos += std::uint64_t{s.fmt_size} + 8;
                found = true;
                break;
            }
        }
        if (!found) return {};
    }

    std::uint64_t data_header = 0;
    if (pos == 36 && tag_is(h, 36, "data")) {
        data_header = 36;
    } else {
        std::array<std::uint8_t, 8> c{};
        for (; pos + kCanonicalHeader <= file_size; pos += std::uint64_t{get_le32(c, 4)} + 8) {
            if (!read_exact(read_at, pos, c.data(), c.size())) return {};
            if (tag_is(c, 0, "data")) {
                data_header = pos;
                break;
            }
        }
        if (data_header == 0) return {};
    }

    std::array<std::uint8_t, 8> d{};
    if (!read_exact(read_at, data_header, d.data(), d.size())) return {};
    const std::uint64_t start = data_header + 8;
    if (start < kCanonicalHeader || start > file_size) return {};
    s.audio_start = static_cast<std::uint32_t>(start);
    s.data_size = get_le32(d, 4);
    if (s.data_size > file_size - start) s.data_size = static_cast<std::uint32_t>(file_size - start);
    // A format claiming no bytes per second has no duration rather than a division by zero.
    s.duration_s = s.bytes_per_second == 0 ? 0 : s.data_size / s.bytes_per_second;
    return s;
}

WavSummary read_wav_summary(ByteSpan file) {
    return read_wav_summary(file.size(), [file](std::uint64_t off, std::uint8_t* dst, std::size_t n) -> std::size_t {
        if (off >= file.size()) return 0;
        std::size_t count = std::min<std::uint64_t>(n, file.size() - off);
        std::memcpy(dst, file.data() + off, count);
        return count;
    });
}

WavSummary read_wav_file(const std::string& path) {
    RawFile f;
    if (!f.open(path, RawFile::Mode::ReadOnly)) return {};
    const std::int64_t size = f.size();
    if (size < 0) return {};
    return read_wav_summary(static_cast<std::uint64_t>(size),
                            [&f](std::uint64_t off, std::uint8_t* dst, std::size_t n) -> std::size_t {
                                std::int64_t got = f.read_at(static_cast<std::int64_t>(off), dst, n);
                                return got < 0 ? 0 : static_cast<std::size_t>(got);
                            });
}

}  // namespace ondrel
