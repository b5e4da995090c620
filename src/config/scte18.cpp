#include "config/scte18.h"

#include <cstring>

#include "config/unit_text.h"

namespace ondrel {
namespace {

using Slots = std::array<Scte18Descriptor, Scte18Recipient::kMaxDescriptors>;

constexpr std::size_t kEnabledAt = 0, kCountAt = 4, kEntriesAt = 8;

// Recipient entry (1,572 bytes).
constexpr std::size_t kFlagsAt = 0, kIpAt = 4, kPortAt = 8, kPidAt = 10, kMtuAt = 12, kTransportAt = 14,
                      kRepeatAt = 15, kOobDetailsAt = 16, kMajorAt = 18, kMinorAt = 20, kOobAudioAt = 22,
                      kDiscontinuityAt = 24, kTwiceAt = 25, kNoStartTimeAt = 26, kNoCrawlAt = 27, kDurationAt = 28,
                      kStartupAt = 29, kGroupAt = 30, kLocationCountAt = 31, kLocationsAt = 32,
                      kExceptionCountAt = 160, kExceptionsAt = 162, kDescriptorCountAt = 450, kDescriptorsAt = 452,
                      kNameAt = 1540;
constexpr std::size_t kExceptionSize = 6;

// Unit record (972 bytes, big-endian).
constexpr std::size_t kUOptionsAt = 0, kUIpAt = 4, kUPortAt = 8, kUNameAt = 12, kULocationCountAt = 44,
                      kULocationsAt = 48, kUDurationAt = 176, kUPidAt = 180, kUDiscontinuityAt = 184, kUTwiceAt = 188,
                      kURepeatAt = 192, kUMtuAt = 196, kUTransportAt = 200, kUOobDetailsAt = 204, kUMajorAt = 206,
                      kUMinorAt = 208, kUOobAudioAt = 210, kUExceptionCountAt = 212, kUExceptionsAt = 216,
                      kUDescriptorTotalAt = 456, kUDescriptorsAt = 460;
constexpr std::size_t kUExceptionSize = 5;
constexpr std::uint16_t kChannelReserved = 0xFC00;  // six reserved bits set above a 10-bit channel

// The Vecima form in the descriptor area: the counted descriptor at 0, three audio blocks behind it.
constexpr std::uint8_t kVecimaTag = 0xE2, kVecimaAudioTag = 0xE1;
constexpr std::size_t kVecimaCounted = 18;
constexpr std::size_t kVecimaAudioAt[3] = {40, 84, 128};
constexpr std::uint8_t kVecimaId[3] = {'M', 'R', 'V'};

std::uint16_t u16_or_zero(std::uint32_t v) { return v > 0xFFFF ? 0 : static_cast<std::uint16_t>(v); }
std::uint8_t u8_or_max(std::uint32_t v) { return v > 0xFF ? 0xFF : static_cast<std::uint8_t>(v); }

Scte18Recipient zero_recipient() {
    Scte18Recipient r;
    r.port = 0;
    r.pid = 0;
    r.mtu = 0;
    r.startup_repeats = 0;
    r.location_count = 0;
    return r;
}

Scte18Recipient decode_entry(ByteSpan b) {
    Scte18Recipient r;
    r.flags = get_le32(b, kFlagsAt);
    r.ip = get_le32(b, kIpAt);
    r.port = get_le16(b, kPortAt);
    r.pid = get_le16(b, kPidAt);
    r.mtu = get_le16(b, kMtuAt);
    r.transport = b[kTransportAt];
    r.repeat_rate = b[kRepeatAt];
    r.oob_details_source = get_le16(b, kOobDetailsAt);
    r.details_major = get_le16(b, kMajorAt);
    r.details_minor = get_le16(b, kMinorAt);
    r.oob_audio_source = get_le16(b, kOobAudioAt);
    r.discontinuity = b[kDiscontinuityAt];
    r.send_twice = b[kTwiceAt];
    r.exclude_start_time = b[kNoStartTimeAt];
    r.exclude_crawl_text = b[kNoCrawlAt];
    r.duration_from_audio = b[kDurationAt];
    r.startup_repeats = b[kStartupAt];
    r.settings_group = b[kGroupAt];
    r.location_count = b[kLocationCountAt];
    for (std::size_t i = 0; i < r.locations.size(); ++i) r.locations[i] = get_le32(b, kLocationsAt + 4 * i);
    r.exception_count = get_le16(b, kExceptionCountAt);
    for (std::size_t i = 0; i < r.exceptions.size(); ++i) {
        std::size_t at = kExceptionsAt + i * kExceptionSize;
        r.exceptions[i] = {get_le16(b, at), get_le16(b, at + 2), get_le16(b, at + 4)};
    }
    r.descriptor_count = get_le16(b, kDescriptorCountAt);
    for (std::size_t i = 0; i < r.descriptors.size(); ++i)
        std::memcpy(r.descriptors[i].raw.data(), b.data() + kDescriptorsAt + i * Scte18Descriptor::kSize,
                    Scte18Descriptor::kSize);
    r.name = get_text(b, kNameAt, 31);
    return r;
}

void encode_entry(MutableByteSpan b, const Scte18Recipient& r) {
    put_le32(b, kFlagsAt, r.flags);
    put_le32(b, kIpAt, r.ip);
    put_le16(b, kPortAt, r.port);
    put_le16(b, kPidAt, r.pid);
    put_le16(b, kMtuAt, r.mtu);
    b[kTransportAt] = r.transport;
    b[kRepeatAt] = r.repeat_rate;
    put_le16(b, kOobDetailsAt, r.oob_details_source);
    put_le16(b, kMajorAt, r.details_major);
    put_le16(b, kMinorAt, r.details_minor);
    put_le16(b, kOobAudioAt, r.oob_audio_source);
    b[kDiscontinuityAt] = r.discontinuity;
    b[kTwiceAt] = r.send_twice;
    b[kNoStartTimeAt] = r.exclude_start_time;
    b[kNoCrawlAt] = r.exclude_crawl_text;
    b[kDurationAt] = r.duration_from_audio;
    b[kStartupAt] = r.startup_repeats;
    b[kGroupAt] = r.settings_group;
    b[kLocationCountAt] = r.location_count;
    for (std::size_t i = 0; i < r.locations.size(); ++i) put_le32(b, kLocationsAt + 4 * i, r.locations[i]);
    put_le16(b, kExceptionCountAt, r.exception_count);
    for (std::size_t i = 0; i < r.exceptions.size(); ++i) {
        std::size_t at = kExceptionsAt + i * kExceptionSize;
        put_le16(b, at, r.exceptions[i].kind);
        put_le16(b, at + 2, r.exceptions[i].a);
        put_le16(b, at + 4, r.exceptions[i].b);
    }
    put_le16(b, kDescriptorCountAt, r.descriptor_count);
    for (std::size_t i = 0; i < r.descriptors.size(); ++i)
        std::memcpy(b.data() + kDescriptorsAt + i * Scte18Descriptor::kSize, r.descriptors[i].raw.data(),
                    Scte18Descriptor::kSize);
    put_text(b, kNameAt, 31, r.name);
}

// Corrects one recognised slot in place (its kind, counts, ranges and payload length).
void correct_descriptor(Scte18Descriptor& d) {
    using D = Scte18Descriptor;
    switch (d.kind()) {
        case D::kCustom:
            d.set_u16(2, std::min<std::uint16_t>(d.length(), D::kCustomMaxLength));
            break;
        case D::kInBand: {
            d.raw[D::kInBandUseAt] = d.raw[D::kInBandUseAt] ? 1 : 0;
            std::uint8_t n = std::min<std::uint8_t>(d.raw[D::kInBandCountAt], D::kInBandMaxChannels);
            d.raw[D::kInBandCountAt] = n;
            d.set_u16(D::kInBandRfAt, std::min<std::uint16_t>(d.u16(D::kInBandRfAt), 255));
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t at = D::kInBandChannelsAt + 4 * i;
                d.set_u16(at, std::min<std::uint16_t>(d.u16(at), 255));
            }
            d.set_u16(2, static_cast<std::uint16_t>(n * 4 + 6));
            break;
        }
        case D::kNds: {
            std::uint16_t n = std::min<std::uint16_t>(d.u16(D::kNdsCountAt), D::kNdsMaxChannels);
            d.set_u16(D::kNdsCountAt, n);
            d.set_u16(2, static_cast<std::uint16_t>(n * 6 + 14));
            break;
        }
        case D::kVecima: {
            d.set_u16(2, D::kVecimaLength);
            auto selector = static_cast<std::int32_t>(d.u32(D::kVecimaSelectorAt));
            if (selector < 0 || selector > 2) d.set_u32(D::kVecimaSelectorAt, 0);
            std::uint16_t pid = d.u16(D::kVecimaPidAt);
            if (pid < 16 || pid > 8190) d.set_u16(D::kVecimaPidAt, 16);
            if (d.u16(D::kVecimaUdpPortAt) < 256) d.set_u16(D::kVecimaUdpPortAt, 256);
            std::uint16_t gige = d.u16(D::kVecimaGigePortAt);
            if (gige < 1 || gige > 2) d.set_u16(D::kVecimaGigePortAt, 1);
            if (d.u16(D::kVecimaProgramAt) == 0) d.set_u16(D::kVecimaProgramAt, 1);
            break;
        }
        default:
            break;
    }
    // Bytes behind the payload are not part of the descriptor.
    std::fill(d.raw.begin() + 4 + d.length(), d.raw.end(), 0);
}

// The unit form of the non-Vecima descriptors, in slot order.
void append_descriptor(Bytes& out, const Scte18Descriptor& d) {
    using D = Scte18Descriptor;
    auto be16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    };
    switch (d.kind()) {
        case D::kCustom: {
            ByteSpan p = d.payload();
            out.insert(out.end(), p.begin(), p.end());
            break;
        }
        case D::kInBand: {
            if (d.raw[D::kInBandUseAt]) {
                out.push_back(0x00);
                out.push_back(3);
                out.push_back(static_cast<std::uint8_t>(d.u16(D::kInBandRfAt)));
                be16(d.u16(D::kInBandProgramAt));
            }
            std::uint8_t n = d.raw[D::kInBandCountAt];
            if (n > 0) {
                out.push_back(0x01);
                out.push_back(static_cast<std::uint8_t>(n * 3 + 1));
                out.push_back(n);
                for (std::size_t i = 0; i < n; ++i) {
                    std::size_t at = D::kInBandChannelsAt + 4 * i;
                    out.push_back(static_cast<std::uint8_t>(d.u16(at)));
                    be16(d.u16(at + 2));
                }
            }
            break;
        }
        case D::kNds: {
            std::uint16_t n = d.u16(D::kNdsCountAt);
            out.push_back(0xE8);
            out.push_back(static_cast<std::uint8_t>(n * 6 + 16));
            out.push_back(0);
            out.push_back(13);
            out.push_back(0xF9);
            for (std::size_t i = 0; i < 6; ++i) be16(d.u16(D::kNdsValuesAt + 2 * i));
            out.push_back(static_cast<std::uint8_t>(n));
            for (std::size_t i = 0; i < n * 3u; ++i) be16(d.u16(D::kNdsChannelsAt + 2 * i));
            break;
        }
        default:
            break;
    }
}

