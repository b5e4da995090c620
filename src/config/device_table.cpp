/*
 * Implements the shared helpers declared with the device tables: recounting and listing an entry's
 * location codes, building and opening the pieces of a ranged transfer, the 16-byte device test
 * request, and reading the older "DVS DEVS" and "MESSGDVS" sections during file conversion. The
 * older readers return 0 or nullopt for an index whose bytes lie beyond their section, and
 * selected() and locations() go through address(), so a zero or absent address gives nothing.
 */
#include "config/device_table.h"

namespace ondrel {

// Example: {70, 0, …} has no counting code, so codes[0] becomes 0 and 1 is returned; {13001, 600,
// 0, …} returns 2 unchanged.
std::uint32_t recount_locations(LocationList& codes, bool zero_first_means_all) {
    std::uint32_t n = 0;
    for (std::uint32_t c : codes)
        if (counts_as_location(c)) ++n;
    if (n == 0 || (zero_first_means_all && codes[0] == 0)) {
        codes[0] = 0;
        return 1;
    }
    return n;
}

// Unlike recount_locations there is no first-code-zero rule: {0, 13001, …} lists {13001}.
std::vector<std::uint32_t> counted_locations(const LocationList& codes) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t c : codes)
        if (counts_as_location(c)) out.push_back(c);
    if (out.empty()) out.push_back(0);
    return out;
}

// Example: first 0, 3 records of 568 bytes gives records_at 16, 1,720 bytes, and a byte count of
// 1,712 that includes the header, with offset 0; first 2 gives records_at 8 and offset 2 × 568 + 8
// = 1,144.
RangedPiece begin_ranged_piece(std::size_t first, std::size_t count, std::size_t record_size,
                               std::uint32_t header_value, std::uint32_t record_count) {
    const bool with_header = first == 0;
    RangedPiece p;
    p.records_at = with_header ? 16 : 8;
    p.bytes.assign(p.records_at + count * record_size, 0);
    put_be32(p.bytes, 0, static_cast<std::uint32_t>(count * record_size + (with_header ? 8 : 0)));
    if (with_header) {
        put_be32(p.bytes, 8, header_value);
        put_be32(p.bytes, 12, record_count);
    } else {
        put_be32(p.bytes, 4, static_cast<std::uint32_t>(first * record_size + 8));
    }
    return p;
}

// Only the low byte of each big-endian header word is taken, at bytes 3 and 7.
std::optional<RangedReply> open_ranged_reply(ByteSpan data, std::size_t first, std::size_t count,
                                             std::size_t record_size) {
    RangedReply r;
    r.records_at = first == 0 ? 8 : 0;
    if (data.size() < r.records_at + count * record_size) return std::nullopt;
    if (first == 0) {
        r.header_value = data[3];
        r.record_count = data[7];
    }
    return r;
}

Bytes device_test_request(std::uint32_t kind, std::uint32_t ip, std::uint32_t port, std::uint32_t value) {
    Bytes b(16, 0);
    put_be32(b, 0, kind);
    put_le32(b, 4, ip);  // the address keeps its network order
    put_be32(b, 8, port);
    put_be32(b, 12, value);
    return b;
}

// Both the index and the section's length are checked, so a short section yields 0 for the entries
// past its end.
std::uint32_t OlderServerList::address(std::size_t n) const {
    if (n >= kEntries || (n + 1) * kEntrySize > dvs_devs.size()) return 0;
    return get_le32(dvs_devs, n * kEntrySize);
}

// Example: mask 0b101 with entry 2's address 0 gives {0}.
std::vector<std::size_t> OlderServerList::selected(std::uint64_t mask) const {
    std::vector<std::size_t> out;
    for (std::size_t n = 0; n < kEntries; ++n)
        if ((mask >> n) & 1u && address(n) != 0) out.push_back(n);
    return out;
}

LocationList OlderServerList::locations(std::size_t n) const {
    LocationList codes{};
    std::size_t count = 0;
    if (address(n) != 0) {
        const std::size_t at = n * kEntrySize;
        const std::uint64_t county_mask = get_le64(dvs_devs, at + 24);
        const std::uint32_t user_mask = get_le32(dvs_devs, at + 16) & 0xFFFFFFu;
        // The 64 county-mask bits index county_codes, and the list stops growing at 32 codes;
        // unused slots stay 0 from the value-initialised array.
        for (std::size_t i = 0; i < 64 && i < county_codes.size() && count < codes.size(); ++i) {
            std::uint32_t c = county_codes[i];
            if ((county_mask >> i) & 1u && c >= 1000 && c <= 999999) codes[count++] = c;
        }
        for (std::size_t i = 0; i < 24 && i < user_numbers.size() && count < codes.size(); ++i) {
            std::uint32_t u = user_numbers[i];
            if ((user_mask >> i) & 1u && u >= 500 && u <= 999) codes[count++] = u;
        }
    }
    // An empty list is already the single entry 0, "All Locations".
    return codes;
}

// The value is read signed, so a negative port counts as not above 0; the name test looks only at
// its first byte.
bool OlderDevice::usable() const {
    return get_le32s(bytes, kValueAt) > 0 && bytes[kNameAt] != 0 && server_mask() != 0;
}

std::optional<OlderDevice> older_device(ByteSpan messgdvs, std::size_t i) {
    if (i >= OlderDevice::kEntries || (i + 1) * OlderDevice::kSize > messgdvs.size()) return std::nullopt;
    return OlderDevice{messgdvs.subspan(i * OlderDevice::kSize, OlderDevice::kSize)};
}

}  // namespace ondrel
