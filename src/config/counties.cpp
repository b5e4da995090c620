/*
 * Keeps a fixed table of county entries, each a location code, the state derived from it and a
 * subdivision mask. The table moves between the little-endian file form, the unit's big-endian
 * image, per-county unit records and a legacy section. Entry 0 is the county of license, and the
 * image and legacy imports swap that county into it. put_entry stores an entry over one with the
 * same code or in the first empty slot, and each stored entry is validated.
 */
#include "config/counties.h"

#include <algorithm>

namespace ondrel {
namespace {

// Entry layout, shared by the file form (little-endian) and the unit image slots (big-endian).
constexpr std::size_t kCodeAt = 0, kStateAt = 4, kMaskAt = 6, kReserved18At = 18;

// Unit image: byte 1 the county count, byte 3 the county of license, slots from offset 4.
constexpr std::size_t kImageCountAt = 1, kImageLicenseAt = 3, kImageSlotsAt = 4;

// Legacy "COUNTIES" record: code at 0, mask at 8, county-of-license mark at 96.
constexpr std::size_t kLegacyCodeAt = 0, kLegacyMaskAt = 8, kLegacyLicenseAt = 96;

// Per-county record of the unit; the record of entry 0 carries 7 bytes more in front.
constexpr std::size_t kUnitRecordCodeAt = 0, kUnitRecordMaskAt = 8, kUnitRecordLicenseShift = 7;

// The state is left at its default; validate_entry derives it from the code.
CountyEntry make_entry(std::uint32_t code, std::uint16_t mask) {
    CountyEntry e;
    e.code = code;
    e.subdivisions = mask;
    return e;
}

}  // namespace

// Bits 0 through 8 name subdivisions 1 through 9, joined by commas, so a mask of 5 lists
// subdivisions 1 and 3. A mask holding every bit of kAllSubdivisions gives the single phrase, and
// an empty mask gives an empty string.
std::string subdivisions_text_of(std::uint16_t mask) {
    mask &= kAllSubdivisions;
    if (mask == 0) return {};
    if (mask == kAllSubdivisions) return "All subdivisions";
    std::string s;
    for (unsigned bit = 0; bit < 9; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (!s.empty()) s += ", ";
        s += subdivision_name(bit + 1);
    }
    return s;
}

void CountiesBlock::validate_entry(CountyEntry& e) const {
    // An empty entry is reset to a default entry in every field.
    if (e.empty()) {
        e = CountyEntry{};
        return;
    }
    // The state is the code's thousands: code 48113 gives state 48.
    e.state = static_cast<std::uint16_t>(e.code / 1000);
    e.subdivisions &= kAllSubdivisions;
}

void CountiesBlock::clear_entries(int first, int last) {
    // A bound outside the table clears the whole table, which is how (-1, -1) is used; a first
    // above last clears nothing.
    if (first < 0 || last < 0 || first >= static_cast<int>(kEntryCount) || last >= static_cast<int>(kEntryCount)) {
        first = 0;
        last = static_cast<int>(kEntryCount) - 1;
    }
    for (int i = first; i <= last; ++i) entries[static_cast<std::size_t>(i)] = CountyEntry{};
}

void CountiesBlock::validate_entries(int index) {
    // An index outside the table validates every entry.
    if (index >= 0 && index < static_cast<int>(kEntryCount)) {
        validate_entry(entries[static_cast<std::size_t>(index)]);
        return;
    }
    for (CountyEntry& e : entries) validate_entry(e);
}

bool CountiesBlock::decode_file(ByteSpan data, std::int32_t version) {
    if (version != kSpec.version) return false;
    // A shorter stored block defines only its own entries; the rest start empty.
    clear_entries(-1, -1);
    // Only whole entries are taken; a trailing partial entry and anything past kEntryCount entries
    // are ignored.
    std::size_t n = std::min(kEntryCount, data.size() / CountyEntry::kSize);
    for (std::size_t i = 0; i < n; ++i) {
        ByteSpan b = data.subspan(i * CountyEntry::kSize, CountyEntry::kSize);
        CountyEntry& e = entries[i];
        e.code = get_le32(b, kCodeAt);
        e.state = get_le16(b, kStateAt);
        e.subdivisions = get_le16(b, kMaskAt);
        std::copy_n(b.begin() + kReserved18At, e.reserved18.size(), e.reserved18.begin());
    }
    validate();
    return true;
}

Bytes CountiesBlock::encode_file() const {
    // Every slot is written, empty ones as zeros, so each entry keeps its index in the file form.
    Bytes out(static_cast<std::size_t>(kSpec.length), 0);
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const CountyEntry& e = entries[i];
        MutableByteSpan b = MutableByteSpan(out).subspan(i * CountyEntry::kSize, CountyEntry::kSize);
        put_le32(b, kCodeAt, e.code);
        put_le16(b, kStateAt, e.state);
        put_le16(b, kMaskAt, e.subdivisions);
        std::copy(e.reserved18.begin(), e.reserved18.end(), b.begin() + kReserved18At);
    }
    return out;
}

