// The system settings block: the unit-wide EAS and operating settings of the general page (time zone,
// logging, printer, automatic weekly test window, alert language, EAN behaviour, login lockout,
// station identifier, originator) and the site name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/config_block.h"

namespace ondrel {

class SystemSettingsBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("Em+I", "SYst"), 3, 176, 176, "system_settings"};
    static constexpr std::size_t kImageSize = 176;
    static constexpr std::size_t kLegacySystemSize = 57;   // "SYSTEMRC"
    static constexpr std::size_t kLegacyEasSize = 33;      // "EAS CNFG"

    enum RwtMode : std::uint8_t { kRwtDisabled = 0, kRwtCountyOfLicense = 1, kRwtSelectedCounties = 2 };
    enum Language : std::uint8_t { kEnglish = 1, kSpanish = 2, kEnglishAndSpanish = 3 };

    std::uint16_t time_zone = 1;  // index into time_zone_table()
    std::uint16_t reserved10 = 0;
    std::uint16_t log_options = 0;  // bit 0 user activity, bit 1 network devices
    std::uint8_t printer = 0;       // 0 off, 1 on, or 60..120 lines
    std::uint8_t short_weekly_test_text = 0;
    std::uint8_t rwt_all_counties = 0;  // front panel RWT includes all counties
    std::uint8_t rwt_mode = kRwtDisabled;
    std::uint8_t rwt_earliest_day = 1;  // 1 = Sunday
    std::uint8_t rwt_latest_day = 7;    // 7 = Saturday
    std::uint8_t rwt_earliest_hour = 0;
    std::uint8_t rwt_latest_hour = 23;
    std::uint8_t unit_setting = 0;
    std::uint8_t playback_delay = 0;  // seconds of delay of analog playback after network alerts
    std::uint8_t custom_messages = 0;
    std::uint8_t alert_language = kEnglish;
    std::uint8_t cap_alerts = 0;
    std::uint8_t ean_united_states = 1;
    std::uint8_t ean_audio_channel = 6;
    std::uint16_t lockout_minutes = 1;
    std::uint8_t lockout_attempts = 3;
    std::uint8_t lockout_interfaces = 1;  // bits 0..1 telephone/modem, bit 2 Ethernet
    std::uint8_t national_location_code = 1;
    std::uint8_t ean_filter_ignores_location = 0;
    std::uint8_t ean_all_equipment = 1;
    std::array<std::uint8_t, 20> reserved39{};
    std::string unit_id = "0";
    std::string originator = "EAS";
    std::string station_id = "Salvect";

    SystemSettingsBlock() { SystemSettingsBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    // Versions 1 to 4 are accepted; 1 and 2 lack fields that later versions added.
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    std::string site_name() const { return site_name_; }
    void set_site_name(const std::string& name) { site_name_ = name.substr(0, 31); }

    // The unit's 176-byte image (validated copy): 16-bit numbers big-endian, texts as characters
    // followed by a zero byte.
    Bytes to_unit_image() const;
    // False (record unchanged) when shorter than 176 bytes.
    bool from_unit_image(ByteSpan image);
    // Older units: a status of at least 16 bytes and configuration bytes of at least 32.
    bool from_short_status(ByteSpan status, ByteSpan config);
    // The "SYSTEMRC" (57 bytes) and "EAS CNFG" (33 bytes) sections of a legacy file. The record is
    // reset to its defaults first; false when either section is short. legacy_flag is set when bits
    // 0..1 of "SYSTEMRC" byte 8 are not both zero (false when the sections are short).
    bool load_legacy(ByteSpan systemrc, ByteSpan eas_cnfg, bool& legacy_flag);

    friend bool operator==(const SystemSettingsBlock& a, const SystemSettingsBlock& b) {
        return a.encode_file() == b.encode_file();
    }

private:
    void encode(MutableByteSpan b, bool unit_form) const;
    void decode(ByteSpan b, bool unit_form);
    void validate_rwt_window();

    std::string site_name_;

    struct Plain {};
    explicit SystemSettingsBlock(Plain) {}
};

}  // namespace ondrel
