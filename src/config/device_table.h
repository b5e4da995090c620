// What the network device tables (IP switches, DVS-168 servers, SCTE-18 recipients, vision overlay
// devices) have in common: a header {enabled, count} and a fixed number of entries, each addressed
// by an IP address and a port. An entry is valid when its address is neither 0 nor 255.255.255.255
// and its port is 1..65535; an invalid entry holds the table's default entry.
//
// Also the pieces of a ranged table transfer (the 8-byte count/offset prefix and the 8-byte table
// header), the location lists of the entries, and the readers of the older device tables from which
// files of version 6.89 and below are converted.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/bytes.h"
#include "config/ip_text.h"

namespace ondrel {

// 32 location codes (county codes 1,000..99,999, user numbers 500..999, 0 = all locations).
using LocationList = std::array<std::uint32_t, 32>;

inline constexpr bool counts_as_location(std::uint32_t code) { return code >= 500 && code <= 99999; }

// Recounts a location list: the number of codes 500..99,999. A list without any (and, with
// zero_first_means_all, a list whose first code is 0) becomes the single entry 0, "All Locations",
// and counts as 1. The other codes are kept as they are.
std::uint32_t recount_locations(LocationList& codes, bool zero_first_means_all);

// The codes that count, in order; {0} when there are none (all locations). For listings.
std::vector<std::uint32_t> counted_locations(const LocationList& codes);

namespace device_table {

inline bool valid_endpoint(std::uint32_t ip, std::uint32_t port) {
    return ip_is_valid_device_address(ip) && port >= 1 && port <= 65535;
}
template <class E>
bool is_valid(const E& e) {
    return valid_endpoint(e.ip, e.port);
}

// How a table recognises "the same device": by address alone (IP switches, vision overlay devices)
// or by address and port (DVS-168 servers, SCTE-18 recipients).
enum class Match { address, address_and_port };

template <class E>
bool matches(const E& e, std::uint32_t ip, std::uint32_t port, Match m) {
    return e.ip == ip && (m == Match::address || e.port == port);
}

// The first entry other than `excluding` with this address (and port); -1 when there is none.
template <class E>
int find(std::span<const E> entries, std::uint32_t ip, std::uint32_t port, Match m, int excluding = -1) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<int>(i) != excluding && matches(entries[i], ip, port, m)) return static_cast<int>(i);
    return -1;
}

// Stores a valid entry: at `index` when it lies inside the table; otherwise over the entry of the same
// device, or into the first slot whose address is 0. The stored entry is validated with `validate`.
// Returns the slot, or -1 when the entry is not valid or every slot is taken.
template <class E, class Validate>
int put(std::span<E> entries, const E& entry, int index, Match m, Validate validate) {
    if (!is_valid(entry)) return -1;
    int slot = index;
    if (slot < 0 || static_cast<std::size_t>(slot) >= entries.size()) {
        slot = find(std::span<const E>(entries), entry.ip, entry.port, m);
        if (slot < 0) {
            for (std::size_t i = 0; i < entries.size() && slot < 0; ++i)
                if (entries[i].ip == 0) slot = static_cast<int>(i);
        }
        if (slot < 0) return -1;
    }
    entries[static_cast<std::size_t>(slot)] = entry;
    validate(entries[static_cast<std::size_t>(slot)]);
    return slot;
}

// Moves the valid entries to the front, keeping their order; the slots behind them get `defaults`.
template <class E>
void compact(std::span<E> entries, const E& defaults) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < entries.size(); ++from) {
        if (!is_valid(entries[from])) continue;
        if (to != from) entries[to] = std::move(entries[from]);
        ++to;
    }
    for (; to < entries.size(); ++to) entries[to] = defaults;
}

template <class E>
std::uint32_t count_valid(std::span<const E> entries) {
    std::uint32_t n = 0;
    for (const E& e : entries)
        if (is_valid(e)) ++n;
    return n;
}

// Resets one entry to the defaults and compacts the table; false when the index is outside it.
template <class E>
bool erase(std::span<E> entries, int index, const E& defaults) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
    entries[static_cast<std::size_t>(index)] = defaults;
    compact(entries, defaults);
    return true;
}

// Resets every entry with this address and port (every entry when ip is 255.255.255.255) and
// compacts the table. Returns the number of entries reset.
template <class E>
int erase_matching(std::span<E> entries, std::uint32_t ip, std::uint32_t port, const E& defaults) {
    int n = 0;
    for (E& e : entries) {
        if (ip == 0xFFFFFFFFu || matches(e, ip, port, Match::address_and_port)) {
            if (is_valid(e)) ++n;
            e = defaults;
        }
    }
    compact(entries, defaults);
    return n;
}

}  // namespace device_table

