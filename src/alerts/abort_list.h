// The abort list: the networked units the system-wide abort walks, kept in "site_info.dat" beside the
// executable and independent of the site database. Entries are 64-byte records, the same in memory and
// in the file, so a list read from a file is written back byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/bytes.h"

namespace ondrel {

inline constexpr std::size_t kAbortEntrySize = 64;
inline constexpr std::size_t kMaxAbortUnits = 1024;
inline constexpr std::size_t kAbortFileHeaderSize = 16;
inline constexpr std::uint16_t kDefaultUnitPort = 59911;
inline constexpr std::size_t kAbortStatusCapacity = 21;
inline constexpr std::size_t kAbortNameCapacity = 31;
inline const std::string kAbortListFileName = "site_info.dat";

// One unit of the list as the operations see it.
struct AbortUnit {
    std::uint32_t ip = 0;  // IP address number (first octet in the low byte); 0: empty entry
    std::uint16_t port = kDefaultUnitPort;
    std::string status;  // "ERR" while a run still has to reach the unit
    std::string name;

    bool operator==(const AbortUnit&) const = default;
};

using AbortEntryBytes = std::array<std::uint8_t, kAbortEntrySize>;

// The record of a unit (status and name cut to their capacities).
AbortEntryBytes encode_abort_entry(const AbortUnit& unit);
AbortUnit decode_abort_entry(const AbortEntryBytes& entry);
// The empty entry every unused slot holds: magic, address 0, port 59911, empty texts.
const AbortEntryBytes& empty_abort_entry();
// Magic "rDnO", an address neither 0 nor 255.255.255.255, and a port other than 0.
bool abort_entry_valid(const AbortEntryBytes& entry);

// What the last reading of a "site_info.dat" image found besides the entries it took. The list reads
// as the units do (it ends at the first entry that fails the test), but a file that held more
// than the list took is damaged, and says where: such a file must not be written over unread.
struct AbortListReading {
    bool whole = true;
    // What was wrong, for the operator ("entry 3 is damaged (its port is 0): it and the 37 entries
    // behind it were not read"); empty when whole.
    std::string problem;
    // Entries the file holds or names that are not in the list.
    std::size_t not_read = 0;
    // The valid entries behind a damaged one, in file order (an abort over a damaged list still
    // reaches them).
    std::vector<AbortEntryBytes> readable_behind;
};

class AbortList {
public:
    AbortList();

    // Used entries, packed at the front.
    std::size_t count() const { return count_; }
    AbortUnit unit(std::size_t index) const { return decode_abort_entry(entries_.at(index)); }
    const AbortEntryBytes& entry(std::size_t index) const { return entries_.at(index); }

    // Walks from the front while the entries are valid; the first invalid entry and every slot behind
    // it become empty, so the used entries stay packed and no stale record hides behind them.
    std::size_t recount();
    void clear();

    // The used entry with that address, skipping `except`; -1 when none.
    int find_address(std::uint32_t ip, int except = -1) const;
    // Stores the unit at a used index or at the first free slot (a newly used slot adds 1 to the
    // count). False when the index is neither.
    bool store_at(std::size_t index, const AbortUnit& unit);
    // Stores a new unit over the entry with its address, else in the first free slot. The index
    // stored at, or -1 when the list is full.
    int add(const AbortUnit& unit);
    // Deletes a used entry: the last used entry moves into its slot and the count drops by 1.
    bool remove(std::size_t index);
    // Sets the status text of a used entry.
    void set_status(std::size_t index, const std::string& status);

    // "site_info.dat" image: the header (version 1, entry size 64, the count) and the used entries.
    Bytes encode_file() const;
    // Reads an image into an emptied list: min(header count, entries the image holds, 1,024) entries,
    // then recounts. The number of entries read, 0 when the header is not accepted (list left empty).
    std::size_t decode_file(ByteSpan image);
    // The same over a file; 0 when it cannot be read. A missing file is an empty list read whole.
    std::size_t read_file(const std::string& path);
    // What the last decode_file or read_file found.
    const AbortListReading& reading() const { return reading_; }
    // The file now holds this list (it was written).
    void set_read_whole() { reading_ = {}; }
    // Replaces the file with the image of the used entries, never leaving it half-written.
    bool write_file(const std::string& path) const;

private:
    std::vector<AbortEntryBytes> entries_;
    std::size_t count_ = 0;
    AbortListReading reading_;
};

}  // namespace ondrel
