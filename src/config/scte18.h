// The SCTE-18 block: up to 64 recipients of J-STD-042 emergency alert messages over IP, each with its
// transport, PID, message options, locations, exception channels and up to four descriptors that are
// appended to its messages. Recipients may share a settings group so that one edit applies to all.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "config/device_table.h"

namespace ondrel {

// One exception channel: kind 1 in-band (a = major channel, b = minor channel) or 2 out-of-band
// (a = source ID, b = 0); kind 0 is an empty slot.
struct Scte18Exception {
    static constexpr std::uint16_t kInBand = 1, kOutOfBand = 2;
    std::uint16_t kind = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    bool recognised() const { return kind == kInBand || kind == kOutOfBand; }
    friend bool operator==(const Scte18Exception&, const Scte18Exception&) = default;
};

// A descriptor slot, 272 bytes as stored: kind (16-bit) at 0, payload length (16-bit) at 2 and the
// payload from 4. Offsets below count from the start of the slot; numbers are little-endian like the
// rest of the file, addresses in network order.
struct Scte18Descriptor {
    static constexpr std::size_t kSize = 272, kPayloadMax = 268;
    static constexpr std::uint16_t kCustom = 17237, kInBand = 1, kNds = 59624, kVecima = 57826;
    // in-band
    static constexpr std::size_t kInBandUseAt = 4, kInBandCountAt = 5, kInBandRfAt = 6, kInBandProgramAt = 8,
                                 kInBandChannelsAt = 10;
    static constexpr std::size_t kInBandMaxChannels = 64;
    // NDS
    static constexpr std::size_t kNdsCountAt = 4, kNdsValuesAt = 6, kNdsChannelsAt = 18;
    static constexpr std::size_t kNdsMaxChannels = 39;
    // Vecima
    static constexpr std::size_t kVecimaIgmp2At = 4, kVecimaIgmp3At = 8, kVecimaSelectorAt = 12, kVecimaPidAt = 16,
                                 kVecimaUdpPortAt = 18, kVecimaGigePortAt = 20, kVecimaProgramAt = 22;
    static constexpr std::uint16_t kVecimaLength = 20;
    static constexpr std::uint16_t kCustomMaxLength = 255;

    std::array<std::uint8_t, kSize> raw{};

    std::uint16_t kind() const { return get_le16(raw, 0); }
    std::uint16_t length() const { return get_le16(raw, 2); }
    std::uint16_t u16(std::size_t at) const { return get_le16(raw, at); }
    std::uint32_t u32(std::size_t at) const { return get_le32(raw, at); }
    void set_u16(std::size_t at, std::uint16_t v) { put_le16(raw, at, v); }
    void set_u32(std::size_t at, std::uint32_t v) { put_le32(raw, at, v); }
    ByteSpan payload() const { return ByteSpan(raw).subspan(4, std::min<std::size_t>(length(), kPayloadMax)); }

    bool empty() const { return kind() == 0 && length() == 0; }
    // Recognised by kind and shortest payload: custom above 1, in-band above 5, NDS above 13, Vecima 20.
    bool recognised() const;
    bool is_vecima() const { return kind() == kVecima && length() >= kVecimaLength; }

    // A custom descriptor: the raw bytes sent as they are (2..255).
    static Scte18Descriptor custom(ByteSpan bytes);
    struct Channel {
        std::uint16_t rf = 0;
        std::uint16_t program = 0;
    };
    static Scte18Descriptor in_band(bool use_details, std::uint16_t rf, std::uint16_t program,
                                    std::span<const Channel> exceptions);
    // values: details channel original network ID, transport stream ID, service ID, then the alert audio
    // stream's three; each exception: original network ID, transport stream ID, service ID.
    static Scte18Descriptor nds(const std::array<std::uint16_t, 6>& values,
                                std::span<const std::array<std::uint16_t, 3>> exceptions);
    struct Vecima {
        std::uint32_t igmp2 = 0;  // network order
        std::uint32_t igmp3 = 0;  // network order
        std::int32_t selector = 0;
        std::uint16_t pid = 16;
        std::uint16_t udp_port = 256;
        std::uint16_t gige_port = 1;
        std::uint16_t program = 1;
    };
    static Scte18Descriptor vecima(const Vecima& v);
    Vecima vecima_fields() const;

    friend bool operator==(const Scte18Descriptor&, const Scte18Descriptor&) = default;
};

struct Scte18Recipient {
    static constexpr std::uint32_t kFlagVecima = 0x20, kFlagNoAbort = 0x40, kFlagMask = 0x7F;
    static constexpr std::uint16_t kDefaultPort = 5050, kDefaultPid = 8188, kDefaultMtu = 1500;
    static constexpr std::size_t kMaxExceptions = 48, kMaxDescriptors = 4;
    static constexpr std::uint8_t kUdpMpeg = 0, kTcpRaw = 1, kDocsis = 2;

    std::uint32_t flags = 0;
    std::uint32_t ip = 0;  // network order
    std::uint16_t port = kDefaultPort;
    std::uint16_t pid = kDefaultPid;
    std::uint16_t mtu = kDefaultMtu;
    std::uint8_t transport = kUdpMpeg;
    std::uint8_t repeat_rate = 0;
    std::uint16_t oob_details_source = 0;
    std::uint16_t details_major = 0;
    std::uint16_t details_minor = 0;
    std::uint16_t oob_audio_source = 0;
    std::uint8_t discontinuity = 0;
    std::uint8_t send_twice = 0;
    std::uint8_t exclude_start_time = 0;
    std::uint8_t exclude_crawl_text = 0;
    std::uint8_t duration_from_audio = 0;
    std::uint8_t startup_repeats = 1;
    std::uint8_t settings_group = 0;
    std::uint8_t location_count = 1;
    LocationList locations{};
    std::uint16_t exception_count = 0;
    std::array<Scte18Exception, kMaxExceptions> exceptions{};
    std::uint16_t descriptor_count = 0;
    std::array<Scte18Descriptor, kMaxDescriptors> descriptors{};
    std::string name;  // text[31]

