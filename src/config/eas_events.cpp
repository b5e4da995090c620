/*
 * Converts the EAS events block between its file form, the unit's 1,536-byte image, the unit's
 * per-event records and the legacy EVENTSDB section. Each reader fills entries from bytes, then
 * validate() forces every entry into its ranges and takes class bits from the event code table.
 * The file form and the unit image share the 24-byte entry layout through read_entry and
 * write_entry, and differ only in how the code is stored.
 */
#include "config/eas_events.h"

namespace ondrel {
namespace {

// Entry layout, shared by the file form and the unit image (all single bytes but the code).
constexpr std::size_t kCodeAt = 0, kEnableAt = 4, kClassAt = 5, kTimingAt = 6, kAlertTypeAt = 7, kReserved8At = 8,
                      kOptionsAt = 9, kPriorityAt = 11, kCustomAt = 12;
constexpr std::size_t kCodeCapacity = 3;
constexpr std::uint8_t kDefaultTiming = 15, kStoredTiming = 1, kMaxPriority = 15;

// Per-event record of the unit.
constexpr std::size_t kUnitEnableAt = 46, kUnitTimingAt = 50, kUnitPriorityAt = 55;
constexpr std::uint8_t kUnitMinPriority = 3;  // lower values mean "use the table's"

// Legacy "EVENTSDB" record.
constexpr std::size_t kLegacyEnableAt = 48, kLegacyTimingAt = 52, kLegacyPriorityAt = 57;

// Older records mark an enabled event with bit 0 and one of the forwarding bits; bit 1 is the one
// the unit acts on.
std::uint8_t unit_enable_flags(std::uint8_t f) {
    // Bit 0 together with bit 1 or bit 2 sets bit 1: 0x05 becomes 0x07, while 0x01 alone or 0x04
    // alone is returned unchanged.
    if ((f & 1) && (f & 6)) f |= 2;
    return f;
}

// Reads the code with the reader that matches how write_entry stores it for the chosen form; bytes
// 10 and 13..23 are not read.
void read_entry(EventEntry& e, ByteSpan b, bool unit_image) {
    e.code = unit_image ? get_chars(b, kCodeAt, kCodeCapacity) : get_text(b, kCodeAt, kCodeCapacity);
    e.enable_flags = b[kEnableAt];
    e.class_bits = b[kClassAt];
    e.timing = b[kTimingAt];
    e.alert_type = b[kAlertTypeAt];
    e.reserved8 = b[kReserved8At];
    e.options = b[kOptionsAt];
    e.priority = b[kPriorityAt];
    e.custom = b[kCustomAt];
}

void write_entry(const EventEntry& e, MutableByteSpan b, bool unit_image) {
    // In the unit image the code takes four bytes and is cut to its first three characters; the
    // file form stores it as a three-character text.
    if (unit_image)
        put_chars(b, kCodeAt, kCodeCapacity + 1, e.code.substr(0, kCodeCapacity));
    else
        put_text(b, kCodeAt, kCodeCapacity, e.code);
    b[kEnableAt] = e.enable_flags;
    b[kClassAt] = e.class_bits;
    b[kTimingAt] = e.timing;
    b[kAlertTypeAt] = e.alert_type;
    b[kReserved8At] = e.reserved8;
    b[kOptionsAt] = e.options;
    b[kPriorityAt] = e.priority;
    b[kCustomAt] = e.custom;
}

Bytes encode_entries(const std::array<EventEntry, EasEventsBlock::kEntryCount>& entries, bool unit_image) {
    // The buffer starts zeroed, so bytes 10 and 13..23 of every entry, which write_entry never
    // touches, go out as zero; 64 entries of 24 bytes give 1,536.
    Bytes out(EasEventsBlock::kEntryCount * EventEntry::kSize, 0);
    for (std::size_t i = 0; i < entries.size(); ++i)
        write_entry(entries[i], MutableByteSpan(out).subspan(i * EventEntry::kSize, EventEntry::kSize), unit_image);
    return out;
}

// A custom code is the operator's bytes; the JSON form shows only printable ones.
std::string printable(std::string s) {
    // Any byte outside 32..126 becomes '?': a code of A, 0x01, B shows as A?B.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return s;
}

}  // namespace

void EasEventsBlock::set_defaults() {
    const auto& table = event_codes();
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        EventEntry& e = entries[i];
        e = EventEntry{};
        if (i >= table.size()) continue;
        e.code = std::string(table[i].code);
        // Entries 0..3 get kEnabled and every other table entry gets 2; entries 62 and 63 stay
        // empty.
        e.enable_flags = i <= 3 ? EventEntry::kEnabled : 2;
        e.class_bits = table[i].class_bits;
        e.timing = i <= 1 ? kStoredTiming : kDefaultTiming;
        e.alert_type = table[i].alert_type;
        e.priority = table[i].priority;
    }
    validate();
}

