// The network card block: the unit's Ethernet interface in four parts, each also exchanged with the
// unit on its own: main settings (ports, time-outs, server), IP settings, NTP time settings and
// digital audio file settings. Addresses keep network order (first octet in the low byte) everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "config/config_block.h"
#include "config/system_settings.h"

namespace ondrel {

// A usable static address, gateway or DNS server: not 0.0.0.0 and not multicast or above
// (first octet at most 223).
bool is_valid_host_address(std::uint32_t ip);

class NetworkCardBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("COnf", "TRVL"), 2, 436, 436, "network_card"};
    static constexpr std::size_t kRecordSize = 436;
    static constexpr std::size_t kImageHeaderSize = 8;
    static constexpr std::size_t kShortStatusSize = 26;
    static constexpr std::size_t kLegacyRecordSize = 436;      // "TRVLMAIN" of files from 6.90
    static constexpr std::size_t kLegacyDigitalSize = 32;      // "DIGTLEAS" of older files
    static constexpr std::size_t kOlderTrvlmainSize = 252;     // "TRVLMAIN" of older files
    static constexpr std::int32_t kSectionRecordVersion = 0x6005A;  // 6.90
    static constexpr std::size_t kCommandPrefixSize = 13;

    enum class Part { main, ip, ntp, audio_file };
    // Part codes of the unit command that carries an image.
    static constexpr std::uint8_t kMainCode = 13, kIpCode = 9, kNtpCode = 8, kIpTrioCode = 2;

    struct MainSettings {  // offsets 0..243; offset 0 always holds 9600, 36..103 are reserved
        std::uint32_t internal_port = 59901;
        std::uint32_t command_port = 59911;
        std::uint32_t audio_port = 59919;
        std::uint32_t receiver_port = 59912;  // UDP, receives remote alerts
        std::uint32_t ftp_disabled = 0;
        std::uint32_t timeout = 30;  // seconds
        std::uint32_t ip_ttl = 127;
        std::uint32_t multicast_ttl = 32;
        std::uint32_t server_flag = 0;
        std::uint32_t server_port = 59909;
        std::uint32_t server_address = 0;
        std::string server_host;
        std::uint32_t option_flag = 0;
        void validate();
        friend bool operator==(const MainSettings&, const MainSettings&) = default;
    };
    struct IpSettings {  // offsets 244..399; 256 always holds 1, 260..387 and 396 are reserved
        std::uint32_t address = 0;
        std::uint32_t subnet_mask = 0x00FFFFFF;  // 255.255.255.0
        std::uint32_t gateway = 0;
        std::uint32_t dns_primary = 0;
        std::uint32_t dns_secondary = 0;
        void validate();
        friend bool operator==(const IpSettings&, const IpSettings&) = default;
    };
    struct NtpSettings {  // offsets 400..423; 404 is reserved
        std::uint32_t enabled = 0;
        std::uint32_t primary = 0;
        std::uint32_t secondary = 0;
        std::uint32_t interval = 86400;  // seconds
        std::uint32_t time_zone = 0;     // follows the system settings
        void validate();
        friend bool operator==(const NtpSettings&, const NtpSettings&) = default;
    };
    struct AudioFileSettings {  // offsets 424..435
        std::uint32_t sample_rate = 8000;  // Hz, 5500 or 8000
        std::uint32_t sample_size = 2;     // 1 = 8 bits, 2 = 16 bits
        std::uint32_t volume = 410;        // 0..512
        void validate();
        friend bool operator==(const AudioFileSettings&, const AudioFileSettings&) = default;
    };

    MainSettings main_settings;
    IpSettings ip;
    NtpSettings ntp;
    AudioFileSettings audio_file;

    NetworkCardBlock() { NetworkCardBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    // Validates all four parts; the NTP time zone is taken from the followed system settings.
    void validate() override;
    // Versions 1 to 3; a version-1 block gets the audio port reset to its default.
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    // The NTP settings carry the system settings' time zone. With a followed record, every validation
    // copies its time zone; copy_time_zone does it once.
    void follow_time_zone(const SystemSettingsBlock* settings) { time_zone_source_ = settings; }
    void copy_time_zone(const SystemSettingsBlock& settings) { ntp.time_zone = settings.time_zone; }
    void validate_ntp();

    // A part's image for the unit: an 8-byte header (byte 3 = data length) and the validated data,
    // numbers big-endian, addresses as stored, texts as characters. The NTP image fills a missing
    // server from the other one.
    Bytes to_unit_image(Part part) const;
    // Reads a part from its data (no header); false (record unchanged) when shorter than the part.
    bool from_unit_image(Part part, ByteSpan data);
    // Static address, subnet mask and gateway (12 bytes, no header) after validating the IP settings.
    Bytes ip_trio_image() const;
    // An image preceded by the 13-byte command prefix (byte 5 = 13, byte 7 = part code).
    static Bytes with_command_prefix(ByteSpan image, std::uint8_t part_code);
    static std::size_t image_data_length(Part part);

    // Older units: the network status (at least 26 bytes) sets the main and IP settings.
    bool from_short_network_status(ByteSpan status);

    // Legacy import: resets to the defaults, then takes "TRVLMAIN" (436 bytes, the whole record) for
    // files of version 6.90 or later, else "DIGTLEAS" (32 bytes, the short network status layout).
    // Pass an empty span for a missing section. False when the section needed is missing or short.
    bool load_legacy(std::int32_t file_version, ByteSpan trvlmain, ByteSpan digtleas);
    // Files older than 6.90: the NTP settings from the 24 bytes at offset 48 of the 252-byte "TRVLMAIN".
    bool load_legacy_ntp(ByteSpan older_trvlmain);

    friend bool operator==(const NetworkCardBlock& a, const NetworkCardBlock& b) {
        return a.main_settings == b.main_settings && a.ip == b.ip && a.ntp == b.ntp && a.audio_file == b.audio_file;
    }

private:
    void decode_record(ByteSpan b);
    const SystemSettingsBlock* time_zone_source_ = nullptr;
};

}  // namespace ondrel