    friend bool operator==(const Scte18Recipient&, const Scte18Recipient&) = default;
};

template <>
struct DeviceEntryForm<Scte18Recipient> {
    static constexpr std::size_t kFileSize = 1572;
    static constexpr device_table::Match kMatch = device_table::Match::address_and_port;
    static Scte18Recipient decode(ByteSpan b);
    static void encode(MutableByteSpan b, const Scte18Recipient& r);
    static void validate(Scte18Recipient& r);
};

// Checks the descriptor slots in order, corrects their fields, clears the unrecognised ones and any
// that would bring the total of (payload length + 4) above 512, keeps a Vecima descriptor only alone
// (the first recognised kind wins), and moves the rest to the front. Returns their number.
int validate_scte18_descriptors(std::array<Scte18Descriptor, Scte18Recipient::kMaxDescriptors>& descs);
// The descriptor area of a unit record (512 bytes) for a validated recipient: the descriptors as sent
// in the J-STD-042 message. Returns the number of bytes that count as the descriptors' total length.
std::size_t write_scte18_descriptor_area(const Scte18Recipient& r, MutableByteSpan area);
// The inverse: descriptor slots rebuilt from a descriptor area and its total length. Returns their number.
int read_scte18_descriptor_area(ByteSpan area, std::size_t total,
                                std::array<Scte18Descriptor, Scte18Recipient::kMaxDescriptors>& descs);

class Scte18Block : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("e-18", "iSCt"), 2, 100616, 61704, "scte18"};
    static constexpr std::size_t kMaxRecipients = 64;
    static constexpr std::size_t kEntrySize = DeviceEntryForm<Scte18Recipient>::kFileSize;
    static constexpr std::size_t kUnitRecordSize = 972;
    static constexpr std::size_t kLegacySize = kMaxRecipients * kEntrySize;  // "SCTE-18" section, 100,608 bytes
    static constexpr std::size_t kV1EntrySize = 964, kV1Kept = 62;
    static constexpr std::size_t kMaxDescriptorBytes = 512;

    std::uint32_t enabled = 0;
    std::uint32_t count = 0;
    std::array<Scte18Recipient, kMaxRecipients> recipients{};

    Scte18Block() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    // Accepts version 2, and version 1 (converted: at most 62 recipients, without descriptors).
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;
    // Compacts the table; a block converted from version 1 is marked changed so that the next
    // write-back stores it in the current layout.
    void after_load() override;

    void normalise();
    void recount();
    static void validate_recipient(Scte18Recipient& r);
    // True after a version-1 block was read, until after_load() has marked it changed.
    bool converted_from_version_1() const { return converted_; }

    int find_recipient(std::uint32_t ip, std::uint16_t port, int excluding = -1) const;
    // At index 0..63, else over the recipient with the same address and port, else the first free slot.
    // -1 when the recipient is not valid or all 64 are taken.
    int put_recipient(const Scte18Recipient& r, int index = -1);
    bool delete_recipient(int index);
    // Every recipient with this address and port (all of them for 255.255.255.255); the number removed.
    int delete_recipients(std::uint32_t ip, std::uint16_t port);
    // Group 1..31: every recipient of the group takes the entry's settings (all but its address, port,
    // locations and name) and is validated. Returns the number of recipients changed.
    int apply_settings_group(const Scte18Recipient& settings, std::uint8_t group);

    // Unit image of recipients first .. first + n - 1 (cut at index 63), a ranged table piece.
    Bytes to_unit_image(std::size_t first, std::size_t n) const;
    // Reads recipients first .. first + n - 1 from a unit reply; each is validated. For the first piece
    // the header gives enabled and count. False when the data is short.
    bool from_unit_image(ByteSpan data, std::size_t first, std::size_t n);

    // The "SCTE-18" section of a legacy file: the 64 entries without the header; false when short.
    bool load_legacy(ByteSpan section);

    // Files below version 6.90: a recipient from an older device entry of type 1..4 (device index 0..7,
    // which becomes the settings group) and one server entry it selects; nullopt for other types.
    static std::optional<Scte18Recipient> recipient_from_older_device(const OlderDevice& device,
                                                                      std::size_t device_index,
                                                                      std::uint32_t server_ip,
                                                                      const LocationList& locations);
    // Adds a converted recipient (over the same address and port, else the first free slot); -1 when full.
    int add_converted_recipient(const Scte18Recipient& r) { return put_recipient(r); }
    // Adds one recipient for every server entry the device selects, until 64. Returns the number added.
    int add_older_device(const OlderDevice& device, std::size_t device_index, const OlderServerList& servers);

    friend bool operator==(const Scte18Block& a, const Scte18Block& b) {
        return a.enabled == b.enabled && a.count == b.count && a.recipients == b.recipients;
    }

private:
    using Table = DeviceTable<Scte18Recipient, kMaxRecipients>;
    Table table() { return {enabled, count, recipients}; }
    bool converted_ = false;
};

}  // namespace ondrel