// Ranged table transfer. A piece written to the unit starts with an 8-byte prefix {byte count,
// byte offset} (big-endian 32-bit); the piece at record 0 addresses offset 0, the 8-byte table header
// {header value, record count} (big-endian 32-bit), and the records follow it; a later piece starting
// at record n carries the offset n * record size + 8 and only records.
struct RangedPiece {
    Bytes bytes;
    std::size_t records_at = 0;  // offset of the first record in bytes
};
RangedPiece begin_ranged_piece(std::size_t first, std::size_t count, std::size_t record_size,
                               std::uint32_t header_value, std::uint32_t record_count);

// A piece read from the unit: the table header when first is 0, then count records (no prefix).
struct RangedReply {
    std::size_t records_at = 0;
    std::uint8_t header_value = 0;  // byte 3 of the table header (first piece only)
    std::uint8_t record_count = 0;  // byte 7 of the table header (first piece only)
};
// Refuses (nullopt) data shorter than count * record_size (+ 8 for the first piece).
std::optional<RangedReply> open_ranged_reply(ByteSpan data, std::size_t first, std::size_t count,
                                             std::size_t record_size);

// A range first .. first + count - 1 cut to a table of `size` entries: the number of entries left.
inline std::size_t clamp_range(std::size_t first, std::size_t count, std::size_t size) {
    return first >= size ? 0 : std::min(count, size - first);
}

// The layout and rules of one kind of device table entry, given by each block for its entry type:
//   static constexpr std::size_t kFileSize;              // the entry in the file
//   static constexpr device_table::Match kMatch;         // what makes two entries the same device
//   static Entry decode(ByteSpan);                        // the file entry
//   static void encode(MutableByteSpan, const Entry&);
//   static void validate(Entry&);                         // an invalid entry becomes the default entry
template <class Entry>
struct DeviceEntryForm;

// A device table as its block keeps it, a header {enabled, count} and N entries: what every such
// table does the same way. It works on the block's own fields; enabled and count follow the entries
// after every change (count = the valid entries, enabled when there is one).
template <class Entry, std::size_t N>
class DeviceTable {
public:
    using Form = DeviceEntryForm<Entry>;
    using Entries = std::array<Entry, N>;
    // The file form: enabled at 0, count at 4, the entries from 8 (numbers little-endian).
    static constexpr std::size_t kEnabledAt = 0, kCountAt = 4, kEntriesAt = 8;
    static constexpr std::size_t kFileSize = kEntriesAt + N * Form::kFileSize;

    DeviceTable(std::uint32_t& enabled, std::uint32_t& count, Entries& entries)
        : enabled_(enabled), count_(count), entries_(entries) {}

    void recount() {
        count_ = device_table::count_valid(std::span<const Entry>(entries_));
        enabled_ = count_ > 0 ? 1 : 0;
    }
    void validate() {
        for (Entry& e : entries_) Form::validate(e);
        recount();
    }
    // Validated, the valid entries moved to the front in order, recounted.
    void normalise() {
        validate();
        device_table::compact(std::span<Entry>(entries_), Entry{});
        recount();
    }

    // Reads the file form (at least kFileSize bytes); the entries are validated, the header's count
    // and enabled are replaced by the recount.
    void decode_file(ByteSpan data) {
        enabled_ = get_le32(data, kEnabledAt);
        count_ = get_le32(data, kCountAt);
        decode_entries(data.subspan(kEntriesAt));
    }
    // The N entries alone, one after the other (an older file's section); false when short.
    bool decode_entries(ByteSpan section) {
        if (section.size() < N * Form::kFileSize) return false;
        for (std::size_t i = 0; i < N; ++i) entries_[i] = Form::decode(section.subspan(i * Form::kFileSize, Form::kFileSize));
        validate();
        return true;
    }
    // The file form into `length` bytes (zero past the entries).
    static Bytes encode_file(std::uint32_t enabled, std::uint32_t count, const Entries& entries, std::size_t length) {
        Bytes b(std::max(length, kFileSize), 0);
        put_le32(b, kEnabledAt, enabled);
        put_le32(b, kCountAt, count);
        for (std::size_t i = 0; i < N; ++i)
            Form::encode(MutableByteSpan(b).subspan(kEntriesAt + i * Form::kFileSize, Form::kFileSize), entries[i]);
        b.resize(length);
        return b;
    }