bool is_vecima_form(ByteSpan area, std::size_t total) {
    return total >= kVecimaCounted && area[0] == kVecimaTag && area[1] == 16 &&
           std::equal(std::begin(kVecimaId), std::end(kVecimaId), area.begin() + 2);
}

}  // namespace

// ---- descriptors ----

bool Scte18Descriptor::recognised() const {
    switch (kind()) {
        case kCustom: return length() > 1;
        case kInBand: return length() > 5;
        case kNds: return length() > 13;
        case kVecima: return length() >= kVecimaLength;
        default: return false;
    }
}

Scte18Descriptor Scte18Descriptor::custom(ByteSpan bytes) {
    Scte18Descriptor d;
    std::size_t n = std::min<std::size_t>(bytes.size(), kCustomMaxLength);
    d.set_u16(0, kCustom);
    d.set_u16(2, static_cast<std::uint16_t>(n));
    std::copy_n(bytes.begin(), n, d.raw.begin() + 4);
    return d;
}

Scte18Descriptor Scte18Descriptor::in_band(bool use_details, std::uint16_t rf, std::uint16_t program,
                                           std::span<const Channel> exceptions) {
    Scte18Descriptor d;
    std::size_t n = std::min(exceptions.size(), kInBandMaxChannels);
    d.set_u16(0, kInBand);
    d.set_u16(2, static_cast<std::uint16_t>(n * 4 + 6));
    d.raw[kInBandUseAt] = use_details ? 1 : 0;
    d.raw[kInBandCountAt] = static_cast<std::uint8_t>(n);
    d.set_u16(kInBandRfAt, rf);
    d.set_u16(kInBandProgramAt, program);
    for (std::size_t i = 0; i < n; ++i) {
        d.set_u16(kInBandChannelsAt + 4 * i, exceptions[i].rf);
        d.set_u16(kInBandChannelsAt + 4 * i + 2, exceptions[i].program);
    }
    return d;
}

