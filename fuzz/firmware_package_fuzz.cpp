// The firmware package reader over arbitrary bytes: it must reject or accept without crashing, hanging
// or reading outside the bytes it was given (the memory source refuses reads past the end, and the
// sanitizers watch everything else).
#include <cstddef>
#include <cstdint>

#include <filesystem>

#include "firmware/firmware_package.h"
#include "firmware/package_builder.h"
#include "fuzz_files.h"

namespace {

// Every entry of an accepted package extracted into a folder of its own: what lands there is the
// entry (its tag in front where its flags say) and nothing lands outside the folder.
void extract_all(ondrel::ByteSpan bytes, const ondrel::firmware::FirmwarePackage& package) {
    namespace fs = std::filesystem;
    const ondrel::fuzz::InputFile file("package", bytes.data(), bytes.size());
    const ondrel::fuzz::TempFolder around("extract");
    const fs::path folder = around.path() / "entries";
    for (const auto& entry : package.files) {
        const std::uint32_t n = ondrel::firmware::extract_entry(file.path(), entry, folder.string());
        if (n == 0) continue;
        if (n != entry.size) __builtin_trap();
        std::error_code ec;
        const auto written = fs::file_size(folder / entry.name, ec);
        if (ec || written != entry.size + (entry.tag_in_front() ? 4u : 0u)) __builtin_trap();
    }
    // Only the entries' own files, directly in the folder.
    std::error_code ec;
    for (const auto& item : fs::recursive_directory_iterator(around.path(), ec))
        if (item.path().parent_path() != folder && item.path() != folder) __builtin_trap();
}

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
        extract_all(bytes, package);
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
