// The EAS events block: the unit's settings for each of the 62 event codes it knows (entry index =
// row of the event code table), plus two unused entries that are always empty. Shares its changed
// mark with the text and EAN block; both are always written back together.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_block.h"
#include "config/event_table.h"

namespace ondrel {

struct EventEntry {
    static constexpr std::size_t kSize = 24;
    static constexpr std::uint8_t kEnabled = 3;  // what the editor stores for an enabled event

    std::string code;               // text[3]: the table code, or the operator's own code (custom)
    std::uint8_t enable_flags = 0;  // bits 0..1; non-zero always has bit 1
    std::uint8_t class_bits = 0;    // always the table's
    std::uint8_t timing = 0;        // stored as 1
    std::uint8_t alert_type = 0;    // AlertType
    std::uint8_t reserved8 = 0;     // stored as 0
    std::uint8_t options = 0;       // low 4 bits
    std::uint8_t priority = 0;      // 0..15
    std::uint8_t custom = 0;        // 1: code is the operator's own (entries 60 and 61 only)
    // Bytes 10 (reserved) and 13..23 (an always-empty text[10]) are stored as zero.

    friend bool operator==(const EventEntry&, const EventEntry&) = default;
};

class EasEventsBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("VenT", "eAsE"), 1, 1536, 1488, "eas_events"};
    static constexpr std::size_t kEntryCount = 64;
    static constexpr std::size_t kUnitImageSize = kEntryCount * EventEntry::kSize;  // 1,536
    static constexpr std::size_t kUnitEventRecordMin = 84;
    static constexpr std::size_t kLegacyRecordSize = 98;
    static constexpr std::size_t kLegacySectionSize = kEventCodeCount * kLegacyRecordSize;  // 6,076

    std::array<EventEntry, kEntryCount> entries{};

    EasEventsBlock() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    // Every event at its table defaults: entries 0..3 enabled, the others with enable flags 2.
    void set_defaults() override;
    void validate() override { validate_events(-1); }
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    // Validates entry index, or all 64 when the index is outside 0..63.
    void validate_events(int index);

    // A three-character code: its table row, else 60 or 61 when that entry holds the code; -1 otherwise.
    int event_index(std::string_view code) const;
    // The event's name: the custom code itself for entries 60 and 61 with a custom code, else the
    // table name; the index is looked up from the code when it is outside 0..61. Empty when unknown.
    std::string event_name(std::string_view code, int index = -1) const;

    // The unit's image (1,536 bytes): each entry as stored, but with the code as three characters
    // and a zero byte.
    Bytes to_unit_image() const;
    // Refuses (false, record unchanged) an image shorter than 1,536 bytes.
    bool from_unit_image(ByteSpan image);
    // One event from the unit's per-event record (at least 84 bytes). False, nothing changed, for a
    // bad index, a short record, or a record whose code is not the table code of the index.
    bool from_unit_event_record(int index, ByteSpan record);

    // Takes the events from the legacy "EVENTSDB" section (62 records of 98 bytes). A section shorter
    // than 6,076 bytes gives the defaults and returns false.
    bool load_legacy(ByteSpan eventsdb_section);

    friend bool operator==(const EasEventsBlock& a, const EasEventsBlock& b) { return a.entries == b.entries; }

private:
    void validate_entry(std::size_t i);
};

}  // namespace ondrel