Scte18Descriptor Scte18Descriptor::nds(const std::array<std::uint16_t, 6>& values,
                                       std::span<const std::array<std::uint16_t, 3>> exceptions) {
    Scte18Descriptor d;
    std::size_t n = std::min(exceptions.size(), kNdsMaxChannels);
    d.set_u16(0, kNds);
    d.set_u16(2, static_cast<std::uint16_t>(n * 6 + 14));
    d.set_u16(kNdsCountAt, static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < 6; ++i) d.set_u16(kNdsValuesAt + 2 * i, values[i]);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < 3; ++k) d.set_u16(kNdsChannelsAt + 6 * i + 2 * k, exceptions[i][k]);
    return d;
}

Scte18Descriptor Scte18Descriptor::vecima(const Vecima& v) {
    Scte18Descriptor d;
    d.set_u16(0, kVecima);
    d.set_u16(2, kVecimaLength);
    d.set_u32(kVecimaIgmp2At, v.igmp2);
    d.set_u32(kVecimaIgmp3At, v.igmp3);
    d.set_u32(kVecimaSelectorAt, static_cast<std::uint32_t>(v.selector));
    d.set_u16(kVecimaPidAt, v.pid);
    d.set_u16(kVecimaUdpPortAt, v.udp_port);
    d.set_u16(kVecimaGigePortAt, v.gige_port);
    d.set_u16(kVecimaProgramAt, v.program);
    return d;
}

Scte18Descriptor::Vecima Scte18Descriptor::vecima_fields() const {
    return {u32(kVecimaIgmp2At),    u32(kVecimaIgmp3At),        static_cast<std::int32_t>(u32(kVecimaSelectorAt)),
            u16(kVecimaPidAt),      u16(kVecimaUdpPortAt),      u16(kVecimaGigePortAt),
            u16(kVecimaProgramAt)};
}

