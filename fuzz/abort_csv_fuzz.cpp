// Hostile CSV files for "abort-list import-csv": the import takes all lines or none. A refused file
// leaves the list as it was; an accepted one leaves a list that reads back whole.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "alerts/abort_list.h"
#include "fuzz_commands.h"
#include "fuzz_files.h"

using namespace ondrel;

namespace {

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The list the folder holds before each import: two units, one of which a CSV line may update.
Bytes starting_list() {
    AbortList list;
    list.add({0x0100000Au, 59911, "", "first"});
    list.add({0x0200000Au, 5000, "", "second"});
    return list.encode_file();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Bytes before = starting_list();
    const fuzz::TempFolder folder("abort-csv");
    const auto list_file = folder.path() / kAbortListFileName;
    {
        std::ofstream out(list_file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(before.data()), static_cast<std::streamsize>(before.size()));
        std::ofstream csv(folder.path() / "units.csv", std::ios::binary);
        csv.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const fuzz::CommandRun run = fuzz::run_command(
        "abort-list", {"import-csv", (folder.path() / "units.csv").string(), "--app-folder", folder.path().string()});
    const Bytes after = read_bytes(list_file);
    if (run.status != 0) {
        if (after != before || run.err.empty()) std::abort();
        return 0;
    }
    AbortList list;
    const std::size_t read = list.decode_file(after);
    if (read < 2 || list.count() != read || read > kMaxAbortUnits) std::abort();
    return 0;
}
