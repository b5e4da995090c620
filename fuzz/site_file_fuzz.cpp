// Hostile site files: loading must never crash, hang or read past a buffer, whatever the bytes.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "config/site_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/ondrel-fuzz-site-" + std::to_string(::getpid()) + ".cfg";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static ondrel::SiteConfig config;
    config.load(path);
    // The JSON dump of what was read is exercised on one input in 64, to keep the campaign fast.
    if (size % 64 == 0)
        (void)config.to_json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