int validate_scte18_descriptors(Slots& descs) {
    Slots kept{};
    std::size_t n = 0, total = 0;
    for (Scte18Descriptor d : descs) {
        if (!d.recognised()) continue;
        correct_descriptor(d);
        // A Vecima descriptor stands alone: the first recognised kind decides.
        if (n > 0 && (kept[0].is_vecima() || d.is_vecima())) continue;
        std::size_t size = d.length() + 4u;
        if (total + size > Scte18Block::kMaxDescriptorBytes) continue;
        total += size;
        kept[n++] = d;
    }
    descs = kept;
    return static_cast<int>(n);
}

std::size_t write_scte18_descriptor_area(const Scte18Recipient& r, MutableByteSpan area) {
    std::fill(area.begin(), area.end(), 0);
    const std::size_t descs = std::min<std::size_t>(r.descriptor_count, r.descriptors.size());
    if (descs > 0 && r.descriptors[0].is_vecima()) {
        const Scte18Descriptor::Vecima v = r.descriptors[0].vecima_fields();
        auto put_common = [&](std::size_t at) {  // the two addresses, UDP port and the GigE port byte
            put_le32(area, at, v.igmp2);
            put_le32(area, at + 4, v.igmp3);
            put_be16(area, at + 8, v.udp_port);
        };
        area[0] = kVecimaTag;
        area[1] = 16;
        std::copy(std::begin(kVecimaId), std::end(kVecimaId), area.begin() + 2);
        put_common(5);
        put_be16(area, 15, v.program);
        area[17] = static_cast<std::uint8_t>(v.gige_port);
        for (std::size_t k = 0; k < 3; ++k) {
            std::size_t at = kVecimaAudioAt[k];
            put_be32(area, at, 19);
            area[at + 4] = kVecimaAudioTag;
            area[at + 5] = 17;
            std::copy(std::begin(kVecimaId), std::end(kVecimaId), area.begin() + static_cast<std::ptrdiff_t>(at + 6));
            put_be16(area, at + 9, v.pid);
            area[at + 11] = static_cast<std::uint8_t>(k);
            put_common(at + 12);
            area[at + 22] = static_cast<std::uint8_t>(v.gige_port);
        }
        return kVecimaCounted;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < descs; ++i) {
        Bytes one;
        append_descriptor(one, r.descriptors[i]);
        if (total + one.size() > area.size()) break;
        std::copy(one.begin(), one.end(), area.begin() + static_cast<std::ptrdiff_t>(total));
        total += one.size();
    }
    return total;
}

int read_scte18_descriptor_area(ByteSpan area, std::size_t total, Slots& descs) {
    using D = Scte18Descriptor;
    descs = Slots{};
    total = std::min(total, area.size());
    if (is_vecima_form(area, total)) {
        D::Vecima v;
        v.igmp2 = get_le32(area, 5);
        v.igmp3 = get_le32(area, 9);
        v.udp_port = get_be16(area, 13);
        v.program = get_be16(area, 15);
        v.gige_port = area[17];
        const std::size_t at = kVecimaAudioAt[0];
        v.pid = (area.size() >= at + 23 && area[at + 4] == kVecimaAudioTag) ? get_be16(area, at + 9) : 0;
        descs[0] = D::vecima(v);
        return 1;
    }
    std::size_t n = 0, pos = 0;
    int details_slot = -1;  // the in-band slot just opened by a details channel descriptor
    while (pos + 2 <= total && n < descs.size()) {
        const std::uint8_t tag = area[pos], len = area[pos + 1];
        if (pos + 2 + len > total) break;
        ByteSpan data = area.subspan(pos + 2, len);
        const int opened_details = details_slot;
        details_slot = -1;
        if (tag == 0x00 && len == 3) {
            D d = D::in_band(true, data[0], get_be16(data, 1), {});
            details_slot = static_cast<int>(n);
            descs[n++] = d;
        } else if (tag == 0x01 && len >= 1 && data[0] * 3u + 1u == len) {
            std::vector<D::Channel> channels;
            for (std::size_t i = 0; i < data[0]; ++i)
                channels.push_back({data[1 + 3 * i], get_be16(data, 2 + 3 * i)});
            if (opened_details >= 0) {
                D& d = descs[static_cast<std::size_t>(opened_details)];
                d = D::in_band(true, d.u16(D::kInBandRfAt), d.u16(D::kInBandProgramAt), channels);
            } else {
                descs[n++] = D::in_band(false, 0, 0, channels);
            }
        } else if (tag == 0xE8 && len >= 16 && data[0] == 0 && data[1] == 13 && data[2] == 0xF9 &&
                   data[15] * 6u + 16u == len) {
            std::array<std::uint16_t, 6> values{};
            for (std::size_t i = 0; i < 6; ++i) values[i] = get_be16(data, 3 + 2 * i);
            std::vector<std::array<std::uint16_t, 3>> channels(data[15]);
            for (std::size_t i = 0; i < channels.size(); ++i)
                for (std::size_t k = 0; k < 3; ++k) channels[i][k] = get_be16(data, 16 + 6 * i + 2 * k);
            descs[n++] = D::nds(values, channels);
        } else {
            descs[n++] = D::custom(area.subspan(pos, 2u + len));
        }
        pos += 2u + len;
    }
    return static_cast<int>(n);
}

// ---- recipients ----