    static int find(const Entries& entries, std::uint32_t ip, std::uint32_t port, int excluding = -1) {
        return device_table::find(std::span<const Entry>(entries), ip, port, Form::kMatch, excluding);
    }
    // device_table::put, then recount.
    int put(const Entry& e, int index) {
        const int slot = device_table::put(std::span<Entry>(entries_), e, index, Form::kMatch, Form::validate);
        recount();
        return slot;
    }
    bool erase(int index) {
        const bool ok = device_table::erase(std::span<Entry>(entries_), index, Entry{});
        recount();
        return ok;
    }
    int erase_matching(std::uint32_t ip, std::uint32_t port) {
        const int n = device_table::erase_matching(std::span<Entry>(entries_), ip, port, Entry{});
        recount();
        return n;
    }

    // A ranged piece from the unit: entries first .. first + n - 1 (cut at the table's end), each read
    // by decode_unit_record from its record_size bytes; the first piece's header gives enabled and count
    // as the unit sent them. False when the data is short.
    template <class DecodeUnitRecord>
    bool read_unit_piece(ByteSpan data, std::size_t first, std::size_t n, std::size_t record_size,
                         DecodeUnitRecord decode_unit_record) {
        n = clamp_range(first, n, N);
        auto reply = open_ranged_reply(data, first, n, record_size);
        if (!reply) return false;
        if (first == 0) {
            enabled_ = reply->header_value;
            count_ = reply->record_count;
        }
        for (std::size_t i = 0; i < n; ++i)
            entries_[first + i] = decode_unit_record(data.subspan(reply->records_at + i * record_size, record_size));
        return true;
    }

private:
    std::uint32_t& enabled_;
    std::uint32_t& count_;
    Entries& entries_;
};

// Device test request (16 bytes): the kind, the address as stored, the port and the value (the test
// alert's location code), numbers big-endian.
Bytes device_test_request(std::uint32_t kind, std::uint32_t ip, std::uint32_t port, std::uint32_t value);

// The older device tables of files below version 6.90: 64 server entries of 256 bytes ("DVS DEVS")
// selected by masks of up to 8 device entries of 1,024 bytes ("MESSGDVS"). A server entry holds its
// address at 0, a 24-bit mask over the legacy user numbers at 16 and a 64-bit mask over the legacy
// county list at 24.
struct OlderServerList {
    static constexpr std::size_t kEntrySize = 256, kEntries = 64;

    ByteSpan dvs_devs;                            // the "DVS DEVS" section (16,384 bytes)
    std::span<const std::uint32_t> county_codes;  // the 64 county codes in legacy slot order
    std::span<const std::uint32_t> user_numbers;  // the 32 user numbers in legacy slot order

    // The address of server entry n; 0 when n is outside the section.
    std::uint32_t address(std::size_t n) const;
    // The server entries a mask selects (bit n = entry n) whose address is not 0, in order.
    std::vector<std::size_t> selected(std::uint64_t mask) const;
    // The location list of a converted entry: the county codes (1,000..999,999) the county mask selects,
    // at most 32, then the user numbers (500..999) the user mask selects, up to 32 codes in all; an empty
    // result is the single entry 0 (all locations).
    LocationList locations(std::size_t n) const;
};

// A device entry of "MESSGDVS": type at 0, a 32-bit value at 4 (the port), option bits in byte 20,
// the 64-bit server mask at 668 and the device name, text[31], at 992.
struct OlderDevice {
    static constexpr std::size_t kSize = 1024, kEntries = 8;
    static constexpr std::size_t kTypeAt = 0, kValueAt = 4, kOptionsAt = 20, kServerMaskAt = 668, kNameAt = 992;

    ByteSpan bytes;  // exactly kSize bytes

    std::uint32_t type() const { return get_le32(bytes, kTypeAt); }
    std::uint32_t value() const { return get_le32(bytes, kValueAt); }
    std::uint8_t options() const { return bytes[kOptionsAt]; }
    std::uint64_t server_mask() const { return get_le64(bytes, kServerMaskAt); }
    std::string name() const { return get_text(bytes, kNameAt, 31); }
    // A device takes part in the conversion when its value at 4 is above 0, its name is not empty
    // and its server mask is not 0.
    bool usable() const;
};
// Device entry i of the "MESSGDVS" section; nullopt when the section is too short for it.
std::optional<OlderDevice> older_device(ByteSpan messgdvs, std::size_t i);

}  // namespace ondrel