void EasEventsBlock::validate_entry(std::size_t i) {
    EventEntry& e = entries[i];
    // Entries 62 and 63 have no table row and are always reset to empty.
    if (i >= kEventCodeCount) {
        e = EventEntry{};
        return;
    }
    const EventCode& t = event_codes()[i];
    // Only entries 60 and 61 keep an own code, and only when it has exactly three characters and
    // custom was non-zero; custom becomes 1 or 0, and a non-custom entry takes the table code.
    e.custom = (i >= kFirstCustomEvent && e.code.size() == kCodeCapacity && e.custom != 0) ? 1 : 0;
    if (!e.custom) e.code = std::string(t.code);
    // Bits 0..1 are kept and a non-zero value gets bit 1 below: 1 becomes 3, 2 stays 2.
    e.enable_flags &= 3;
    e.class_bits = t.class_bits;
    // An alert type above 3 or a priority above 15 falls back to the table's value.
    if (e.alert_type > kAlertEmergency) e.alert_type = t.alert_type;
    e.options &= 0x0F;
    if (e.priority > kMaxPriority) e.priority = t.priority;
    if (e.enable_flags != 0) e.enable_flags |= 2;
    // The timing value and the byte at offset 8 are always stored fixed, whatever was read.
    e.timing = kStoredTiming;
    e.reserved8 = 0;
}

void EasEventsBlock::validate_events(int index) {
    // An index in 0..63 validates that entry alone; anything else, such as the -1 from validate(),
    // validates all 64.
    if (index >= 0 && index < static_cast<int>(kEntryCount)) {
        validate_entry(static_cast<std::size_t>(index));
        return;
    }
    for (std::size_t i = 0; i < kEntryCount; ++i) validate_entry(i);
}

bool EasEventsBlock::decode_file(ByteSpan data, std::int32_t version) {
    if (version != kSpec.version || data.size() < static_cast<std::size_t>(kSpec.shortest)) return false;
    // The number of whole entries present: 1,488 bytes give 62, 1,536 or more give 64; entries not
    // present stay empty.
    std::size_t n = std::min(kEntryCount, data.size() / EventEntry::kSize);
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        entries[i] = EventEntry{};
        if (i < n) read_entry(entries[i], data.subspan(i * EventEntry::kSize, EventEntry::kSize), false);
    }
    validate();
    return true;
}

Bytes EasEventsBlock::encode_file() const { return encode_entries(entries, false); }

nlohmann::ordered_json EasEventsBlock::to_json() const {
    auto list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kEventCodeCount; ++i) {
        const EventEntry& e = entries[i];
        list.push_back({{"index", i},
                        {"code", printable(e.code)},
                        {"name", printable(event_name(e.code, static_cast<int>(i)))},
                        {"custom", e.custom != 0},
                        {"enable_flags", e.enable_flags},
                        {"class_bits", e.class_bits},
                        {"timing", e.timing},
                        {"alert_type", e.alert_type},
                        {"options", e.options},
                        {"priority", e.priority}});
    }
    return {{"events", list}};
}