void Scte18Block::validate_recipient(Scte18Recipient& r) {
    if (!device_table::is_valid(r)) {
        r = Scte18Recipient{};
        return;
    }
    r.flags &= Scte18Recipient::kFlagMask;
    if (r.pid < 1 || r.pid > 8191) r.pid = Scte18Recipient::kDefaultPid;
    if (r.mtu < 260 || r.mtu > 1500) r.mtu = Scte18Recipient::kDefaultMtu;
    if (r.transport > Scte18Recipient::kDocsis) r.transport = Scte18Recipient::kUdpMpeg;
    if (r.repeat_rate > 60) r.repeat_rate = 0;
    if (r.transport == Scte18Recipient::kTcpRaw) {
        r.discontinuity = 0;
        r.send_twice = 0;
    } else if (r.transport == Scte18Recipient::kDocsis) {
        r.discontinuity = 0;
    }
    r.startup_repeats &= 7;
    if (r.settings_group >= 32) r.settings_group = 0;
    r.location_count = static_cast<std::uint8_t>(recount_locations(r.locations, false));
    // Exceptions are kept packed, so the count covers exactly the first entries.
    std::size_t n = 0;
    for (const Scte18Exception& e : r.exceptions) {
        if (!e.recognised()) continue;
        Scte18Exception kept = e;
        if (kept.kind == Scte18Exception::kOutOfBand) kept.b = 0;
        r.exceptions[n++] = kept;
    }
    std::fill(r.exceptions.begin() + static_cast<std::ptrdiff_t>(n), r.exceptions.end(), Scte18Exception{});
    r.exception_count = static_cast<std::uint16_t>(n);
    r.descriptor_count = static_cast<std::uint16_t>(validate_scte18_descriptors(r.descriptors));
    if (r.descriptor_count > 0 && r.descriptors[0].is_vecima())
        r.flags |= Scte18Recipient::kFlagVecima;
    else
        r.flags &= ~Scte18Recipient::kFlagVecima;
    if (r.name.size() > 31) r.name.resize(31);
}

void Scte18Block::set_defaults() {
    enabled = 0;
    count = 0;
    recipients.fill(Scte18Recipient{});
    converted_ = false;
}

void Scte18Block::recount() {
    count = device_table::count_valid(std::span<const Scte18Recipient>(recipients));
    enabled = count > 0 ? 1 : 0;
}

void Scte18Block::validate() {
    for (Scte18Recipient& r : recipients) validate_recipient(r);
    recount();
}

void Scte18Block::normalise() {
    validate();
    device_table::compact(std::span<Scte18Recipient>(recipients), Scte18Recipient{});
    recount();
}

void Scte18Block::after_load() {
    normalise();
    if (converted_) changed = true;
    converted_ = false;
}

bool Scte18Block::decode_file(ByteSpan data, std::int32_t version) {
    converted_ = false;
    if (version == 2) {
        if (data.size() < static_cast<std::size_t>(kSpec.length)) return false;
        enabled = get_le32(data, kEnabledAt);
        count = get_le32(data, kCountAt);
        for (std::size_t i = 0; i < kMaxRecipients; ++i)
            recipients[i] = decode_entry(data.subspan(kEntriesAt + i * kEntrySize, kEntrySize));
        validate();
        return true;
    }
    if (version == 1) {
        if (data.size() < kEntriesAt + kMaxRecipients * kV1EntrySize) return false;
        // Version 1 entries carry no descriptors; only the first 62 recipients are taken over.
        const std::size_t kept = std::min<std::size_t>(get_le32(data, kCountAt), kV1Kept);
        constexpr std::size_t kOldKept = 644, kOldNameAt = 932;
        for (std::size_t i = 0; i < kMaxRecipients; ++i) {
            if (i >= kept) {
                recipients[i] = zero_recipient();
                continue;
            }
            ByteSpan old = data.subspan(kEntriesAt + i * kV1EntrySize, kV1EntrySize);
            Bytes entry(kEntrySize, 0);
            std::copy_n(old.begin(), kOldKept, entry.begin());
            std::fill(entry.begin() + kDescriptorCountAt, entry.begin() + kNameAt, 0);
            std::copy_n(old.begin() + kOldNameAt, 32, entry.begin() + kNameAt);
            recipients[i] = decode_entry(entry);
        }
        validate();
        converted_ = true;
        return true;
    }
    return false;
}

Bytes Scte18Block::encode_file() const {
    Bytes b(static_cast<std::size_t>(kSpec.length), 0);
    put_le32(b, kEnabledAt, enabled);
    put_le32(b, kCountAt, count);
    for (std::size_t i = 0; i < kMaxRecipients; ++i)
        encode_entry(MutableByteSpan(b).subspan(kEntriesAt + i * kEntrySize, kEntrySize), recipients[i]);
    return b;
}

bool Scte18Block::load_legacy(ByteSpan section) {
    if (section.size() < kLegacySize) return false;
    for (std::size_t i = 0; i < kMaxRecipients; ++i)
        recipients[i] = decode_entry(section.subspan(i * kEntrySize, kEntrySize));
    validate();
    return true;
}

int Scte18Block::find_recipient(std::uint32_t ip, std::uint16_t port, int excluding) const {
    return device_table::find(std::span<const Scte18Recipient>(recipients), ip, port,
                              device_table::Match::address_and_port, excluding);
}

