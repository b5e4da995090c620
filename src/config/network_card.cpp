/*
 * Moves network card settings between four forms: the file record (little-endian, length-prefixed
 * texts), per-part unit images (big-endian, plain characters, behind a small header), the short
 * status of older units, and legacy import sections. Each part (main, IP, NTP, audio file) has
 * encode and decode helpers that take a Form, which picks the byte order and text style. Addresses
 * are always written little-endian, as they are stored. Every public loading path ends with
 * validate, which replaces out-of-range values with fixed defaults. Encoding for the unit
 * validates a copy, so the block itself stays unchanged.
 */
#include "config/network_card.h"

#include <algorithm>

#include "config/ip_text.h"
#include "config/unit_text.h"

namespace ondrel {
namespace {

constexpr std::uint32_t kSerialRate = 9600;
// The fixed-IP flag is written with every IP part, but decode_ip never reads it.
constexpr std::uint32_t kIpFixed = 1;

// Where each part lies in the record, and its data length in a unit image.
constexpr std::size_t kMainAt = 0, kMainLength = 244, kIpAt = 244, kIpLength = 156, kNtpAt = 400,
                      kNtpLength = 24, kAudioAt = 424, kAudioLength = 12;

// Offsets inside the main settings.
constexpr std::size_t kSerialRateAt = 0, kInternalPortAt = 4, kCommandPortAt = 8, kAudioPortAt = 12,
                      kReceiverPortAt = 16, kFtpAt = 20, kTimeoutAt = 24, kTtlAt = 28, kMulticastTtlAt = 32,
                      kMainReservedAt = 36, kMainTextAt = 40, kServerFlagAt = 104, kServerPortAt = 108,
                      kServerAddressAt = 112, kServerHostAt = 116, kOptionAt = 240;
// Text widths. The file form passes these to put_text as its limit, while the unit form writes cap
// + 1 bytes: 64 for the main text at 40..103, 124 for the host at 116..239 and 128 for the IP text
// at 16..143.
constexpr std::size_t kMainTextCap = 63, kServerHostCap = 123;
// Offsets inside the IP settings.
constexpr std::size_t kAddressAt = 0, kMaskAt = 4, kGatewayAt = 8, kIpFixedAt = 12, kIpTextAt = 16,
                      kDns1At = 144, kDns2At = 148, kIpReservedAt = 152;
constexpr std::size_t kIpTextCap = 127;
// Offsets inside the NTP settings.
constexpr std::size_t kEnabledAt = 0, kNtpReservedAt = 4, kPrimaryAt = 8, kSecondaryAt = 12, kIntervalAt = 16,
                      kTimeZoneAt = 20;
// Offsets inside the audio file settings.
constexpr std::size_t kRateAt = 0, kSizeAt = 4, kVolumeAt = 8;

bool in_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

std::uint32_t flag(std::uint32_t v) { return v != 0 ? 1 : 0; }

// The file form is little-endian with length-prefixed texts; the unit form big-endian with plain
// characters. Addresses are stored as they are in both.
struct Form {
    // True selects big-endian numbers and plain character fields; false gives the file form.
    bool unit;
    void put32(MutableByteSpan b, std::size_t off, std::uint32_t v) const {
        unit ? put_be32(b, off, v) : put_le32(b, off, v);
    }
    std::uint32_t get32(ByteSpan b, std::size_t off) const { return unit ? get_be32(b, off) : get_le32(b, off); }
    void put_text_field(MutableByteSpan b, std::size_t off, std::size_t cap, const std::string& s) const {
        // The unit form keeps at most cap characters in a field of cap + 1 bytes. For example, a
        // 130-character host becomes 123 characters in 124 bytes.
        if (unit)
            put_chars(b, off, cap + 1, s.substr(0, cap));
        else
            put_text(b, off, cap, s);
    }
    std::string get_text_field(ByteSpan b, std::size_t off, std::size_t cap) const {
        return unit ? get_unit_text(b, off, cap) : get_text(b, off, cap);
    }
};

void encode_main(const NetworkCardBlock::MainSettings& m, MutableByteSpan b, Form f) {
    f.put32(b, kSerialRateAt, kSerialRate);
    f.put32(b, kInternalPortAt, m.internal_port);
    f.put32(b, kCommandPortAt, m.command_port);
    f.put32(b, kAudioPortAt, m.audio_port);
    f.put32(b, kReceiverPortAt, m.receiver_port);
    f.put32(b, kFtpAt, m.ftp_disabled);
    f.put32(b, kTimeoutAt, m.timeout);
    f.put32(b, kTtlAt, m.ip_ttl);
    f.put32(b, kMulticastTtlAt, m.multicast_ttl);
    f.put32(b, kMainReservedAt, 0);
    // The main text and the reserved word are always written empty or zero, and decode_main skips
    // both, as it skips the serial rate.
    f.put_text_field(b, kMainTextAt, kMainTextCap, "");
    f.put32(b, kServerFlagAt, m.server_flag);
    f.put32(b, kServerPortAt, m.server_port);
    // Addresses bypass Form, so the server address is little-endian in both forms.
    put_le32(b, kServerAddressAt, m.server_address);
    f.put_text_field(b, kServerHostAt, kServerHostCap, m.server_host);
    f.put32(b, kOptionAt, m.option_flag);
}

void decode_main(NetworkCardBlock::MainSettings& m, ByteSpan b, Form f) {
    m.internal_port = f.get32(b, kInternalPortAt);
    m.command_port = f.get32(b, kCommandPortAt);
    m.audio_port = f.get32(b, kAudioPortAt);
    m.receiver_port = f.get32(b, kReceiverPortAt);
    m.ftp_disabled = f.get32(b, kFtpAt);
    m.timeout = f.get32(b, kTimeoutAt);
    m.ip_ttl = f.get32(b, kTtlAt);
    m.multicast_ttl = f.get32(b, kMulticastTtlAt);
    m.server_flag = f.get32(b, kServerFlagAt);
    m.server_port = f.get32(b, kServerPortAt);
    m.server_address = get_le32(b, kServerAddressAt);
    m.server_host = f.get_text_field(b, kServerHostAt, kServerHostCap);
    m.option_flag = f.get32(b, kOptionAt);
}

void encode_ip(const NetworkCardBlock::IpSettings& s, MutableByteSpan b, Form f) {
    put_le32(b, kAddressAt, s.address);
    put_le32(b, kMaskAt, s.subnet_mask);
    put_le32(b, kGatewayAt, s.gateway);
    f.put32(b, kIpFixedAt, kIpFixed);
    f.put_text_field(b, kIpTextAt, kIpTextCap, "");
    put_le32(b, kDns1At, s.dns_primary);
    put_le32(b, kDns2At, s.dns_secondary);
    put_le32(b, kIpReservedAt, 0);
}

// Reads only the five addresses. They are little-endian in both forms, so no Form is needed; the
// fixed flag and the text are skipped.
void decode_ip(NetworkCardBlock::IpSettings& s, ByteSpan b) {
    s.address = get_le32(b, kAddressAt);
    s.subnet_mask = get_le32(b, kMaskAt);
    s.gateway = get_le32(b, kGatewayAt);
    s.dns_primary = get_le32(b, kDns1At);
    s.dns_secondary = get_le32(b, kDns2At);
}

void encode_ntp(const NetworkCardBlock::NtpSettings& n, MutableByteSpan b, Form f) {
    f.put32(b, kEnabledAt, n.enabled);
    f.put32(b, kNtpReservedAt, 0);
    put_le32(b, kPrimaryAt, n.primary);
    put_le32(b, kSecondaryAt, n.secondary);
    f.put32(b, kIntervalAt, n.interval);
    f.put32(b, kTimeZoneAt, n.time_zone);
}

void decode_ntp(NetworkCardBlock::NtpSettings& n, ByteSpan b, Form f) {
    n.enabled = f.get32(b, kEnabledAt);
    n.primary = get_le32(b, kPrimaryAt);
    n.secondary = get_le32(b, kSecondaryAt);
    n.interval = f.get32(b, kIntervalAt);
    n.time_zone = f.get32(b, kTimeZoneAt);
}

void encode_audio(const NetworkCardBlock::AudioFileSettings& a, MutableByteSpan b, Form f) {
    f.put32(b, kRateAt, a.sample_rate);
    f.put32(b, kSizeAt, a.sample_size);
    f.put32(b, kVolumeAt, a.volume);
}

void decode_audio(NetworkCardBlock::AudioFileSettings& a, ByteSpan b, Form f) {
    a.sample_rate = f.get32(b, kRateAt);
    a.sample_size = f.get32(b, kSizeAt);
    a.volume = f.get32(b, kVolumeAt);
}

// An NTP server address that cannot be a time server: none, loopback or broadcast.
bool is_unusable_ntp_server(std::uint32_t ip) {
    return ip == 0 || ip == 0x0000007Fu || ip == 0x0100007Fu || ip == 0xFFFFFFFFu;
}

// The short network status of older units (also the layout of the legacy "DIGTLEAS" section).
void apply_short_status(NetworkCardBlock& card, ByteSpan s) {
    // Both parts are reset first, so every field that the status lacks takes its
    // default-constructed value before validation.
    card.main_settings = {};
    card.ip = {};
    card.ip.address = get_le32(s, 0);
    card.ip.subnet_mask = get_le32(s, 8);
    card.ip.gateway = get_le32(s, 12);
    // The command port is a big-endian 16-bit value at offset 6, while the addresses at 0, 8 and
    // 12 are little-endian. The two TTLs are single bytes at 24 and 25, so the status must hold at
    // least 26 bytes.
    card.main_settings.command_port = get_be16(s, 6);
    card.main_settings.ip_ttl = s[24];
    card.main_settings.multicast_ttl = s[25];
    card.main_settings.validate();
    card.ip.validate();
}

}  // namespace

// An address must be nonzero with its low byte at most 223; for example, a low byte of 0xE0 (224)
// is rejected.
bool is_valid_host_address(std::uint32_t ip) { return ip != 0 && (ip & 0xFF) <= 223; }

void NetworkCardBlock::MainSettings::validate() {
    // Only the low 16 bits are tested. 0x10050 passes (80 >= 22) and is kept whole, while 0x10015
    // (21) becomes 59901.
    if ((internal_port & 0xFFFF) < 22) internal_port = 59901;
    if (!in_range(command_port, 1, 65535)) command_port = 59911;
    // A zero audio or receiver port is kept; only values above 65535 are replaced.
    if (audio_port > 65535) audio_port = 59919;
    if (receiver_port > 65535) receiver_port = 59912;
    ftp_disabled = flag(ftp_disabled);
    // A timeout outside 2..255, such as 1 or 300, becomes 30.
    if (!in_range(timeout, 2, 255)) timeout = 30;
    if (!in_range(ip_ttl, 1, 255)) ip_ttl = 127;
    if (!in_range(multicast_ttl, 1, 255)) multicast_ttl = 32;
    server_flag = flag(server_flag);
    // The server address survives only when it is a valid host and the host text has at most one
    // character; otherwise it becomes 0. The host is then capped at 123 characters.
    if (!is_valid_host_address(server_address) || server_host.size() > 1) server_address = 0;
    if (server_host.size() > kServerHostCap) server_host.resize(kServerHostCap);
    option_flag = flag(option_flag);
}

void NetworkCardBlock::IpSettings::validate() {
    if (!is_valid_host_address(address)) address = 0;
    if (subnet_mask == 0) subnet_mask = 0x00FFFFFF;
    if (!is_valid_host_address(gateway)) gateway = 0;
    if (!is_valid_host_address(dns_primary)) dns_primary = 0;
    if (!is_valid_host_address(dns_secondary)) dns_secondary = 0;
}

void NetworkCardBlock::NtpSettings::validate() {
    // The order matters. Unusable servers are cleared before enabled is tested, so a block whose
    // only servers were loopback ends up disabled.
    if (is_unusable_ntp_server(primary)) primary = 0;
    if (is_unusable_ntp_server(secondary)) secondary = 0;
    enabled = flag(enabled);
    if (primary == 0 && secondary == 0) enabled = 0;
    // An interval outside one hour to one week (3600..604800 seconds) becomes one day, 86400.
    if (!in_range(interval, 3600, 604800)) interval = 86400;
}

void NetworkCardBlock::AudioFileSettings::validate() {
    // Sample rates of 5500..8000 are kept and any other becomes 8000. Sizes other than 1 or 2
    // become 2, and volumes above 512 become 410.
    if (!in_range(sample_rate, 5500, 8000)) sample_rate = 8000;
    if (!in_range(sample_size, 1, 2)) sample_size = 2;
    if (volume > 512) volume = 410;
}

void NetworkCardBlock::set_defaults() {
    main_settings = {};
    ip = {};
    ntp = {};
    audio_file = {};
}

void NetworkCardBlock::validate_ntp() {
    // When a source is attached, copy_time_zone is called with it before the NTP checks, so every
    // path through validate_ntp takes it.
    if (time_zone_source_ != nullptr) copy_time_zone(*time_zone_source_);
    ntp.validate();
}

void NetworkCardBlock::validate() {
    main_settings.validate();
    ip.validate();
    validate_ntp();
    audio_file.validate();
}

void NetworkCardBlock::decode_record(ByteSpan b) {
    const Form f{false};
    decode_main(main_settings, b.subspan(kMainAt, kMainLength), f);
    decode_ip(ip, b.subspan(kIpAt, kIpLength));
    decode_ntp(ntp, b.subspan(kNtpAt, kNtpLength), f);
    decode_audio(audio_file, b.subspan(kAudioAt, kAudioLength), f);
}

bool NetworkCardBlock::decode_file(ByteSpan data, std::int32_t version) {
    // Versions 1..3 share one layout and need at least kRecordSize bytes; any extra bytes are
    // ignored.
    if (version < 1 || version > 3 || data.size() < kRecordSize) return false;
    decode_record(data);
    // In a version 1 record the audio port bytes are not used; the default-constructed value
    // replaces them before validation.
    if (version == 1) main_settings.audio_port = MainSettings{}.audio_port;
    validate();
    return true;
}

Bytes NetworkCardBlock::encode_file() const {
    // The parts sit back to back at 0, 244, 400 and 424, ending at byte 436; every other byte
    // stays zero.
    Bytes b(kRecordSize, 0);
    MutableByteSpan s(b);
    const Form f{false};
    encode_main(main_settings, s.subspan(kMainAt, kMainLength), f);
    encode_ip(ip, s.subspan(kIpAt, kIpLength), f);
    encode_ntp(ntp, s.subspan(kNtpAt, kNtpLength), f);
    encode_audio(audio_file, s.subspan(kAudioAt, kAudioLength), f);
    return b;
}

std::size_t NetworkCardBlock::image_data_length(Part part) {
    switch (part) {
        case Part::main: return kMainLength;
        case Part::ip: return kIpLength;
        case Part::ntp: return kNtpLength;
        case Part::audio_file: return kAudioLength;
    }
    return 0;
}

Bytes NetworkCardBlock::to_unit_image(Part part) const {
    const std::size_t length = image_data_length(part);
    Bytes b(kImageHeaderSize + length, 0);
    // Byte 3 of the otherwise zero header carries the data length, which fits in one byte because
    // the largest part is 244.
    b[3] = static_cast<std::uint8_t>(length);
    MutableByteSpan data = MutableByteSpan(b).subspan(kImageHeaderSize);
    // Works on a copy, so the const block is neither validated nor changed by the NTP server
    // filling below.
    NetworkCardBlock v = *this;
    const Form f{true};
    switch (part) {
        case Part::main:
            v.main_settings.validate();
            encode_main(v.main_settings, data, f);
            break;
        case Part::ip:
            v.ip.validate();
            encode_ip(v.ip, data, f);
            break;
        case Part::ntp:
            v.validate_ntp();
            // When one NTP server is set, the unit gets it in both places. Primary 0 with
            // secondary X gives X for both, and both 0 stays 0.
            if (v.ntp.secondary == 0) v.ntp.secondary = v.ntp.primary;
            if (v.ntp.primary == 0) v.ntp.primary = v.ntp.secondary;
            encode_ntp(v.ntp, data, f);
            break;
        case Part::audio_file:
            v.audio_file.validate();
            encode_audio(v.audio_file, data, f);
            break;
    }
    return b;
}

bool NetworkCardBlock::from_unit_image(Part part, ByteSpan data) {
    // data is the part's data without the image header. It must be at least the part's length, and
    // any extra bytes are ignored. Unlike to_unit_image, this changes the block itself.
    if (data.size() < image_data_length(part)) return false;
    const Form f{true};
    switch (part) {
        case Part::main:
            decode_main(main_settings, data, f);
            main_settings.validate();
            break;
        case Part::ip:
            decode_ip(ip, data);
            ip.validate();
            break;
        case Part::ntp:
            decode_ntp(ntp, data, f);
            validate_ntp();
            break;
        case Part::audio_file:
            decode_audio(audio_file, data, f);
            audio_file.validate();
            break;
    }
    return true;
}

// Twelve bytes, little-endian: address, mask and gateway, taken from a validated copy.
Bytes NetworkCardBlock::ip_trio_image() const {
    IpSettings v = ip;
    v.validate();
    Bytes b(12, 0);
    put_le32(b, 0, v.address);
    put_le32(b, 4, v.subnet_mask);
    put_le32(b, 8, v.gateway);
    return b;
}

Bytes NetworkCardBlock::with_command_prefix(ByteSpan image, std::uint8_t part_code) {
    Bytes b(kCommandPrefixSize + image.size(), 0);
    // Byte 5 holds the prefix size and byte 7 the part code. The rest of the prefix stays zero,
    // and the image follows unchanged.
    b[5] = static_cast<std::uint8_t>(kCommandPrefixSize);
    b[7] = part_code;
    std::copy(image.begin(), image.end(), b.begin() + kCommandPrefixSize);
    return b;
}

bool NetworkCardBlock::from_short_network_status(ByteSpan status) {
    if (status.size() < kShortStatusSize) return false;
    apply_short_status(*this, status);
    return true;
}

bool NetworkCardBlock::load_legacy(std::int32_t file_version, ByteSpan trvlmain, ByteSpan digtleas) {
    set_defaults();
    bool taken = false;
    // Files at or above kSectionRecordVersion are read from the full trvlmain record in file form,
    // and older files from the short status in digtleas. If the section is too short, the defaults
    // set above are still validated and the call returns false.
    if (file_version >= kSectionRecordVersion) {
        if (trvlmain.size() >= kLegacyRecordSize) {
            decode_record(trvlmain);
            taken = true;
        }
    } else if (digtleas.size() >= kLegacyDigitalSize) {
        apply_short_status(*this, digtleas);
        taken = true;
    }
    validate();
    return taken;
}

bool NetworkCardBlock::load_legacy_ntp(ByteSpan older_trvlmain) {
    if (older_trvlmain.size() < kOlderTrvlmainSize) return false;
    // The older trvlmain holds an NTP part in file form at offset 48.
    decode_ntp(ntp, older_trvlmain.subspan(48, kNtpLength), Form{false});
    validate_ntp();
    return true;
}

// Addresses are exported as dotted text. The fixed values that encoding writes, the serial rate
// and the fixed-IP flag, do not appear.
nlohmann::ordered_json NetworkCardBlock::to_json() const {
    const MainSettings& m = main_settings;
    return {{"main",
             {{"internal_port", m.internal_port},
              {"command_port", m.command_port},
              {"audio_port", m.audio_port},
              {"receiver_port", m.receiver_port},
              {"ftp_disabled", m.ftp_disabled},
              {"timeout", m.timeout},
              {"ip_ttl", m.ip_ttl},
              {"multicast_ttl", m.multicast_ttl},
              {"server_flag", m.server_flag},
              {"server_port", m.server_port},
              {"server_address", ip_to_text(m.server_address)},
              {"server_host", m.server_host},
              {"option_flag", m.option_flag}}},
            {"ip",
             {{"address", ip_to_text(ip.address)},
              {"subnet_mask", ip_to_text(ip.subnet_mask)},
              {"gateway", ip_to_text(ip.gateway)},
              {"dns_primary", ip_to_text(ip.dns_primary)},
              {"dns_secondary", ip_to_text(ip.dns_secondary)}}},
            {"ntp",
             {{"enabled", ntp.enabled},
              {"primary", ip_to_text(ntp.primary)},
              {"secondary", ip_to_text(ntp.secondary)},
              {"interval", ntp.interval},
              {"time_zone", ntp.time_zone}}},
            {"audio_file",
             {{"sample_rate", audio_file.sample_rate},
              {"sample_size", audio_file.sample_size},
              {"volume", audio_file.volume}}}};
}

}  // namespace ondrel
