/*
 * Reads, checks and writes Motorola S-records for the unit's boot loader. Lines come from
 * split_lines or from SRecordLineReader, which enforces size limits while streaming;
 * parse_srecord_line validates each line, and check_srecord_file walks the records up to the first
 * termination, counting data and building the mask of flash sectors to erase. flash_send_plan then
 * turns the checked lines and that mask into erase and program commands whose form depends on the
 * boot loader generation. combine_dsp_pair merges a DSP code and data pair beforehand, and
 * copy_records_for_rom range-checks and rewrites records for a compiled ROM file. One sector map
 * serves sector_start, sector_of and mark_sectors.
 */
#include "firmware/srecord.h"

#include <algorithm>
#include <cstdio>

namespace ondrel::firmware {
namespace {

// Any character that is not a hexadecimal digit gives -1, which parse_srecord_line treats as a
// malformed line.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Eight 0x2000-byte sectors cover 0 to 0xFFFF, then 64 KiB sectors follow: start 8 is 0x10000 and
// start 38, the map's end, is 31 x 0x10000 = 0x1F0000.
constexpr std::array<std::uint32_t, kSectorCount + 1> kSectorStarts = [] {
    std::array<std::uint32_t, kSectorCount + 1> s{};
    for (std::size_t i = 0; i < 8; ++i) s[i] = static_cast<std::uint32_t>(i * 0x2000);
    for (std::size_t i = 8; i <= kSectorCount; ++i) s[i] = static_cast<std::uint32_t>((i - 7) * 0x10000);
    return s;
}();

void append_hex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Only the low `digits` nibbles are written, most significant first, so 0x1234 with 2 digits
    // gives "34".
    for (int i = digits - 1; i >= 0; --i) out.push_back(kHex[(value >> (4 * i)) & 0xF]);
}

std::string hex6(std::uint32_t v) {
    std::string s;
    append_hex(s, v, 6);
    return s;
}

}  // namespace

int srecord_address_bytes(int type) {
    switch (type) {
        case 2: case 6: case 8: return 3;
        case 3: case 7: return 4;
        // Types 0, 1, 5 and 9 fall here, and so does any other digit such as 4.
        default: return 2;
    }
}

