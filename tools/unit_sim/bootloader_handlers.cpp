/*
 * Simulates the unit's boot loader over Ethernet requests and over serial bytes, the latter being
 * SOH/EOT text commands and S records. All handlers share one BootLoaderState, held by shared_ptr
 * in the engine store: a flash image, the active and programming flags, counters, a serial buffer
 * and fault settings. Reads, erases, programming and serial input are handled only after the enter
 * command sets the state active. reset_unit leaves the loader and copies versions from image
 * headers at fixed flash addresses into the board, so programmed images show up as new versions.
 * install wraps the existing enter and reset handlers, so they still run first.
 */
#include "bootloader_handlers.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "firmware/bootloader_commands.h"
#include "firmware/firmware_image.h"
#include "firmware/srecord.h"
#include "link/frames.h"
#include "log_handlers.h"

namespace ondrel::sim {
namespace {

using namespace ondrel::firmware;

constexpr const char* kStoreKey = "boot_loader";

// Pads to six hex digits; larger values print more.
std::string hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%06X", static_cast<unsigned>(v));
    return b;
}

// Big-endian three-byte read: bytes 01 02 03 give 0x010203.
std::uint32_t be24(ByteSpan b, std::size_t off) {
    return (static_cast<std::uint32_t>(b[off]) << 16) | (static_cast<std::uint32_t>(b[off + 1]) << 8) | b[off + 2];
}

// Counts a fault's turn: true exactly when the count reaches the chosen one.
bool turn(int& chosen, int count) {
    // A chosen value of 0 means the fault is off. Once it fires, the fault disarms itself; with
    // corrupt_block = 3, only the third block is corrupted.
    if (chosen == 0 || count != chosen) return false;
    chosen = 0;
    return true;
}

// Every sector the mask marks for the range is filled with 0xFF, from its start up to the next
// sector's start.
void erase_sectors(BootLoaderState& s, std::uint32_t first, std::uint32_t last) {
    SectorMask mask;
    mark_sectors(mask, first, last);
    for (std::size_t n = 0; n < kSectorCount; ++n)
        if (mask.test(n)) std::fill(s.flash.begin() + sector_start(n), s.flash.begin() + sector_start(n + 1), 0xFF);
    // The flash's last 64 KiB lies beyond the sector map; the simulated chip erases it as one block.
    const std::uint32_t top = sector_start(kSectorCount);
    if (last >= top) std::fill(s.flash.begin() + top, s.flash.end(), 0xFF);
}

// Programming can only clear bits; a byte that would need one set again was not erased.
bool program(BootLoaderState& s, std::uint32_t address, ByteSpan data) {
    // The range is checked first so that nothing is written when the block runs past the end.
    if (address + data.size() > s.flash.size()) {
        s.reported.push_back("programming beyond the flash at " + hex(address));
        return false;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A bit the data wants set but the flash has clear is refused. Flash 0xF0 with data 0x3C
        // gives 0x3C & 0x0F = 0x0C, which is refused; data 0x30 gives 0 and leaves 0x30.
        if ((data[i] & ~s.flash[address + i] & 0xFF) != 0) {
            s.reported.push_back("programming unerased flash at " + hex(static_cast<std::uint32_t>(address + i)));
            return false;
        }
    }
    // Every byte is checked before any is written, so a refused block leaves the flash unchanged.
    for (std::size_t i = 0; i < data.size(); ++i) s.flash[address + i] &= data[i];
    return true;
}

// The data as a failing flash cell would take it: one set bit lost.
Bytes lose_a_bit(ByteSpan data) {
    Bytes d(data.begin(), data.end());
    for (auto& b : d) {
        if (b != 0) {
            // b & (b - 1) clears the lowest set bit of the first nonzero byte: 0x0C becomes 0x08.
            // All-zero data comes back unchanged.
            b &= static_cast<std::uint8_t>(b - 1);
            break;
        }
    }
    return d;
}

Bytes read_flash(const BootLoaderState& s, std::uint32_t address, std::size_t length) {
    Bytes out;
    for (std::size_t i = 0; i < length; ++i) {
        std::size_t a = address + i;
        // Addresses past the flash read as 0xFF, like erased flash.
        out.push_back(a < s.flash.size() ? s.flash[a] : 0xFF);
    }
    return out;
}

std::string version_reply(UnitEngine& u) {
    std::uint32_t v = u.board().boot_version;
    char b[32];
    // The high 16 bits are the major and the low 16 the minor, printed with two digits: 0x00010002
    // gives "V1.02".
    std::snprintf(b, sizeof b, "V%u.%02u", static_cast<unsigned>(v >> 16), static_cast<unsigned>(v & 0xFFFF));
    return b;
}

Reply enter(UnitEngine& u, const Request&) {
    BootLoaderState& s = boot_loader(u);
    s.active = true;
    s.programming = false;
    // Entering also drops programming mode and any partial serial input.
    s.serial_buffer.clear();
    return Reply::with(1);
}

Reply leave(UnitEngine& u, const Request&) {
    reset_unit(u);
    return Reply::with(1);
}

// ---- Ethernet ----

Reply control(UnitEngine& u, const Request& r, const Handler& card_probe) {
    BootLoaderState& s = boot_loader(u);
    const Bytes& p = r.payload;
    // Payload bytes 2 and 3 set to 0x55 0xAA ask for a reset, which is allowed only while the
    // loader is active.
    if (p.size() >= 4 && p[2] == 0x55 && p[3] == 0xAA) {
        if (!s.active) return Reply::with(-1);
        reset_unit(u);
        return Reply::with(1);
    }
    // While inactive, the request goes to the card-probe handler that install captured, or gets -1
    // if there is none. While active, the reply is code 1 with the single byte 1.
    if (!s.active) return card_probe ? card_probe(u, r) : Reply::with(-1);
    return Reply::with(1, {1});
}

Reply read(UnitEngine& u, const Request& r) {
    BootLoaderState& s = boot_loader(u);
    const Bytes& p = r.payload;
    if (!s.active || p.size() < 8) return Reply::with(-1);
    if (p[0] == 'V' && p[1] == 'R') {
        std::string v = version_reply(u);
        return Reply::with(1, Bytes(v.begin(), v.end()));
    }
    if (p[0] == 'M' && p[1] == 'R') {
        // For "MR", the length is big-endian at bytes 2 and 3 and the address is 24-bit at bytes 5
        // to 7. Length must be 2 to 4096 and the whole range must lie in flash.
        std::uint32_t length = get_be16(p, 2), address = be24(p, 5);
        if (length < 2 || length > 4096 || address < kFirstFlashAddress || address + length > kSimFlashSize)
            return Reply::with(-2);
        return Reply::with(1, read_flash(s, address, length));
    }
    return Reply::with(-2);
}

Reply erase(UnitEngine& u, const Request& r) {
    BootLoaderState& s = boot_loader(u);
    const Bytes& p = r.payload;
    if (!s.active || p.size() < 8) return Reply::with(-1);
    // The erased range is inclusive: address 0x4000 with length 0x2000 erases 0x4000 to 0x5FFF.
    // The erase happens and is counted even when the fault drops its reply.
    std::uint32_t address = be24(p, 1), length = be24(p, 5);
    if (address < kFirstFlashAddress || length == 0 || address + length > kLastFlashAddress) return Reply::with(-2);
    erase_sectors(s, address, address + length - 1);
    ++s.erases;
    if (turn(s.faults.drop_erase_reply, s.erases)) return Reply::silent();
    return Reply::with(1);
}

Reply program_block(UnitEngine& u, const Request& r) {
    BootLoaderState& s = boot_loader(u);
    const Bytes& p = r.payload;
    if (!s.active || p.size() < 8) return Reply::with(-1);
    // The address is 24-bit at byte 1, the length 16-bit at byte 4, and the data starts at byte 6.
    std::uint32_t address = be24(p, 1), length = get_be16(p, 4);
    if (address < kFirstFlashAddress || length < 2 || length > 4096 || p.size() < 6 + length) return Reply::with(-2);
    ++s.blocks;
    // The reset fault fires before anything is written, and the unit stays silent.
    if (turn(s.faults.reset_after_blocks, s.blocks)) {
        reset_unit(u);
        return Reply::silent();
    }
    Bytes data(p.begin() + 6, p.begin() + 6 + length);
    if (turn(s.faults.corrupt_block, s.blocks)) data = lose_a_bit(data);
    if (!program(s, address, data)) return Reply::with(-3);
    // A dropped reply comes after a successful write, so the flash holds the block even though no
    // answer is sent.
    if (turn(s.faults.drop_block_reply, s.blocks)) return Reply::silent();
    return Reply::with(1);
}

// The network card's own memory: a fixed pattern.
Reply card_memory(UnitEngine&, const Request& r) {
    const Bytes& p = r.payload;
    if (p.size() < 8) return Reply::with(-1);
    std::uint32_t address = get_be32(p, 0), length = get_be16(p, 6);
    if (length < 1 || length > 4096) return Reply::with(-2);
    Bytes out(length);
    // Each byte is (address + i) * 7 + 3 truncated to 8 bits, so address 0 gives 3, 10, 17 and so
    // on.
    for (std::uint32_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>((address + i) * 7 + 3);
    return Reply::with(1, out);
}

// The running application reads the same memory the boot loader writes.
Reply app_memory(UnitEngine& u, const Request& r) {
    const Bytes& p = r.payload;
    if (p.size() < 6) return Reply::with(-1);
    // The length is big-endian at bytes 0 and 1 and the address is 24-bit at bytes 3 to 5. The
    // flash is read whether or not the loader is active.
    std::uint32_t length = get_be16(p, 0), address = be24(p, 3);
    if (length < 1 || length > 4096) return Reply::with(-2);
    return Reply::with(1, read_flash(boot_loader(u), address, length));
}

// ---- Serial ----

Output ack() { return Output{{kAck}, 0, false, 0}; }
Output nak() { return Output{{kNak}, 0, false, 0}; }

void serial_command(UnitEngine& u, const std::string& body, std::vector<Output>& out) {
    BootLoaderState& s = boot_loader(u);
    auto starts = [&](const char* w) { return body.rfind(w, 0) == 0; };
    // Reads a fixed-width hex field, giving -1 if the body is too short or the field does not
    // start with a hex digit. For "EAS+|ERASE|01A000", offset 11 with 6 digits gives 0x01A000.
    auto number = [&](std::size_t from, std::size_t digits) -> long {
        if (body.size() < from + digits) return -1;
        try {
            return std::stol(body.substr(from, digits), nullptr, 16);
        } catch (...) {
            return -1;
        }
    };
    if (body == "PING" || body == "EAS+|BTLDR|") {
        out.push_back(ack());
    } else if (starts("SCFG|BAUD|")) {
        Output o = ack();
        // The ACK goes out first, and the speed is switched to 38400 after it.
        o.then_serial_baud = 38400;
        out.push_back(o);
    } else if (body == "VERSION") {
        std::string v = version_reply(u);
        Output o{Bytes(v.begin(), v.end()), 0, false, 0};
        o.bytes.push_back(kAck);
        out.push_back(o);
    } else if (starts("EAS+|ERASE|")) {
        long address = number(11, 6);
        if (address < static_cast<long>(kFirstFlashAddress) || address > static_cast<long>(kLastFlashAddress)) {
            out.push_back(nak());
            return;
        }
        // Erases the one sector that contains the given address.
        erase_sectors(s, static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address));
        ++s.erases;
        if (!turn(s.faults.drop_erase_reply, s.erases)) out.push_back(ack());
    } else if (body == "ERASE") {
        // The loader keeps its own sectors.
        erase_sectors(s, 0x4000, kLastFlashAddress);
        ++s.erases;
        if (!turn(s.faults.drop_erase_reply, s.erases)) out.push_back(ack());
    } else if (body == "EAS+|PROGRAM|" || body == "EAS+|PROGDSP|" || body == "PROGRAM" || body == "PROGDSP") {
        // Only in programming mode are S-record data accepted.
        s.programming = true;
        out.push_back(ack());
    } else if (starts("EAS+|DUMPMEM|")) {
        // The address is six hex digits at offset 13 and the length four digits at offset 19. The
        // reply is SOH, then the hex_digits text of the flash bytes, then ACK.
        long address = number(13, 6), length = number(19, 4);
        if (address < 0 || length <= 0) {
            out.push_back(nak());
            return;
        }
        std::string text = hex_digits(read_flash(s, static_cast<std::uint32_t>(address), static_cast<std::size_t>(length)));
        Output o{{kSoh}, 0, false, 0};
        o.bytes.insert(o.bytes.end(), text.begin(), text.end());
        o.bytes.push_back(kAck);
        out.push_back(o);
    } else if (body == "EAS+|RESET|") {
        out.push_back(ack());
        // The ACK is queued before the reset. The reset makes the loader inactive and clears the
        // buffer, which ends the byte loop.
        reset_unit(u);
    } else {
        out.push_back(nak());
    }
}

void serial_record(UnitEngine& u, const std::string& line, std::vector<Output>& out) {
    BootLoaderState& s = boot_loader(u);
    auto r = parse_srecord_line(line);
    if (!r) {
        out.push_back(nak());
        return;
    }
    // A termination record ends programming mode. Any other non-data record is simply
    // acknowledged.
    if (r->is_termination()) {
        s.programming = false;
        out.push_back(ack());
        return;
    }
    if (!r->is_data()) {
        out.push_back(ack());
        return;
    }
    if (r->data.empty()) {
        // The older loaders' erase: a data record without data names the sector.
        erase_sectors(s, r->address, r->address);
        ++s.erases;
        if (!turn(s.faults.drop_erase_reply, s.erases)) out.push_back(ack());
        return;
    }
    // Data records are refused outside programming mode, after the empty-data erase case above.
    if (!s.programming) {
        out.push_back(nak());
        return;
    }
    ++s.blocks;
    // The reset fault sends nothing back, and later records then arrive at an inactive loader.
    if (turn(s.faults.reset_after_blocks, s.blocks)) {
        reset_unit(u);
        return;
    }
    if (turn(s.faults.corrupt_block, s.blocks)) r->data = lose_a_bit(r->data);
    // A chosen nak_record turn refuses the record without writing it. A block that would set
    // erased bits also gets NAK.
    if (turn(s.faults.nak_record, s.blocks) || !program(s, r->address, r->data)) {
        out.push_back(nak());
        return;
    }
    if (!turn(s.faults.drop_block_reply, s.blocks)) out.push_back(ack());
}

// The loader's serial side: text commands between SOH and EOT, S records (no line end needed), ESC.
bool serial_bytes(UnitEngine& u, ByteSpan bytes, std::vector<Output>& out) {
    BootLoaderState& s = boot_loader(u);
    // Returns false without buffering anything while the loader is inactive. Bytes otherwise build
    // up in serial_buffer across calls, so a command split over several reads completes later.
    if (!s.active) return false;
    Bytes& b = s.serial_buffer;
    b.insert(b.end(), bytes.begin(), bytes.end());
    while (!b.empty() && s.active) {
        const std::uint8_t c = b[0];
        if (c == kEsc) {
            // ESC cancels programming mode.
            s.programming = false;
            s.serial_log.push_back("ESC");
            b.erase(b.begin());
        } else if (c == kFrameSignature[0]) {
            // A binary frame: the loader does not speak them; skipped whole.
            if (b.size() < kFrameHeaderSize) return true;
            if (!std::equal(kFrameSignature.begin(), kFrameSignature.end(), b.begin())) {
                b.erase(b.begin());
                continue;
            }
            // The frame length is the header plus 4 bytes per payload word, with the word count
            // capped at kMaxPayloadWords.
            std::size_t need = kFrameHeaderSize + 4u * std::min<std::uint32_t>(get_be32(b, frame_at::kWords), kMaxPayloadWords);
            if (b.size() < need) return true;
            b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(need));
        } else if (c == kSoh) {
            auto eot = std::find(b.begin(), b.end(), kEot);
            if (eot == b.end()) {
                // An SOH with no EOT waits for more bytes. Once more than 64 are buffered, the SOH
                // is dropped so a lost EOT cannot stall the loader forever.
                if (b.size() > 64) b.erase(b.begin());
                return true;
            }
            std::string body(b.begin() + 1, eot);
            b.erase(b.begin(), eot + 1);
            s.serial_log.push_back(body);
            serial_command(u, body, out);
        } else if (c == 'S') {
            if (b.size() < 4) return true;
            auto hexv = [](std::uint8_t h) {
                return h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
            };
            int hi = hexv(b[2]), lo = hexv(b[3]);
            // Byte 1 must be the record type digit and bytes 2 and 3 the hex byte count. A bad
            // header drops the 'S' with a NAK and scanning resumes.
            if (b[1] < '0' || b[1] > '9' || hi < 0 || lo < 0) {
                b.erase(b.begin());
                out.push_back(nak());
                continue;
            }
            // The line is 4 characters plus two per counted byte: a count of 0x13 = 19 gives 42
            // characters.
            std::size_t need = 4 + 2 * static_cast<std::size_t>(hi * 16 + lo);
            if (b.size() < need) return true;
            std::string line(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(need));
            b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(need));
            // S2 lines longer than 12 characters are logged as their first 10 characters plus
            // "...".
            s.serial_log.push_back(line.substr(0, 2) == "S2" && line.size() > 12 ? line.substr(0, 10) + "..." : line);
            serial_record(u, line, out);
        } else {
            // Spaces, line ends and stray bytes.
            b.erase(b.begin());
        }
    }
    return true;
}