nlohmann::ordered_json CountiesBlock::to_json() const {
    auto list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const CountyEntry& e = entries[i];
        if (e.empty()) continue;
        const LocationRow* row = location_by_code(e.code);
        list.push_back({{"index", i},
                        {"code", e.code},
                        {"state", e.state},
                        {"name", row ? location_label(*row) : std::string()},
                        {"subdivision_mask", e.subdivisions},
                        {"subdivisions", subdivisions_text_of(e.subdivisions)}});
    }
    // Entry 0 is the county of license, reported as 0 when it is empty.
    return {{"county_of_license", entries[0].empty() ? 0u : entries[0].code}, {"entries", list}};
}

int CountiesBlock::find_entry(std::uint32_t code) const {
    for (std::size_t i = 0; i < kEntryCount; ++i)
        if (!entries[i].empty() && entries[i].code == code) return static_cast<int>(i);
    return -1;
}

int CountiesBlock::find_entry(std::string_view name) const {
    const LocationRow* row = location_by_name(name);
    return row ? find_entry(row->code) : -1;
}

int CountiesBlock::put_entry(const CountyEntry& entry) {
    if (entry.empty()) return -1;
    int index = find_entry(entry.code);
    // With no entry of the same code, the first empty slot takes it; a full table returns -1.
    if (index < 0) {
        auto it = std::find_if(entries.begin(), entries.end(), [](const CountyEntry& e) { return e.empty(); });
        if (it == entries.end()) return -1;
        index = static_cast<int>(it - entries.begin());
    }
    entries[static_cast<std::size_t>(index)] = entry;
    validate_entries(index);
    return index;
}

void CountiesBlock::remove_entry(std::uint32_t code) {
    int index = find_entry(code);
    // Later entries are not moved up, so put_entry fills the freed slot next.
    if (index >= 0) clear_entries(index, index);
}

std::size_t CountiesBlock::count() const {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const CountyEntry& e) { return !e.empty(); }));
}

bool CountiesBlock::add_locations(std::span<const std::uint32_t> codes) {
    auto add = [&](std::uint32_t code) {
        if (find_entry(code) >= 0) return true;
        return put_entry(make_entry(code, kAllSubdivisions)) >= 0;
    };
    for (std::uint32_t code : codes) {
        // Each valid code also brings its statewide entry, state times 1000, ahead of it unless
        // the state is a marine area. So 48113 adds 48000 and then 48113, both with every
        // subdivision. Codes already present keep their own masks, and the first add that finds
        // the table full returns false, keeping the earlier adds.
        if (!is_location_code(code)) continue;
        std::uint32_t state = code / 1000;
        if (!is_marine_area(state) && !add(state * 1000)) return false;
        if (!add(code)) return false;
    }
    return true;
}

std::string CountiesBlock::locations_text(std::span<const std::uint32_t> codes) const {
    std::string text;
    for (std::uint32_t code : codes) {
        if (!is_location_code(code)) continue;
        // A name is shown only for a code in the table that the location list knows; other valid
        // codes show as numbers, and invalid codes are skipped.
        const LocationRow* row = find_entry(code) >= 0 ? location_by_code(code) : nullptr;
        if (!text.empty()) text += ", ";
        text += row ? std::string(row->name) : std::to_string(code);
    }
    return text.empty() ? "All Locations" : text;
}