std::optional<SRecord> parse_srecord_line(std::string_view line) {
    // Six characters is the shortest possible record: "S", the type digit, two count digits and
    // two checksum digits.
    if (line.size() < 6 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return std::nullopt;
    // Everything after the type digit is pairs of hexadecimal digits.
    if (line.size() % 2 != 0) return std::nullopt;
    Bytes bytes;
    bytes.reserve((line.size() - 2) / 2);
    for (std::size_t i = 2; i < line.size(); i += 2) {
        int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    SRecord r;
    r.type = line[1] - '0';
    // At least 2 bytes were decoded, so the count and checksum bytes both exist.
    r.count = bytes[0];
    // The count covers the bytes after it, so the line is 4 + 2 x count characters: an S1 with 2
    // data bytes has count 5 and 14 characters.
    if (r.count != (line.size() - 4) / 2) return std::nullopt;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    // The checksum is the one's complement of the low byte of the sum of the count, address and
    // data bytes.
    if (static_cast<std::uint8_t>(~sum) != bytes.back()) return std::nullopt;
    const std::size_t addr_bytes = static_cast<std::size_t>(srecord_address_bytes(r.type));
    // The count, the address and the checksum must all be present; the data may be empty.
    if (bytes.size() < 2 + addr_bytes) return std::nullopt;
    // The address is read big-endian.
    for (std::size_t i = 0; i < addr_bytes; ++i) r.address = (r.address << 8) | bytes[1 + i];
    r.data.assign(bytes.begin() + 1 + static_cast<std::ptrdiff_t>(addr_bytes), bytes.end() - 1);
    return r;
}

std::string format_srecord(int type, std::uint32_t address, ByteSpan data) {
    const int addr_bytes = srecord_address_bytes(type);
    // An S2 with 4 data bytes has count 4 + 3 + 1 = 8.
    const auto count = static_cast<std::uint32_t>(data.size() + static_cast<std::size_t>(addr_bytes) + 1);
    std::string s = "S";
    s.push_back(static_cast<char>('0' + type));
    append_hex(s, count, 2);
    append_hex(s, address, 2 * addr_bytes);
    std::uint32_t sum = count;
    for (int i = 0; i < addr_bytes; ++i) sum += (address >> (8 * i)) & 0xFF;
    for (std::uint8_t b : data) {
        append_hex(s, b, 2);
        sum += b;
    }
    append_hex(s, ~sum & 0xFF, 2);
    return s;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A last line without a newline is kept, and text ending in a newline adds no empty line;
    // blank lines inside the text are kept.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// Any n above 38 is clamped to the map's end, 0x1F0000.
std::uint32_t sector_start(std::size_t n) { return kSectorStarts[std::min(n, kSectorCount)]; }

int sector_of(std::uint32_t address) {
    // The map ends at its 39th start address; nothing at or above it is a sector.
    if (address >= kSectorStarts[kSectorCount]) return -1;
    // upper_bound finds the first start above the address, and its sector is the one before:
    // 0x2100 meets 0x4000 at index 2, giving sector 1; 0x10000 meets 0x20000 at index 9, giving
    // sector 8.
    auto it = std::upper_bound(kSectorStarts.begin(), kSectorStarts.end(), address);
    return static_cast<int>(it - kSectorStarts.begin()) - 1;
}

void mark_sectors(SectorMask& mask, std::uint32_t first, std::uint32_t last) {
    const std::uint32_t end = kSectorStarts[kSectorCount];
    // An empty range or one starting beyond the map marks nothing; a range running past the map is
    // clipped to its last byte.
    if (first >= end || last < first) return;
    int a = sector_of(first);
    int b = sector_of(std::min(last, end - 1));
    for (int s = a; s <= b; ++s) mask.set(static_cast<std::size_t>(s));
}

SRecordLineReader::SRecordLineReader(std::size_t max_lines, std::size_t max_bytes)
    : max_lines_(max_lines), max_bytes_(max_bytes) {}

bool SRecordLineReader::add(std::string_view piece) {
    // Once refused, every later piece is rejected and the reason is kept.
    if (!why_.empty()) return false;
    // Bytes are counted before splitting, so the limit counts newlines too.
    bytes_ += piece.size();
    if (bytes_ > max_bytes_) {
        why_ = "the file is larger than " + std::to_string(max_bytes_) + " bytes, more than an S-record file for the unit holds";
        return false;
    }
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        const std::string_view part = piece.substr(0, end);
        // The length check includes the part of the line carried over from earlier pieces, before
        // trailing CR or blanks are stripped.
        if (current_.size() + part.size() > kMaxSRecordLineText) {
            why_ = "line " + std::to_string(lines_.size() + 1) + " is longer than any S-record";
            return false;
        }
        // Text after the piece's last newline stays in current_ until a later piece or finish ends
        // the line.
        current_.append(part);
        if (end == std::string_view::npos) break;
        if (!end_line()) return false;
        piece.remove_prefix(end + 1);
    }
    return true;
}

bool SRecordLineReader::end_line() {
    // The line limit is checked as each line ends, not when text arrives.
    if (lines_.size() >= max_lines_) {
        why_ = "the file has more than " + std::to_string(max_lines_) + " lines, more than an S-record file for the unit holds";
        return false;
    }
    std::string_view line = current_;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    lines_.emplace_back(line);
    current_.clear();
    return true;
}

bool SRecordLineReader::finish() {
    if (!why_.empty()) return false;
    // A last line with no newline is ended here, and can still fail the line limit.
    if (!current_.empty() && !end_line()) return false;
    while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
    return true;
}

std::optional<SRecordMark> srecord_mark(const SRecord& r) {
    if (!r.is_data()) return std::nullopt;
    SRecordMark m;
    m.first = r.address;
    // For an S2 with 16 data bytes the count is 20 and last is A + 20 - 2 - 6 = A + 12, three
    // bytes before A + 15; each type gives A + d - 4 for d data bytes.
    m.last = static_cast<std::int64_t>(r.address) + r.count - r.type - 6;
    return m;
}

SRecordFileCheck check_srecord_file(const std::vector<std::string>& lines, const FlashFileOptions& options) {
    SRecordFileCheck c;
    // A file of 3 lines or fewer is refused before any line is parsed.
    if (lines.size() <= 3) {
        c.why = "the file has " + std::to_string(lines.size()) + " lines; more than 3 are needed";
        return c;
    }
    bool first_data = true;
    bool terminated = false;
    // The loop stops after the first termination record, so lines after it are never checked.
    for (std::size_t i = 0; i < lines.size() && !terminated; ++i) {
        auto r = parse_srecord_line(lines[i]);
        const std::string where = "line " + std::to_string(i + 1);
        if (!r) {
            c.why = where + " is not a well-formed S-record";
            return c;
        }
        if (i == 0 && r->type != 0) {
            c.why = "line 1 is not an S0 record";
            return c;
        }
        if (r->is_termination()) {
            terminated = true;
            continue;
        }
        if (r->type == 5 || r->type == 6) {
            // A count record counts the data records before it.
            if (r->address != c.records) {
                c.why = where + " counts " + std::to_string(r->address) + " data records, but " +
                        std::to_string(c.records) + " precede it";
                return c;
            }
            continue;
        }
        if (!r->is_data()) continue;
        ++c.records;
        c.data_bytes += r->data.size();
        // The first and last data byte the record writes, for the report.
        const std::uint32_t first = r->address;
        // A record with no data gets first and last equal to its address.
        const std::uint32_t last = r->address + static_cast<std::uint32_t>(r->data.empty() ? 0 : r->data.size() - 1);
        if (first_data || first < c.lowest) c.lowest = first;
        if (first_data || last > c.highest) c.highest = last;
        first_data = false;
        // For the oldest boot loader records and the address range are still counted, but no
        // sector is marked.
        if (options.boot_loader == BootLoaderGeneration::E0102OrEarlier) continue;
        // The boot loader's rules take a record's end as A + C - T - 6, three bytes before its last data byte.
        const SRecordMark m = *srecord_mark(*r);
        if (options.program_dsp) {
            // Every DSP data record marks the same range, 0x10000 to 0x20002, which is sectors 8
            // and 9.
            mark_sectors(c.sectors, 0x10000, 0x20002);
        } else if (options.program_sram) {
            // With d data bytes m.last is A + d - 4, so m.first < m.last needs at least 5 data
            // bytes.
            if (!(m.first > 0xA81FFF && m.last < 0xAC0000 && m.first < m.last)) {
                c.why = where + (m.first < m.last ? " lies outside the SRAM (0xA82000 to 0xABFFFF)"
                                                  : " holds 4 data bytes or fewer, which an SRAM file cannot");
                // Each refusal clears the mask, so a refused file never carries a partial set of
                // sectors.
                c.sectors.reset();
                return c;
            }
        } else {
            const int a = sector_of(m.first);
            // A record of 3 data bytes or fewer ends before it begins by that rule: its own sector is all
            // it touches, and the sector below it is not erased for it.
            const int b = m.last >= m.first && m.last < kFlashSize ? sector_of(static_cast<std::uint32_t>(m.last)) : a;
            // Sector 0 covers 0 to 0x1FFF.
            if (a == 0 || b == 0) {
                c.why = where + " writes below 0x002000, into the boot loader's own sector, which it never erases";
                c.sectors.reset();
                return c;
            }
            // A sector of -1, at or beyond 0x1F0000, sets nothing.
            if (a >= 0) c.sectors.set(static_cast<std::size_t>(a));
            if (b >= 0) c.sectors.set(static_cast<std::size_t>(b));
        }
    }
    if (!terminated) {
        c.why = "the file ends without a termination record (S7, S8 or S9): it is cut short";
        // A file cut short before any termination record is refused, with the mask cleared.
        c.sectors.reset();
        return c;
    }
    c.ok = true;
    return c;
}

std::vector<std::string> combine_dsp_pair(std::vector<std::string> code, std::vector<std::string> data, std::string& why) {
    why.clear();
    if (code.size() <= 3) {
        why = "the DSP code file has 3 lines or fewer";
        return {};
    }
    std::string termination;
    // Lines are dropped from the end until a termination record is found; any lines after it go
    // too.
    while (!code.empty()) {
        std::string line = code.back();
        code.pop_back();
        auto r = parse_srecord_line(line);
        if (r && r->is_termination()) {
            termination = line;
            break;
        }
    }
    // Fewer than 2 lines left before the termination record also refuses the pair.
    if (termination.empty() || code.size() < 2) {
        why = "the DSP code file has no termination record after its records";
        return {};
    }
    if (data.size() <= 3) {
        why = "the DSP data file has 3 lines or fewer";
        return {};
    }
    auto s0 = std::find_if(data.begin(), data.end(), [](const std::string& l) {
        auto r = parse_srecord_line(l);
        return r && r->type == 0;
    });
    // Every line up to and including the first S0 is removed; without an S0 nothing is removed.
    if (s0 != data.end()) data.erase(data.begin(), s0 + 1);
    if (data.size() <= 2) {
        why = "the DSP data file holds too few records";
        return {};
    }
    std::vector<std::string> out = std::move(code);
    // The data file's last line is never copied, and copying stops sooner at a termination record.
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        auto r = parse_srecord_line(data[i]);
        if (r && r->is_termination()) break;
        out.push_back(data[i]);
    }
    // The code file's termination record closes the combined list.
    out.push_back(termination);
    return out;
}

std::vector<FlashCommand> flash_send_plan(const std::vector<std::string>& lines, const SectorMask& sectors,
                                          const FlashFileOptions& o) {
    std::vector<FlashCommand> plan;
    const bool newest = o.boot_loader == BootLoaderGeneration::V0200OrLater;
    if (!o.program_sram) {
        // Older boot loaders get one erase command framed by \x01 and \x04 bytes before the
        // per-sector records.
        if (!newest) plan.push_back({"\x01" "ERASE\x04", 2000, 1});
        for (std::size_t s = 0; s < kSectorCount; ++s) {
            if (!sectors.test(s)) continue;
            const std::uint32_t start = sector_start(s);
            // The boot loader's own first sectors are never erased through it.
            if (start < 0x2000) return {};
            // The newest generation gets one framed command per sector: sector 9 gives
            // "EAS+|ERASE|020000".
            if (newest) plan.push_back({"\x01" "EAS+|ERASE|" + hex6(start) + "\x04", 8000, 1});
            else plan.push_back({format_srecord(2, start, {}), 8000, 1});
        }
    }
    // Older generations also get this fixed S9 record as stage 2; an SRAM file still receives it,
    // though it skips the erase.
    if (!newest) plan.push_back({"S9030000FC", 2000, 2});
    const std::string program = o.program_dsp ? "PROGDSP" : "PROGRAM";
    // DSP files use PROGDSP instead of PROGRAM, framed the same way.
    plan.push_back({newest ? "\x01" "EAS+|" + program + "|\x04" : "\x01" + program + "\x04", 2000, 3});
    for (const auto& line : lines) {
        auto r = parse_srecord_line(line);
        if (r && r->is_termination()) {
            // At the first termination record the list's last line is sent as the closing command
            // and the plan ends there.
            plan.push_back({lines.back(), 2000, 3});
            return plan;
        }
        // Each record gets a 4000 timeout, longer than the 2000 of the other commands.
        plan.push_back({line, 4000, 3});
    }
    return plan;
}

std::pair<std::uint32_t, std::uint32_t> rom_entry_range(RomEntry entry, bool rom_defaults_checked) {
    switch (entry) {
        // rom_defaults_checked lowers the boot loader's start from 0x2000 to 0.
        case RomEntry::BootLoader: return {rom_defaults_checked ? 0x0u : 0x2000u, 0x3FFFu};
        case RomEntry::DspFile: return {0x10000u, 0x2FFFFu};
        case RomEntry::H8File: return {0x30040u, 0x1BFFFFu};
        case RomEntry::FlashDefaults: return {0x1C0000u, 0x1FFFFFu};
        case RomEntry::RomDefaults: return {0x6000u, 0x7FFFFu};
    }
    // Reached only for a value outside the five listed entries, giving the range 0 to 0.
    return {0, 0};
}

SRecord dsp_record_for_rom(const SRecord& r) {
    SRecord out = r;
    out.type = 2;
    // S1 has 2 address bytes and S2 has 3, so the count grows by 1; from S3's 4 bytes it shrinks
    // by 1.
    if (r.type == 1) out.count = static_cast<std::uint8_t>(r.count + 1);
    else if (r.type == 3) out.count = static_cast<std::uint8_t>(r.count - 1);
    // The word address is doubled into bytes and moved up by 0x10000: word 0x100 becomes 0x10200.
    out.address = r.address * 2 + 0x10000;
    return out;
}

RomCopy copy_records_for_rom(const std::vector<std::string>& lines, RomEntry entry, bool rom_defaults_checked) {
    RomCopy c;
    const auto [low, high] = rom_entry_range(entry, rom_defaults_checked);
    for (const auto& line : lines) {
        auto r = parse_srecord_line(line);
        // Copying stops silently at the first malformed line or termination record, with no error
        // set.
        if (!r || r->is_termination()) break;
        if (r->type == 0) continue;
        std::string text = line;
        std::uint32_t address = r->address;
        if (entry == RomEntry::DspFile) {
            // For DSP files non-data records such as S5 are skipped; for other entries they are
            // copied and range-checked by their address.
            if (!r->is_data()) continue;
            SRecord s2 = dsp_record_for_rom(*r);
            address = s2.address;
            // The record is re-formatted, so its count and checksum are computed afresh.
            text = format_srecord(2, s2.address, s2.data);
        }
        // An H8 record at 0x30000, below 0x30040, sets the error; the records copied so far are
        // returned with it.
        if (address >= kFlashSize || address < low || address > high) {
            c.address_error = true;
            return c;
        }
        c.records.push_back(std::move(text));
    }
    return c;
}

}  // namespace ondrel::firmware