int Scte18Block::put_recipient(const Scte18Recipient& r, int index) {
    int slot = device_table::put(std::span<Scte18Recipient>(recipients), r, index,
                                 device_table::Match::address_and_port, validate_recipient);
    recount();
    return slot;
}

bool Scte18Block::delete_recipient(int index) {
    bool ok = device_table::erase(std::span<Scte18Recipient>(recipients), index, Scte18Recipient{});
    recount();
    return ok;
}

int Scte18Block::delete_recipients(std::uint32_t ip, std::uint16_t port) {
    int n = device_table::erase_matching(std::span<Scte18Recipient>(recipients), ip, port, Scte18Recipient{});
    recount();
    return n;
}

int Scte18Block::apply_settings_group(const Scte18Recipient& s, std::uint8_t group) {
    if (group < 1 || group > 31) return 0;
    int changed_count = 0;
    for (Scte18Recipient& r : recipients) {
        if (r.settings_group != group || !device_table::is_valid(r)) continue;
        r.flags = s.flags;
        r.pid = s.pid;
        r.mtu = s.mtu;
        r.transport = s.transport;
        r.repeat_rate = s.repeat_rate;
        r.oob_details_source = s.oob_details_source;
        r.details_major = s.details_major;
        r.details_minor = s.details_minor;
        r.oob_audio_source = s.oob_audio_source;
        r.discontinuity = s.discontinuity;
        r.send_twice = s.send_twice;
        r.exclude_start_time = s.exclude_start_time;
        r.exclude_crawl_text = s.exclude_crawl_text;
        r.duration_from_audio = s.duration_from_audio;
        r.startup_repeats = s.startup_repeats;
        r.exception_count = s.exception_count;
        r.exceptions = s.exceptions;
        r.descriptor_count = s.descriptor_count;
        r.descriptors = s.descriptors;
        validate_recipient(r);
        ++changed_count;
    }
    return changed_count;
}

// ---- unit image ----

namespace {

void encode_unit_record(MutableByteSpan b, const Scte18Recipient& r) {
    std::uint32_t options = (r.exclude_start_time ? 1u : 0u) | (r.exclude_crawl_text ? 2u : 0u) |
                            (static_cast<std::uint32_t>(r.startup_repeats & 7u) << 2) |
                            (r.flags & (Scte18Recipient::kFlagVecima | Scte18Recipient::kFlagNoAbort)) |
                            (static_cast<std::uint32_t>(r.settings_group * 8u) << 24);
    put_be32(b, kUOptionsAt, options);
    put_le32(b, kUIpAt, r.ip);  // as stored
    put_be32(b, kUPortAt, r.port);
    put_chars(b, kUNameAt, 32, r.name);
    put_be32(b, kULocationCountAt, r.location_count);
    for (std::size_t i = 0; i < r.locations.size(); ++i) put_be32(b, kULocationsAt + 4 * i, r.locations[i]);
    put_be32(b, kUDurationAt, r.duration_from_audio ? 2 : 1);
    put_be32(b, kUPidAt, r.pid);
    put_be32(b, kUDiscontinuityAt, r.discontinuity ? 1 : 0);
    put_be32(b, kUTwiceAt, r.send_twice ? 1 : 0);
    put_be32(b, kURepeatAt, r.repeat_rate);
    put_be32(b, kUMtuAt, r.mtu);
    put_be32(b, kUTransportAt, r.transport);
    put_be16(b, kUOobDetailsAt, r.oob_details_source);
    put_be16(b, kUMajorAt, static_cast<std::uint16_t>(kChannelReserved | r.details_major));
    put_be16(b, kUMinorAt, static_cast<std::uint16_t>(kChannelReserved | r.details_minor));
    put_be16(b, kUOobAudioAt, r.oob_audio_source);
    put_be32(b, kUExceptionCountAt, r.exception_count);
    for (std::size_t i = 0; i < r.exception_count && i < r.exceptions.size(); ++i) {
        const Scte18Exception& e = r.exceptions[i];
        std::size_t at = kUExceptionsAt + i * kUExceptionSize;
        if (e.kind == Scte18Exception::kInBand) {
            b[at] = 0xFF;
            put_be16(b, at + 1, static_cast<std::uint16_t>(kChannelReserved | e.a));
            put_be16(b, at + 3, static_cast<std::uint16_t>(kChannelReserved | e.b));
        } else {
            b[at] = 0x7F;
            b[at + 1] = 0xFF;
            b[at + 2] = 0xFF;
            put_be16(b, at + 3, e.a);
        }
    }
    std::size_t total = write_scte18_descriptor_area(r, b.subspan(kUDescriptorsAt, Scte18Block::kMaxDescriptorBytes));
    put_be32(b, kUDescriptorTotalAt, static_cast<std::uint32_t>(total));
}

Scte18Recipient decode_unit_record(ByteSpan b) {
    Scte18Recipient r = zero_recipient();
    const std::uint32_t options = get_be32(b, kUOptionsAt);
    r.settings_group = static_cast<std::uint8_t>(b[kUOptionsAt] / 8);
    r.exclude_start_time = options & 1u;
    r.exclude_crawl_text = (options >> 1) & 1u;
    r.startup_repeats = (options >> 2) & 7u;
    r.flags = options & Scte18Recipient::kFlagNoAbort;  // the Vecima bit follows the descriptors
    const std::uint32_t ip = get_le32(b, kUIpAt), port = get_be32(b, kUPortAt);
    if (device_table::valid_endpoint(ip, port)) {
        r.ip = ip;
        r.port = static_cast<std::uint16_t>(port);
        r.name = get_unit_text(b, kUNameAt, 31);
        r.location_count = u8_or_max(get_be32(b, kULocationCountAt));
        for (std::size_t i = 0; i < r.locations.size(); ++i) r.locations[i] = get_be32(b, kULocationsAt + 4 * i);
        r.duration_from_audio = get_be32(b, kUDurationAt) == 2 ? 1 : 0;
        r.pid = u16_or_zero(get_be32(b, kUPidAt));
        r.discontinuity = get_be32(b, kUDiscontinuityAt) != 0 ? 1 : 0;
        r.send_twice = get_be32(b, kUTwiceAt) != 0 ? 1 : 0;
        r.repeat_rate = u8_or_max(get_be32(b, kURepeatAt));
        r.mtu = u16_or_zero(get_be32(b, kUMtuAt));
        r.transport = u8_or_max(get_be32(b, kUTransportAt));
        r.oob_details_source = get_be16(b, kUOobDetailsAt);
        r.details_major = get_be16(b, kUMajorAt) & 0x3FFu;
        r.details_minor = get_be16(b, kUMinorAt) & 0x3FFu;
        r.oob_audio_source = get_be16(b, kUOobAudioAt);
        const std::size_t exceptions = std::min<std::size_t>(get_be32(b, kUExceptionCountAt), r.exceptions.size());
        for (std::size_t i = 0; i < exceptions; ++i) {
            std::size_t at = kUExceptionsAt + i * kUExceptionSize;
            if (b[at] == 0xFF)
                r.exceptions[i] = {Scte18Exception::kInBand, static_cast<std::uint16_t>(get_be16(b, at + 1) & 0x3FFu),
                                   static_cast<std::uint16_t>(get_be16(b, at + 3) & 0x3FFu)};
            else
                r.exceptions[i] = {Scte18Exception::kOutOfBand, get_be16(b, at + 3), 0};
        }
        r.descriptor_count = static_cast<std::uint16_t>(read_scte18_descriptor_area(
            b.subspan(kUDescriptorsAt, Scte18Block::kMaxDescriptorBytes), get_be32(b, kUDescriptorTotalAt),
            r.descriptors));
    }
    Scte18Block::validate_recipient(r);
    return r;
}

}  // namespace

