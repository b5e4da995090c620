// Hostile "site_info.dat" files: the abort list read from any bytes holds only valid units packed at
// the front, and what it writes back reads as the same list.
#include <cstdint>
#include <cstdlib>

#include "alerts/abort_list.h"
#include "fuzz_files.h"

using namespace ondrel;

namespace {

void check_list(const AbortList& list, std::size_t read) {
    if (list.count() > read || list.count() > kMaxAbortUnits) std::abort();
    for (std::size_t i = 0; i < kMaxAbortUnits; ++i) {
        const bool used = i < list.count();
        if (used != abort_entry_valid(list.entry(i))) std::abort();
        if (!used && list.entry(i) != empty_abort_entry()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AbortList list;
    const std::size_t read = list.decode_file(ByteSpan(data, size));
    check_list(list, read);

    // Written back, the list reads as itself, byte for byte.
    const Bytes image = list.encode_file();
    AbortList again;
    const std::size_t reread = again.decode_file(image);
    if (list.count() > 0 && reread != list.count()) std::abort();
    if (again.count() != list.count()) std::abort();
    for (std::size_t i = 0; i < list.count(); ++i)
        if (again.entry(i) != list.entry(i)) std::abort();

    // Removing the first unit and adding it again keeps the list packed and whole.
    const std::size_t n = list.count();
    if (n > 0) {
        const AbortUnit first = list.unit(0);
        // A second entry with the same address takes the unit's place instead.
        const std::size_t expected = list.find_address(first.ip, 0) >= 0 ? n - 1 : n;
        if (!list.remove(0) || list.add(first) < 0 || list.count() != expected) std::abort();
        check_list(list, n);
    }

    // The same bytes through the file reader: the same list, or none where the file reader refuses.
    const fuzz::InputFile file("abort", data, size);
    AbortList from_file;
    const std::size_t file_read = from_file.read_file(file.path());
    check_list(from_file, file_read);
    if (from_file.count() != 0 && from_file.count() != n) std::abort();
    return 0;
}
