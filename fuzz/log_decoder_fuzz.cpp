// The coded log records and log replies come from the unit: any bytes must decode or be refused
// without reading outside the input. Also holds the decoder to its own promises: a written record
// starts with the separator and ends its last line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "logs/eas_translation.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Copy into an exactly sized buffer so that any read past the input is a read past the heap block.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string_view text(input);

    if (auto decoded = ondrel::decode_log_record(text)) {
        if (!decoded->empty()) {
            if (decoded->rfind(ondrel::log_separator(), 0) != 0) std::abort();
            if (decoded->size() < 2 || decoded->compare(decoded->size() - 2, 2, "\r\n") != 0) std::abort();
        }
    }

    // The same bytes as a whole reply of the old firmware, framing included.
    const ondrel::ByteSpan bytes(data, size);
    (void)ondrel::decode_log_record(ondrel::coded_record_from_reply(bytes));

    (void)ondrel::translate_eas_header(text, "01/01/09 00:00:00", "EST");
    (void)ondrel::resume_time_stamp(text);
    (void)ondrel::parse_log_record_reply(bytes);
    (void)ondrel::parse_log_size_reply(bytes);
    (void)ondrel::filtered_download_step(bytes, 100, 5);
    if (size >= 29) {
        std::size_t tail = ondrel::closing_marker_tail_length(size);
        auto cut = ondrel::closing_marker_cut(size, text.substr(size - tail));
        if (cut && *cut > size) std::abort();
    }
    return 0;
}
