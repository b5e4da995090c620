// Motorola S-record files as the unit's boot loader takes them: checking lines and files, the flash
// sector map and the sector mask a file needs erased, the S2 records the programming sends, the DSP
// code/data pair combined into one file, and the records of a compiled ROM file.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"

namespace ondrel::firmware {

struct SRecord {
    int type = 0;             // 0..9
    std::uint8_t count = 0;   // bytes after the count: address, data, checksum
    std::uint32_t address = 0;
    Bytes data;

    bool is_data() const { return type >= 1 && type <= 3; }
    bool is_termination() const { return type >= 7 && type <= 9; }
};

// Address bytes of a record type (2 for 0, 1, 5, 9; 3 for 2, 6, 8; 4 for 3, 7).
int srecord_address_bytes(int type);

// A well-formed line: "S", a type digit, a count that matches the line's length, the address, the
// data and a matching checksum. Hexadecimal is read in either case. Trailing CR/LF must be removed.
std::optional<SRecord> parse_srecord_line(std::string_view line);
// The record as text, upper-case hexadecimal, with its checksum; the count is computed.
std::string format_srecord(int type, std::uint32_t address, ByteSpan data);

// Splits a file's text into lines without their CR/LF.
std::vector<std::string> split_lines(std::string_view text);

// Reads a file's lines piece by piece, as split_lines does (trailing blank lines dropped), and refuses
// a file larger than an S-record file for the unit can be: a line longer than any record, more lines
// or more bytes than the limits. The file is never held whole besides its lines.
inline constexpr std::size_t kMaxSRecordLineText = 1024;  // a record is at most 514 characters
inline constexpr std::size_t kMaxSRecordLines = 1024 * 1024;
inline constexpr std::size_t kMaxSRecordFileBytes = 32 * 1024 * 1024;
class SRecordLineReader {
public:
    explicit SRecordLineReader(std::size_t max_lines = kMaxSRecordLines, std::size_t max_bytes = kMaxSRecordFileBytes);
    // The next piece of the file; false once the file is refused.
    bool add(std::string_view piece);
    // The end of the file; false when it is refused.
    bool finish();
    std::vector<std::string>& lines() { return lines_; }
    const std::string& why() const { return why_; }

private:
    bool end_line();
    std::size_t max_lines_, max_bytes_;
    std::size_t bytes_ = 0;
    std::string current_;
    std::vector<std::string> lines_;
    std::string why_;
};

// ---- The flash sectors ----

inline constexpr std::size_t kSectorCount = 38;
inline constexpr std::uint32_t kFlashSize = 0x200000;
// Start of sector n (n = 38 gives the end of the flash).
std::uint32_t sector_start(std::size_t n);
// The sector holding the address, or -1 beyond the map (0x1F0000 and above).
int sector_of(std::uint32_t address);
using SectorMask = std::bitset<kSectorCount>;
// Marks the sectors [first, last] touches.
void mark_sectors(SectorMask& mask, std::uint32_t first, std::uint32_t last);

// Where the boot loader's rules take a data record to lie: from its address A to A + C - T - 6 (C its
// count, T its type), which is three bytes before its last data byte, and before A itself for a record
// of 3 data bytes or fewer. nullopt for a record that is not a data record.
struct SRecordMark {
    std::uint32_t first = 0;
    std::int64_t last = 0;
};
std::optional<SRecordMark> srecord_mark(const SRecord& r);

// ---- Checking a file for the flash ----

enum class BootLoaderGeneration { E0102OrEarlier = 0, V0100ToV0103 = 1, V0200OrLater = 2 };

struct FlashFileOptions {
    BootLoaderGeneration boot_loader = BootLoaderGeneration::V0200OrLater;
    bool program_dsp = false;
    bool program_sram = false;
};

struct SRecordFileCheck {
    bool ok = false;
    SectorMask sectors;
    std::size_t records = 0;       // data records
    std::size_t data_bytes = 0;
    std::uint32_t lowest = 0, highest = 0;  // first and last data byte addressed
    std::string why;               // when refused: the first fault, with its line number
};

// More than 3 lines, a well-formed S0 first, every line well formed up to the first termination
// record, which must be there (a file without one is cut short); a count record (S5, S6) must count the
// data records before it. The sector mask marks, for each data record, the sectors holding A and
// A + C - T - 6 (none for the oldest boot loader or SRAM; 0x10000 and 0x20000 for DSP files); a record
// marking the boot loader's own sector below 0x2000 is refused, since programming never erases it.
// SRAM files: every record within 0xA82000..0xABFFFF by the same rule, and more than 4 data bytes.
SRecordFileCheck check_srecord_file(const std::vector<std::string>& lines, const FlashFileOptions& options);

// The DSP code file and data file as one list: the code file without its termination record, the
// data file's records after its S0 (never its last line, stopping at its termination record), then
// the code file's termination record. Empty with why set when either file is unfit.
std::vector<std::string> combine_dsp_pair(std::vector<std::string> code, std::vector<std::string> data, std::string& why);
inline constexpr const char* kDspPackageFile = "Vesk_DSP_Package.mot";

// ---- Sending a list to the boot loader ----

struct FlashCommand {
    std::string text;   // the bytes sent
    int timeout_ms = 0;
    int stage = 0;      // 1, 2 erase; 3 program
};

// The commands that program a checked list, in order; stage 1 erase, 2 end of erase, 3 program.
// Empty when a sector cannot be erased (the boot loader's own sectors below 0x2000).
std::vector<FlashCommand> flash_send_plan(const std::vector<std::string>& lines, const SectorMask& sectors,
                                          const FlashFileOptions& options);

// ---- Compile ROM File ----

enum class RomEntry { BootLoader = 0, DspFile = 1, H8File = 2, FlashDefaults = 3, RomDefaults = 4 };
inline constexpr const char* kRomFileFirstRecord = "S00E0000464C4153485F6C6F6D6F74F9";
inline constexpr const char* kRomApplicationHeaderRecord =
    "S24403000001234567000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000E8";
inline constexpr const char* kRomLastRecord = "S804030000F8";

// The address range an entry's records must fall in.
std::pair<std::uint32_t, std::uint32_t> rom_entry_range(RomEntry entry, bool rom_defaults_checked);
// A DSP record rewritten for the ROM: an S2 record at word address x 2 + 0x10000 (count + 1 from
// type 1, - 1 from type 3).
SRecord dsp_record_for_rom(const SRecord& r);

struct RomCopy {
    std::vector<std::string> records;  // the lines to write
    bool address_error = false;
};
// The records of one file copied into the ROM: S0 skipped, stopping at a malformed line or the first
// termination record; DSP records rewritten. address_error when a record falls outside the entry's range.
RomCopy copy_records_for_rom(const std::vector<std::string>& lines, RomEntry entry, bool rom_defaults_checked);

}  // namespace ondrel::firmware