std::string CountiesBlock::subdivisions_text(std::uint32_t code) const {
    int index = find_entry(code);
    return index < 0 ? std::string() : subdivisions_text_of(entries[static_cast<std::size_t>(index)].subdivisions);
}

Bytes CountiesBlock::to_unit_image() const {
    // Validates a copy, so the const record is still sent in range.
    CountiesBlock v = *this;
    v.validate();
    Bytes out(kUnitImageSize, 0);
    std::size_t slot = 0;
    for (const CountyEntry& e : v.entries) {
        if (e.empty()) continue;
        // Non-empty entries are packed into consecutive slots, so gaps in the table close up; the
        // license byte at 3 stays zero.
        MutableByteSpan b = MutableByteSpan(out).subspan(kImageSlotsAt + slot * CountyEntry::kSize, CountyEntry::kSize);
        put_be32(b, kCodeAt, e.code);
        put_be16(b, kStateAt, e.state);
        put_be16(b, kMaskAt, e.subdivisions);
        ++slot;  // bytes 8..16 of the slot carry the reserved fields, which are always zero
    }
    // A table with no entries still reports a count of 1.
    out[kImageCountAt] = static_cast<std::uint8_t>(slot == 0 ? 1 : slot);
    return out;
}

bool CountiesBlock::from_unit_image(ByteSpan image) {
    if (image.size() < kUnitImageSize) return false;
    clear_entries(-1, -1);
    std::size_t n = 0;
    for (std::size_t slot = 0; slot < kEntryCount; ++slot) {
        ByteSpan b = image.subspan(kImageSlotsAt + slot * CountyEntry::kSize, CountyEntry::kSize);
        std::uint32_t code = get_be32(b, kCodeAt);
        // Slots with invalid codes are skipped and the rest are packed from entry 0 on, so the
        // license byte indexes this packed order.
        if (!is_location_code(code)) continue;
        CountyEntry& e = entries[n++];
        e.code = code;
        e.state = get_be16(b, kStateAt);
        e.subdivisions = get_be16(b, kMaskAt);
    }
    std::size_t license = image[kImageLicenseAt];
    // The county of license is swapped into entry 0 only when its index is nonzero, inside the
    // table and holds an entry.
    if (license != 0 && license < kEntryCount && !entries[license].empty()) std::swap(entries[0], entries[license]);
    validate();
    return true;
}

bool CountiesBlock::from_unit_county_record(int index, ByteSpan record) {
    if (index < 0 || index >= static_cast<int>(kEntryCount) || record.size() < kUnitCountyRecordMin) return false;
    // The record of entry 0 carries 7 bytes in front, so its code is read at 7 and its mask at 15
    // instead of 0 and 8.
    std::size_t at = index == 0 ? kUnitRecordLicenseShift : 0;
    entries[static_cast<std::size_t>(index)] =
        make_entry(get_be32(record, at + kUnitRecordCodeAt), get_be16(record, at + kUnitRecordMaskAt));
    validate_entries(index);
    return true;
}

bool CountiesBlock::load_legacy(ByteSpan counties_section, std::vector<std::int32_t>& legacy_codes_out) {
    clear_entries(-1, -1);
    legacy_codes_out.assign(kEntryCount, 0);
    // A short section leaves an empty table and all-zero codes.
    if (counties_section.size() < kLegacySectionSize) return false;
    int license = -1;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        ByteSpan r = counties_section.subspan(i * kLegacyRecordSize, kLegacyRecordSize);
        std::uint32_t code = get_le32(r, kLegacyCodeAt);
        legacy_codes_out[i] = static_cast<std::int32_t>(code);
        entries[i] = make_entry(code, get_le16(r, kLegacyMaskAt));
        // The first record with a nonzero mark at byte 96 is the county of license;
        // legacy_codes_out keeps the section's order from before the swap.
        if (license < 0 && r[kLegacyLicenseAt] != 0) license = static_cast<int>(i);
    }
    if (license > 0) std::swap(entries[0], entries[static_cast<std::size_t>(license)]);
    validate();
    return true;
}

}  // namespace ondrel