void install(UnitEngine& u) {
    // The flash starts fully erased (0xFF). The state is shared through a shared_ptr, which
    // boot_loader later pulls out of the store.
    auto state = std::make_shared<BootLoaderState>();
    state->flash.assign(kSimFlashSize, 0xFF);
    u.store()[kStoreKey] = state;
    // The earlier handler for 0xC0001 is captured before these handlers are installed, so the
    // inactive control request can hand on to it.
    Handler card_probe = u.handler(0xC0001);
    // Other modules that watch these commands (the encoder counts resets) still see them.
    Handler before_enter = u.handler(btl::kEnterBootLoader);
    Handler before_reset = u.handler(btl::kUnitReset);
    u.set_handler(btl::kEnterBootLoader, [before_enter](UnitEngine& e, const Request& r) {
        // The earlier handler runs first and its reply is discarded; the loader's reply is the one
        // sent.
        if (before_enter) (void)before_enter(e, r);
        return enter(e, r);
    });
    u.set_handler(btl::kUnitReset, [before_reset](UnitEngine& e, const Request& r) {
        if (before_reset) (void)before_reset(e, r);
        return leave(e, r);
    });
    u.set_handler(btl::kControl, [card_probe](UnitEngine& e, const Request& r) { return control(e, r, card_probe); });
    u.set_handler(btl::kRead, read);
    u.set_handler(btl::kErase, erase);
    u.set_handler(btl::kProgram, program_block);
    u.set_handler(btl::kCardMemoryRead, card_memory);
    u.set_handler(btl::kAppMemoryRead, app_memory);
    UnitEngine* engine = &u;
    // The interceptor ignores its int argument and hands every byte to serial_bytes.
    u.serial_intercept = [engine](int, ByteSpan bytes, std::vector<Output>& out) { return serial_bytes(*engine, bytes, out); };
}

