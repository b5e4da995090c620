// Hostile WAV files: the reader must never crash, loop or read past the file, and what it reports
// must lie inside the file.
#include <cstdint>
#include <cstdlib>

#include "pages/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ondrel::WavSummary s = ondrel::read_wav_summary(ondrel::ByteSpan(data, size));
    if (s.usable() && std::uint64_t{s.audio_start} + s.data_size > size) std::abort();
    return 0;
}
