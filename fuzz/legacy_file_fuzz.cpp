// Hostile older named-section files: the import must never crash, hang or read past a buffer.
#include <cstdint>
#include <string>

#include "config/site_config.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ondrel::fuzz::InputFile file("legacy", data, size);
    static ondrel::SiteConfig config;
    config.import_legacy(file.path());
    // The JSON dump of what was read is exercised on one input in 64, to keep the campaign fast.
    if (size % 64 == 0)
        (void)config.to_json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
