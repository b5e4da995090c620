// The firmware package reader over arbitrary bytes: it must reject or accept without crashing, hanging
// or reading outside the bytes it was given (the memory source refuses reads past the end, and the
// sanitizers watch everything else).
#include <cstddef>
#include <cstdint>

#include "firmware/firmware_package.h"
#include "firmware/package_builder.h"

namespace {

void read_and_check(ondrel::ByteSpan bytes) {
    using namespace ondrel::firmware;
    const std::size_t size = bytes.size();
    FirmwarePackage package;
    int n = read_package(MemorySource(bytes), package);
    if (n > 0) {
        // What was accepted is consistent with what the reader promises.
        if (package.files.size() != static_cast<std::size_t>(n) || n > static_cast<int>(kMaxEntries)) __builtin_trap();
        for (const auto& f : package.files)
            if (f.data_offset + f.size > size || f.size < kMinEntryData) __builtin_trap();
        (void)package.find_entry("Eas+");
        (void)select_entries_to_upgrade(package, {}, true);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_and_check(ondrel::ByteSpan(data, size));
    // Again with the trailer's own checksum made right, so mutations reach the checks behind it.
    if (size >= ondrel::firmware::kPackageTrailerSize) {
        ondrel::Bytes sealed(data, data + size);
        ondrel::firmware::reseal_trailer(sealed);
        read_and_check(sealed);
    }
    return 0;
}