Bytes Scte18Block::to_unit_image(std::size_t first, std::size_t n) const {
    n = clamp_range(first, n, kMaxRecipients);
    RangedPiece p = begin_ranged_piece(first, n, kUnitRecordSize, enabled, count);
    for (std::size_t i = 0; i < n; ++i) {
        Scte18Recipient r = recipients[first + i];
        validate_recipient(r);
        encode_unit_record(MutableByteSpan(p.bytes).subspan(p.records_at + i * kUnitRecordSize, kUnitRecordSize), r);
    }
    return p.bytes;
}

bool Scte18Block::from_unit_image(ByteSpan data, std::size_t first, std::size_t n) {
    n = clamp_range(first, n, kMaxRecipients);
    auto reply = open_ranged_reply(data, first, n, kUnitRecordSize);
    if (!reply) return false;
    if (first == 0) {
        enabled = reply->header_value;
        count = reply->record_count;
    }
    for (std::size_t i = 0; i < n; ++i)
        recipients[first + i] =
            decode_unit_record(data.subspan(reply->records_at + i * kUnitRecordSize, kUnitRecordSize));
    return true;
}

// ---- older device tables ----

std::optional<Scte18Recipient> Scte18Block::recipient_from_older_device(const OlderDevice& device,
                                                                        std::size_t device_index,
                                                                        std::uint32_t server_ip,
                                                                        const LocationList& locations) {
    const std::uint32_t type = device.type();
    if (type < 1 || type > 4) return std::nullopt;
    ByteSpan dev = device.bytes;
    Scte18Recipient r;
    r.ip = server_ip;
    r.port = get_le16(dev, 4);
    r.pid = get_le16(dev, 8);
    r.mtu = get_le16(dev, 10);
    r.transport = type == 1 ? Scte18Recipient::kUdpMpeg : type == 2 ? Scte18Recipient::kDocsis : Scte18Recipient::kTcpRaw;
    const std::uint8_t opt = device.options();
    r.repeat_rate = (opt & 0x01) && r.transport != Scte18Recipient::kTcpRaw ? 10 : 0;
    r.oob_details_source = get_le16(dev, 12);
    r.oob_audio_source = get_le16(dev, 14);
    r.details_major = get_le16(dev, 16);
    r.details_minor = get_le16(dev, 18);
    r.discontinuity = (opt >> 5) & 1u;
    r.send_twice = (opt >> 4) & 1u;
    r.exclude_start_time = (opt & 0x08) ? 0 : 1;
    r.exclude_crawl_text = (opt & 0x02) ? 0 : 1;
    r.duration_from_audio = (opt >> 6) & 1u;
    r.settings_group = static_cast<std::uint8_t>(device_index);
    r.locations = locations;
    // Exception list: 8-byte records {kind 1 in-band / 0 out-of-band, two 16-bit values} up to an
    // all-zero record, inside the area in front of the Vecima fields.
    constexpr std::size_t kListAt = 32, kListEnd = 604, kRecord = 8;
    std::size_t n = 0;
    for (std::size_t at = kListAt; at + kRecord <= kListEnd && n < Scte18Recipient::kMaxExceptions; at += kRecord) {
        const std::uint32_t kind = get_le32(dev, at);
        const std::uint16_t a = get_le16(dev, at + 4), b = get_le16(dev, at + 6);
        if (kind == 0 && a == 0 && b == 0) break;
        if (kind == 1 && (a != 0 || b != 0))
            r.exceptions[n++] = {Scte18Exception::kInBand, a, b};
        else if (kind == 0 && a != 0)
            r.exceptions[n++] = {Scte18Exception::kOutOfBand, a, 0};
    }
    r.name = device.name();
    if (dev[604] == 'V' && dev[605] == 'R' && dev[606] == 'M' && dev[608] == 0xE1) {
        Scte18Descriptor::Vecima v;
        v.igmp2 = get_le32(dev, 620);
        v.igmp3 = get_le32(dev, 624);
        v.selector = -1;
        v.pid = get_le16(dev, 612);
        v.udp_port = get_le16(dev, 614);
        v.gige_port = get_le16(dev, 616);
        v.program = get_le16(dev, 618);
        r.descriptors[0] = Scte18Descriptor::vecima(v);
    }
    validate_recipient(r);
    return r;
}