int EasEventsBlock::event_index(std::string_view code) const {
    // The table is searched first, so an own code equal to a table code resolves to the table row.
    if (code.size() != kCodeCapacity) return -1;
    int i = event_code_index(code);
    if (i >= 0) return i;
    for (std::size_t c = kFirstCustomEvent; c < kEventCodeCount; ++c)
        if (entries[c].code == code) return static_cast<int>(c);
    return -1;
}

std::string EasEventsBlock::event_name(std::string_view code, int index) const {
    if ((index < 0 || index >= static_cast<int>(kEventCodeCount)) && code.size() == kCodeCapacity)
        index = event_index(code);
    if (index < 0 || index >= static_cast<int>(kEventCodeCount)) return {};
    const EventEntry& e = entries[static_cast<std::size_t>(index)];
    // For an entry with an own code the name is the code passed in when it has three characters,
    // else the stored code.
    if (static_cast<std::size_t>(index) >= kFirstCustomEvent && e.custom)
        return code.size() == kCodeCapacity ? std::string(code) : e.code;
    return std::string(event_codes()[static_cast<std::size_t>(index)].name);
}

Bytes EasEventsBlock::to_unit_image() const {
    // Validates a copy, so the image is normalised while this block stays as it is.
    EasEventsBlock v = *this;
    v.validate();
    return encode_entries(v.entries, true);
}

bool EasEventsBlock::from_unit_image(ByteSpan image) {
    if (image.size() < kUnitImageSize) return false;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        entries[i] = EventEntry{};
        read_entry(entries[i], image.subspan(i * EventEntry::kSize, EventEntry::kSize), true);
    }
    validate();
    return true;
}

bool EasEventsBlock::from_unit_event_record(int index, ByteSpan record) {
    if (index < 0 || index >= static_cast<int>(kEventCodeCount) || record.size() < kUnitEventRecordMin) return false;
    const EventCode& t = event_codes()[static_cast<std::size_t>(index)];
    std::string code = get_chars(record, 0, kCodeCapacity);
    if (code != t.code) return false;
    EventEntry& e = entries[static_cast<std::size_t>(index)];
    e.code = code;
    e.custom = 0;  // the unit reports the table code for this entry
    e.enable_flags = unit_enable_flags(record[kUnitEnableAt]);
    e.reserved8 = 0;
    e.options = 0;
    // Read as a big-endian 16-bit value and cut to its low byte; validate_events then stores it as
    // 1.
    e.timing = static_cast<std::uint8_t>(get_be16(record, kUnitTimingAt));
    // A unit priority below 3 takes the table's: 2 in the record for row 45 (TOR) gives 14.
    e.priority = record[kUnitPriorityAt] >= kUnitMinPriority ? record[kUnitPriorityAt] : t.priority;
    e.class_bits = t.class_bits;
    e.alert_type = t.alert_type;
    validate_events(index);
    return true;
}

bool EasEventsBlock::load_legacy(ByteSpan eventsdb_section) {
    if (eventsdb_section.size() < kLegacySectionSize) {
        set_defaults();
        return false;
    }
    const auto& table = event_codes();
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        EventEntry& e = entries[i];
        e = EventEntry{};
        if (i >= kEventCodeCount) continue;
        // Record i starts at i × 98: record 61 spans bytes 5,978..6,075, the last of the 6,076 the
        // size check requires.
        ByteSpan r = eventsdb_section.subspan(i * kLegacyRecordSize, kLegacyRecordSize);
        // This code is not kept: custom stays 0, so validate() replaces it with the table code.
        e.code = get_text(r, 0, kCodeCapacity);
        e.enable_flags = unit_enable_flags(r[kLegacyEnableAt]);
        e.timing = r[kLegacyTimingAt];
        e.priority = r[kLegacyPriorityAt];
        e.class_bits = table[i].class_bits;
        e.alert_type = table[i].alert_type;
    }
    validate();
    return true;
}

}  // namespace ondrel
