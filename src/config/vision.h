// The vision overlay block: up to 8 video overlay devices that show alert text, images and a station
// logo on video, with their addresses, ports, locations, trigger inputs and image positions, and one
// set of crawl and static-text display settings shared by all of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/config_block.h"
#include "config/device_table.h"

namespace ondrel {

// One 864-byte entry. Entries 0..14 are device entries; entry 15 is the display settings entry, which
// uses the flags and the display fields (600..839). Device entries carry a copy of the display fields,
// which the unit record fills from the display settings entry.
struct VisionEntry {
    static constexpr std::uint32_t kFlagStreamingAudio = 0x01;  // device: streaming audio for open-ended messages
    static constexpr std::uint32_t kFlagBold = 0x02;            // display: bold text
    static constexpr std::uint32_t kFlagImagesOnTop = 0x08;     // display: images on top
    static constexpr std::uint32_t kDefaultPort = 59901, kDefaultUdpPort = 59902, kFixedValue = 8000;
    static constexpr const char* kLogOnText = "volkari";

    // device fields
    std::uint32_t flags = 6;
    std::uint32_t ip = 0;  // network order
    std::uint32_t port = kDefaultPort;
    std::string name;  // text[31]
    std::uint32_t udp_port = kDefaultUdpPort;
    std::uint32_t ip_copy = 0;
    std::uint32_t fixed52 = kFixedValue;
    std::uint32_t location_count = 1;
    LocationList locations{};
    std::string log_on_text1 = kLogOnText;  // text[127]
    std::string log_on_text2 = kLogOnText;  // text[127]
    std::string text444;                    // text[127], always empty
    std::uint32_t fixed572 = 1;
    std::uint32_t use_gpi2 = 0;
    std::uint32_t use_gpi4 = 0;
    std::uint32_t full_screen = 0;
    std::uint32_t background = 0x101010FF;  // RGB << 8, low byte 0xFF with full screen replacement
    std::uint32_t resolution = 1;           // 1 "525", 2 "720", 3 "1080"
    std::uint32_t fixed596 = 0;
    // display fields
    std::uint32_t fixed600 = 0;
    std::uint32_t show_static_text = 0;
    std::string text608;  // text[127], always empty
    std::uint32_t fixed736 = 1;
    std::uint32_t fixed740 = 1;
    std::uint32_t static_text_position = 400;
    std::uint32_t crawl_position = 440;
    std::uint32_t crawl_speed = 2;
    std::uint32_t fixed756 = 0;
    std::uint32_t crawl_repeats = 1;
    std::uint32_t static_font = 2;
    std::uint32_t static_font_size = 30;
    std::array<std::uint32_t, 3> static_colours{};  // colour in bits 8..31
    std::uint32_t crawl_font = 2;
    std::uint32_t crawl_font_size = 30;
    std::array<std::uint32_t, 12> crawl_colours{};  // four groups of three
    // device image fields
    std::uint32_t show_alert_image = 0;
    std::uint32_t alert_image_x = 10;
    std::uint32_t alert_image_y = 10;
    std::uint32_t show_logo = 0;
    std::uint32_t logo_x = 10;
    std::uint32_t logo_y = 400;

    friend bool operator==(const VisionEntry&, const VisionEntry&) = default;
};

class VisionBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("OnCg", "ViSi"), 1, 13832, 13832, "vision"};
    static constexpr std::size_t kEntries = 15;     // device entries 0..14
    static constexpr std::size_t kMaxDevices = 8;   // the devices the unit serves: entries 0..7
    static constexpr std::size_t kEntrySize = 864;
    static constexpr std::size_t kUnitRecordSize = 864;
    static constexpr std::size_t kLegacyDisplaySize = 268;          // "VISN DSP"
    static constexpr std::size_t kLegacyRecordSize = 564;           // "VSN DEVS" record
    static constexpr std::size_t kLegacyDevicesSize = 8 * 564;      // "VSN DEVS", 4,512 bytes

    std::uint32_t enabled = 0;
    std::uint32_t count = 0;
    std::array<VisionEntry, kEntries> devices{};
    VisionEntry display{};  // entry 15

    VisionBlock() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;
    void after_load() override { normalise(); }

    // Validated, devices 0..7 moved to the front in order, recounted.
    void normalise();
    void recount();
    static void validate_device(VisionEntry& d);
    static void validate_display(VisionEntry& d);

    int find_device(std::uint32_t ip, int excluding = -1) const;
    // Over entries 0..7: at index 0..7, else over the device with the same address, else the first free
    // slot. -1 when the device is not valid or all 8 are taken.
    int put_device(const VisionEntry& d, int index = -1);
    bool delete_device(int index);

    // Unit image of devices first .. first + n - 1 (cut at index 7), a ranged table piece.
    Bytes to_unit_image(std::size_t first, std::size_t n) const;
    // Reads devices first .. first + n - 1 from a unit reply; a valid device 0 also gives the display
    // settings. For the first piece the header gives enabled and count. False when the data is short.
    bool from_unit_image(ByteSpan data, std::size_t first, std::size_t n);

    // "VISN DSP" (268 bytes) and "VSN DEVS" (8 records of 564 bytes), both needed; false when either
    // is short (the block is then left as it was).
    bool load_legacy(ByteSpan visn_dsp, ByteSpan vsn_devs);

    // Files below version 6.90 kept no overlay devices: the record at "TRVLMAIN" offset 80 holds the
    // SNMP trap settings (read by the SNMP block). The block gets its defaults; returns false, nothing
    // having been converted.
    bool build_from_older_tables(ByteSpan trvlmain);

    // The colour word of a record (RGB << 8 | low byte) as the unit keeps it: the 24-bit colour least
    // significant byte first in bytes 0..2, the low byte in byte 3; and back.
    static std::uint32_t colour_to_unit(std::uint32_t word);
    static std::uint32_t colour_from_unit(std::uint32_t unit);
    // The crawl speed as the unit keeps it: speed times 30, 60 or 90 for resolution 1, 2 or 3; and back
    // (2 when the value is below the factor).
    static std::uint32_t crawl_speed_to_unit(std::uint32_t speed, std::uint32_t resolution);
    static std::uint32_t crawl_speed_from_unit(std::uint32_t value, std::uint32_t resolution);

    friend bool operator==(const VisionBlock& a, const VisionBlock& b) {
        return a.enabled == b.enabled && a.count == b.count && a.devices == b.devices && a.display == b.display;
    }
};

}  // namespace ondrel