int Scte18Block::add_older_device(const OlderDevice& device, std::size_t device_index, const OlderServerList& list) {
    const std::uint32_t before = count;
    for (std::size_t n : list.selected(device.server_mask())) {
        if (count >= kMaxRecipients) break;
        auto r = recipient_from_older_device(device, device_index, list.address(n), list.locations(n));
        if (!r) break;
        put_recipient(*r);
    }
    return static_cast<int>(count - before);
}

// ---- listing ----

namespace {

std::string hex_bytes(ByteSpan b) {
    std::string s;
    for (std::uint8_t v : b) s += hex_text(v, 2);
    return s;
}

const char* descriptor_kind_name(std::uint16_t kind) {
    switch (kind) {
        case Scte18Descriptor::kCustom: return "custom";
        case Scte18Descriptor::kInBand: return "in_band";
        case Scte18Descriptor::kNds: return "nds";
        case Scte18Descriptor::kVecima: return "vecima";
        default: return "unknown";
    }
}

}  // namespace

nlohmann::ordered_json Scte18Block::to_json() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kMaxRecipients; ++i) {
        const Scte18Recipient& r = recipients[i];
        if (!device_table::is_valid(r)) continue;
        nlohmann::ordered_json exceptions = nlohmann::ordered_json::array();
        for (std::size_t k = 0; k < r.exception_count && k < r.exceptions.size(); ++k) {
            const Scte18Exception& e = r.exceptions[k];
            if (e.kind == Scte18Exception::kInBand)
                exceptions.push_back({{"kind", "in_band"}, {"major", e.a}, {"minor", e.b}});
            else
                exceptions.push_back({{"kind", "out_of_band"}, {"source_id", e.a}});
        }
        nlohmann::ordered_json descriptors = nlohmann::ordered_json::array();
        for (std::size_t k = 0; k < r.descriptor_count && k < r.descriptors.size(); ++k) {
            const Scte18Descriptor& d = r.descriptors[k];
            descriptors.push_back(
                {{"kind", descriptor_kind_name(d.kind())}, {"length", d.length()}, {"payload", hex_bytes(d.payload())}});
        }
        list.push_back({{"index", i},
                        {"ip_address", ip_to_text(r.ip)},
                        {"port", r.port},
                        {"name", r.name},
                        {"settings_group", r.settings_group},
                        {"flags", r.flags},
                        {"transport", r.transport},
                        {"pid", r.pid},
                        {"mtu", r.mtu},
                        {"repeat_rate", r.repeat_rate},
                        {"oob_details_source", r.oob_details_source},
                        {"details_major", r.details_major},
                        {"details_minor", r.details_minor},
                        {"oob_audio_source", r.oob_audio_source},
                        {"discontinuity", r.discontinuity},
                        {"send_twice", r.send_twice},
                        {"exclude_start_time", r.exclude_start_time},
                        {"exclude_crawl_text", r.exclude_crawl_text},
                        {"duration_from_audio", r.duration_from_audio},
                        {"startup_repeats", r.startup_repeats},
                        {"locations", counted_locations(r.locations)},
                        {"exceptions", std::move(exceptions)},
                        {"descriptors", std::move(descriptors)}});
    }
    return {{"enabled", enabled}, {"count", count}, {"recipients", std::move(list)}};
}

}  // namespace ondrel
