// The WAV reader: the summary of a RIFF/WAVE file the upload checks before converting it (the format
// fields, where the audio starts and how many seconds it lasts). Reads only through a positioned
// source, never past its end, so damaged or hostile files are safe to look at.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/bytes.h"

namespace ondrel {

// All zero when the file is not a usable WAV file.
struct WavSummary {
    std::uint32_t riff_size = 0;  // file size - 8
    std::uint32_t fmt_size = 0;
    std::uint16_t format_tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::uint32_t bytes_per_second = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 0;
    std::uint32_t data_size = 0;  // clipped to the bytes the file holds
    std::uint32_t audio_start = 0;  // file offset of the first audio byte
    std::uint32_t duration_s = 0;   // whole seconds

    bool usable() const { return audio_start != 0; }
};

// Reads up to n bytes at the offset into dst; returns the count read.
using WavReadAt = std::function<std::size_t(std::uint64_t offset, std::uint8_t* dst, std::size_t n)>;

WavSummary read_wav_summary(std::uint64_t file_size, const WavReadAt& read_at);
WavSummary read_wav_summary(ByteSpan file);
// A file that cannot be opened reads as unusable.
WavSummary read_wav_file(const std::string& path);

}  // namespace ondrel
