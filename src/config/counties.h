// The counties block: the unit's list of up to 64 served locations, each with its county
// subdivisions. Entry 0 is the county of license. Non-empty entries need not be contiguous here;
// the unit's image packs them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.h"
#include "config/location_table.h"

namespace ondrel {

struct CountyEntry {
    static constexpr std::size_t kSize = 24;

    std::uint32_t code = 0;          // location code; anything outside 1,000..99,999 makes the entry empty
    std::uint16_t state = 0;         // always code / 1000
    std::uint16_t subdivisions = 0;  // bits 0..8, kAllSubdivisions = all
    // Bytes 8..17 are reserved and always stored as zero; bytes 18..23 are kept as stored.
    std::array<std::uint8_t, 6> reserved18{};

    bool empty() const { return !is_location_code(code); }
    friend bool operator==(const CountyEntry&, const CountyEntry&) = default;
};

class CountiesBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("TiEs", "CoUn"), 1, 1536, 24, "counties"};
    static constexpr std::size_t kEntryCount = 64;
    static constexpr std::size_t kUnitImageSize = 4 + kEntryCount * CountyEntry::kSize;  // 1,540
    static constexpr std::size_t kLegacyRecordSize = 98;
    static constexpr std::size_t kLegacySectionSize = kEntryCount * kLegacyRecordSize;  // 6,272
    static constexpr std::size_t kUnitCountyRecordMin = 96;
    static constexpr const char* kTooManyCountiesMessage = "A maximum of 64 counties is supported.";

    std::array<CountyEntry, kEntryCount> entries{};

    CountiesBlock() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    // All 64 entries empty.
    void set_defaults() override { clear_entries(-1, -1); }
    void validate() override { validate_entries(-1); }
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    // Empties entries first..last; an index outside 0..63 means all 64.
    void clear_entries(int first, int last);
    // Validates entry index, or all 64 when the index is outside 0..63.
    void validate_entries(int index);

    // Index of the first entry with that code, -1 when none.
    int find_entry(std::uint32_t code) const;
    // By location name as location_by_name() reads it ("Baldwin, GA"); -1 when none.
    int find_entry(std::string_view name) const;
    // Replaces the entry with the same code, else fills the first empty entry, and validates it.
    // Returns the entry's index; -1 (nothing changed) for an invalid code or a full list.
    int put_entry(const CountyEntry& entry);
    // Empties the first entry with that code.
    void remove_entry(std::uint32_t code);
    std::size_t count() const;

    // Adds the operator's picks: each new location gets all subdivisions; a state's whole-state entry
    // is added first when missing (not for marine areas); locations already listed are skipped.
    // Returns false, having added the picks that fitted, when the list would exceed 64 entries
    // (the editor then shows kTooManyCountiesMessage).
    bool add_locations(std::span<const std::uint32_t> codes);

    // "All Locations" for a list without a valid code; otherwise the listed valid codes joined by
    // ", ", each named from the location table when it is one of this block's counties, else in decimal.
    std::string locations_text(std::span<const std::uint32_t> codes) const;
    // The subdivisions of a county of this block: "" for none, "All subdivisions", or the names of the
    // chosen parts joined by ", ". Empty when the code is not in the block.
    std::string subdivisions_text(std::uint32_t code) const;

    // The unit's image (1,540 bytes, big-endian): byte 1 the number of counties (1 when there are
    // none), then 64 slots with the counties packed to the front.
    Bytes to_unit_image() const;
    // Refuses (false, record unchanged) an image shorter than 1,540 bytes. Byte 3 names the packed
    // entry that is the county of license; it is moved to entry 0.
    bool from_unit_image(ByteSpan image);
    // The per-county record of the unit's per-index query (longer than 95 bytes; for index 0 the
    // fields begin 7 bytes later). False, record unchanged, for a bad index or a short record.
    bool from_unit_county_record(int index, ByteSpan record);

    // Takes the counties from the legacy "COUNTIES" section (64 records of 98 bytes). The county of
    // license (first record with byte 96 set) becomes entry 0. legacy_codes_out receives the 64 raw
    // codes in record order, before that move and unvalidated, for the conversion of older device
    // tables. A section shorter than 6,272 bytes leaves all entries empty, fills legacy_codes_out
    // with 64 zeros and returns false.
    bool load_legacy(ByteSpan counties_section, std::vector<std::int32_t>& legacy_codes_out);

    friend bool operator==(const CountiesBlock& a, const CountiesBlock& b) { return a.entries == b.entries; }

private:
    void validate_entry(CountyEntry& e) const;
};

// "Northwest, Central" for a subdivision mask; "All subdivisions" for all nine, "" for none.
std::string subdivisions_text_of(std::uint16_t mask);

}  // namespace ondrel