// After the link's own handlers, whose card probe the boot loader's ping hands on to.
const SimHandlerModule boot_loader_module(install, 2);

}  // namespace

BootLoaderState& boot_loader(UnitEngine& u) {
    // The state must already have been stored by install.
    return *std::any_cast<std::shared_ptr<BootLoaderState>&>(u.store().at(kStoreKey));
}

// Leaving the loader clears the active and programming flags and any buffered serial input.
void reset_unit(UnitEngine& u) {
    BootLoaderState& s = boot_loader(u);
    s.active = false;
    s.programming = false;
    s.serial_buffer.clear();
    BoardInfoBlock& board = u.board();
    const std::uint32_t firmware_before = board.firmware_version;
    struct Slot {
        std::uint32_t address;
        const char* tag;
        std::uint32_t BoardInfoBlock::*field;
    };
    // Each slot pairs a flash address with the tag its image header must carry and the board field
    // that receives its version.
    static constexpr Slot slots[] = {{0x2000, "FLdr", &BoardInfoBlock::boot_version},
                                     {0x10000, "DSPe", &BoardInfoBlock::dsp_version},
                                     {0x30000, "Eas+", &BoardInfoBlock::firmware_version},
                                     {0x1C0010, "fIpS", &BoardInfoBlock::fips_version}};
    for (const auto& slot : slots) {
        auto header = decode_image_header(ByteSpan(s.flash).subspan(slot.address, kImageHeaderSize));
        // A version is copied only when the header decodes and its tag matches. Otherwise the
        // board keeps the version it had.
        if (header && header->tag == slot.tag) board.*slot.field = header->version;
    }
    // The upgrade is logged only when the firmware version actually changed. The after_reset hook,
    // if set, runs last.
    if (board.firmware_version != firmware_before) log_firmware_upgraded(u, firmware_before, board.firmware_version);
    if (s.after_reset) s.after_reset(u);
}

}  // namespace ondrel::sim
