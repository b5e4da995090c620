// Hostile S-record files: checking, planning and copying them must never crash or read past a line,
// every line accepted as a record reads back as the same text, and a file the check accepts is one
// the boot loader can be sent.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firmware/srecord.h"

using namespace ondrel::firmware;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = split_lines(text);

    for (const std::string& line : lines) {
        const auto r = parse_srecord_line(line);
        if (!r) continue;
        std::string upper = line;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (format_srecord(r->type, r->address, r->data) != upper) std::abort();
        if (r->count != r->data.size() + static_cast<std::size_t>(srecord_address_bytes(r->type)) + 1) std::abort();
    }

    const FlashFileOptions choices[] = {
        {BootLoaderGeneration::V0200OrLater, false, false},
        {BootLoaderGeneration::V0100ToV0103, false, false},
        {BootLoaderGeneration::E0102OrEarlier, false, false},
        {BootLoaderGeneration::V0200OrLater, true, false},
        {BootLoaderGeneration::V0200OrLater, false, true},
    };
    for (const FlashFileOptions& options : choices) {
        const SRecordFileCheck check = check_srecord_file(lines, options);
        if (!check.ok) {
            if (check.why.empty()) std::abort();
            continue;
        }
        if (check.records > lines.size()) std::abort();
        for (std::size_t s = 0; s < kSectorCount; ++s)
            if (check.sectors.test(s) && options.boot_loader == BootLoaderGeneration::E0102OrEarlier) std::abort();
        const auto plan = flash_send_plan(lines, check.sectors, options);
        for (const FlashCommand& command : plan)
            if (command.stage < 1 || command.stage > 3 || command.timeout_ms <= 0) std::abort();
    }

    for (int entry = 0; entry <= static_cast<int>(RomEntry::RomDefaults); ++entry) {
        const RomCopy copy = copy_records_for_rom(lines, static_cast<RomEntry>(entry), size % 2 == 0);
        const auto [low, high] = rom_entry_range(static_cast<RomEntry>(entry), size % 2 == 0);
        for (const std::string& record : copy.records) {
            const auto r = parse_srecord_line(record);
            if (!r || r->address < low || r->address > high) std::abort();
        }
    }

    // The same lines as a DSP code and data pair, split where the first byte says.
    if (!lines.empty()) {
        const std::size_t cut = data[0] % (lines.size() + 1);
        std::string why;
        const auto combined = combine_dsp_pair({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(cut)},
                                               {lines.begin() + static_cast<std::ptrdiff_t>(cut), lines.end()}, why);
        if (combined.empty() == why.empty()) std::abort();
        if (!combined.empty()) {
            const auto last = parse_srecord_line(combined.back());
            if (!last || !last->is_termination()) std::abort();
        }
    }
    return 0;
}
