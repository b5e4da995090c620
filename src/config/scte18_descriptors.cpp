// The descriptors of an SCTE-18 recipient: building, validating, and their form in the unit record's
// descriptor area (the Vecima form standing alone).
#include "config/scte18.h"

#include "config/scte18_internal.h"

namespace ondrel {
namespace {

using namespace scte18_detail;

// The Vecima form in the descriptor area: the counted descriptor at 0, three audio blocks behind it.
constexpr std::uint8_t kVecimaTag = 0xE2, kVecimaAudioTag = 0xE1;
// Byte count reported as the descriptor total for the Vecima form: tag (1), length (1) and a
// 16-byte payload holding the ID at 2..4, the common fields at 5..14, the program at 15..16 and
// the GigE byte at 17.
constexpr std::size_t kVecimaCounted = 18;
// Offsets of the three audio blocks. Each spans 23 bytes (at..at+22), so the last one ends at byte
// 150, beyond the 18 counted bytes.
constexpr std::size_t kVecimaAudioAt[3] = {40, 84, 128};
// Three-byte ID written after the tag and length in the counted descriptor and again in each audio
// block.
constexpr std::uint8_t kVecimaId[3] = {'M', 'R', 'V'};

// Corrects one recognised slot in place (its kind, counts, ranges and payload length).
void correct_descriptor(Scte18Descriptor& d) {
    using D = Scte18Descriptor;
    // A slot keeps its kind as a u16 at 0, its payload length as a u16 at 2 and its payload from
    // byte 4. Each case clamps the kind's counts and ranges, then rewrites the length so it agrees
    // with the clamped count.
    switch (d.kind()) {
        case D::kCustom:
            // Only the length is capped; payload bytes beyond the cap are cleared by the fill
            // below.
            d.set_u16(2, std::min<std::uint16_t>(d.length(), D::kCustomMaxLength));
            break;
        case D::kInBand: {
            // Any nonzero use flag becomes 1.
            d.raw[D::kInBandUseAt] = d.raw[D::kInBandUseAt] ? 1 : 0;
            std::uint8_t n = std::min<std::uint8_t>(d.raw[D::kInBandCountAt], D::kInBandMaxChannels);
            d.raw[D::kInBandCountAt] = n;
            // The RF value is capped at 255 because append_descriptor emits it as a single byte.
            d.set_u16(D::kInBandRfAt, std::min<std::uint16_t>(d.u16(D::kInBandRfAt), 255));
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t at = D::kInBandChannelsAt + 4 * i;
                // Each 4-byte channel entry is RF then program; only the RF is capped, for the
                // same one-byte reason.
                d.set_u16(at, std::min<std::uint16_t>(d.u16(at), 255));
            }
            // Six fixed bytes plus four per channel. For example, 3 channels give 3*4+6 = 18.
            d.set_u16(2, static_cast<std::uint16_t>(n * 4 + 6));
            break;
        }
        case D::kNds: {
            std::uint16_t n = std::min<std::uint16_t>(d.u16(D::kNdsCountAt), D::kNdsMaxChannels);
            d.set_u16(D::kNdsCountAt, n);
            // Fourteen fixed bytes (the count and six 16-bit values) plus six per channel of three
            // u16. For example, 2 channels give 26.
            d.set_u16(2, static_cast<std::uint16_t>(n * 6 + 14));
            break;
        }
        case D::kVecima: {
            // The length is forced to the fixed Vecima length, whatever the slot held.
            d.set_u16(2, D::kVecimaLength);
            // The selector is read as signed, so a stored pattern such as 0xFFFFFFFF is -1 and is
            // reset to 0 like any value outside 0..2.
            auto selector = static_cast<std::int32_t>(d.u32(D::kVecimaSelectorAt));
            if (selector < 0 || selector > 2) d.set_u32(D::kVecimaSelectorAt, 0);
            std::uint16_t pid = d.u16(D::kVecimaPidAt);
            // A PID outside 16..8190 is replaced by 16.
            if (pid < 16 || pid > 8190) d.set_u16(D::kVecimaPidAt, 16);
            if (d.u16(D::kVecimaUdpPortAt) < 256) d.set_u16(D::kVecimaUdpPortAt, 256);
            std::uint16_t gige = d.u16(D::kVecimaGigePortAt);
            // Only GigE port 1 or 2 is kept; anything else becomes 1.
            if (gige < 1 || gige > 2) d.set_u16(D::kVecimaGigePortAt, 1);
            if (d.u16(D::kVecimaProgramAt) == 0) d.set_u16(D::kVecimaProgramAt, 1);
            break;
        }
        // Other kinds keep their bytes; validate_scte18_descriptors only passes slots that
        // recognised() accepts.
        default:
            break;
    }
    // Bytes behind the payload are not part of the descriptor.
    std::fill(d.raw.begin() + 4 + d.length(), d.raw.end(), 0);
}

// The unit form of the non-Vecima descriptors, in slot order.
void append_descriptor(Bytes& out, const Scte18Descriptor& d) {
    using D = Scte18Descriptor;
    // Appends v big-endian, high byte first.
    auto be16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    };
    // Emits each kind as tag/length-framed unit descriptors. Vecima and unknown kinds add nothing
    // here because write_scte18_descriptor_area writes the Vecima form itself.
    switch (d.kind()) {
        case D::kCustom: {
            // A custom payload already holds its own tag and length bytes, as
            // read_scte18_descriptor_area stores them, so it is copied unchanged.
            ByteSpan p = d.payload();
            out.insert(out.end(), p.begin(), p.end());
            break;
        }
        case D::kInBand: {
            // With details in use, a tag 0x00 descriptor of length 3 carries one RF byte and a
            // big-endian program. The reader recognises exactly this shape.
            if (d.raw[D::kInBandUseAt]) {
                out.push_back(0x00);
                out.push_back(3);
                out.push_back(static_cast<std::uint8_t>(d.u16(D::kInBandRfAt)));
                be16(d.u16(D::kInBandProgramAt));
            }
            std::uint8_t n = d.raw[D::kInBandCountAt];
            // Channels go into a tag 0x01 descriptor holding a count byte and then three bytes per
            // channel. For example, n = 2 gives length 7. Nothing is emitted when n is 0.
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
            // The length counts the fixed bytes 0, 13 and 0xF9, twelve value bytes and the count
            // byte (3+12+1 = 16), plus six per channel. For example, n = 1 gives 22.
            out.push_back(static_cast<std::uint8_t>(n * 6 + 16));
            out.push_back(0);
            out.push_back(13);
            out.push_back(0xF9);
            for (std::size_t i = 0; i < 6; ++i) be16(d.u16(D::kNdsValuesAt + 2 * i));
            out.push_back(static_cast<std::uint8_t>(n));
            // The n*3 u16 values are read consecutively, matching the 6*i+2*k layout written by
            // nds().
            for (std::size_t i = 0; i < n * 3u; ++i) be16(d.u16(D::kNdsChannelsAt + 2 * i));
            break;
        }
        default:
            break;
    }
}

// Only the counted descriptor is checked: a total of at least 18, the tag, length 16 and the ID at
// 2..4. The audio blocks are not inspected.
bool is_vecima_form(ByteSpan area, std::size_t total) {
    return total >= kVecimaCounted && area[0] == kVecimaTag && area[1] == 16 &&
           std::equal(std::begin(kVecimaId), std::end(kVecimaId), area.begin() + 2);
}

}  // namespace

// The length must cover the kind's fixed part: a custom payload holds at least its own tag and
// length (2), in-band has 6 fixed bytes, NDS has 14, and Vecima needs its full length.
bool Scte18Descriptor::recognised() const {
    switch (kind()) {
        case kCustom: return length() > 1;
        case kInBand: return length() > 5;
        case kNds: return length() > 13;
        case kVecima: return length() >= kVecimaLength;
        default: return false;
    }
}

// Input longer than kCustomMaxLength is truncated. An empty span gives length 0, which
// recognised() rejects.
Scte18Descriptor Scte18Descriptor::custom(ByteSpan bytes) {
    Scte18Descriptor d;
    std::size_t n = std::min<std::size_t>(bytes.size(), kCustomMaxLength);
    d.set_u16(0, kCustom);
    d.set_u16(2, static_cast<std::uint16_t>(n));
    std::copy_n(bytes.begin(), n, d.raw.begin() + 4);
    return d;
}

// Exceptions beyond kInBandMaxChannels are dropped; each kept one takes 4 bytes (rf, program) from
// kInBandChannelsAt.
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

// Exceptions beyond kNdsMaxChannels are dropped; each kept one takes 6 bytes, with its three
// values at +0, +2 and +4.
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
    // The signed selector is stored as its 32-bit two's-complement pattern; vecima_fields casts it
    // back.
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

// Drops unrecognised slots, corrects the rest and repacks them from slot 0; unused slots are left
// default-constructed. The first kept descriptor decides: if it is Vecima nothing follows it,
// otherwise every later Vecima slot is skipped. Each slot costs length+4 against
// kMaxDescriptorBytes, and one that does not fit is skipped while smaller later ones may still be
// kept. For example, lengths 10 and 20 use 14+24 = 38. Returns the number kept.
int validate_scte18_descriptors(Slots& descs) {
    Slots kept{};
    std::size_t n = 0, total = 0;
    // Each slot is taken by value, so the caller's array changes only in the final assignment.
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

// Zeroes the whole area first. If the first descriptor is Vecima, it writes the Vecima form and
// nothing else. Otherwise it concatenates the unit forms of the counted descriptors. Returns the
// bytes used, which is 18 for the Vecima form.
std::size_t write_scte18_descriptor_area(const Scte18Recipient& r, MutableByteSpan area) {
    std::fill(area.begin(), area.end(), 0);
    // descriptor_count is capped at the array size.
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
        // The common fields at 5: igmp2 little-endian at 5..8, igmp3 little-endian at 9..12 and
        // the UDP port big-endian at 13..14. The reader takes them back from the same offsets.
        put_common(5);
        put_be16(area, 15, v.program);
        // Only the low byte of the GigE port is stored.
        area[17] = static_cast<std::uint8_t>(v.gige_port);
        for (std::size_t k = 0; k < 3; ++k) {
            std::size_t at = kVecimaAudioAt[k];
            // Each audio block holds a 32-bit 19, the audio tag, length 17, the ID, the PID at +9,
            // the block index 0..2 at +11, the common fields at +12 and the GigE byte at +22.
            put_be32(area, at, 19);
            area[at + 4] = kVecimaAudioTag;
            area[at + 5] = 17;
            std::copy(std::begin(kVecimaId), std::end(kVecimaId), area.begin() + static_cast<std::ptrdiff_t>(at + 6));
            put_be16(area, at + 9, v.pid);
            area[at + 11] = static_cast<std::uint8_t>(k);
            put_common(at + 12);
            area[at + 22] = static_cast<std::uint8_t>(v.gige_port);
        }
        // The audio blocks are written beyond the returned total, which covers only the counted
        // descriptor.
        return kVecimaCounted;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < descs; ++i) {
        Bytes one;
        append_descriptor(one, r.descriptors[i]);
        // The first descriptor that does not fit ends the area; later ones are dropped even if
        // smaller.
        if (total + one.size() > area.size()) break;
        std::copy(one.begin(), one.end(), area.begin() + static_cast<std::ptrdiff_t>(total));
        total += one.size();
    }
    return total;
}

int read_scte18_descriptor_area(ByteSpan area, std::size_t total, Slots& descs) {
    using D = Scte18Descriptor;
    // All slots are reset, and the total is capped at the area size before parsing.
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
        // The PID comes from the first audio block only when the area can hold the whole block and
        // its tag matches; otherwise it is 0. The selector is not part of this form.
        v.pid = (area.size() >= at + 23 && area[at + 4] == kVecimaAudioTag) ? get_be16(area, at + 9) : 0;
        descs[0] = D::vecima(v);
        return 1;
    }
    std::size_t n = 0, pos = 0;
    int details_slot = -1;  // the in-band slot just opened by a details channel descriptor
    // Parses tag/length entries while a two-byte header remains and slots are free. An entry whose
    // payload runs past total ends the parse.
    while (pos + 2 <= total && n < descs.size()) {
        const std::uint8_t tag = area[pos], len = area[pos + 1];
        if (pos + 2 + len > total) break;
        ByteSpan data = area.subspan(pos + 2, len);
        // The details slot is cleared on every entry, so a channel list joins it only when it
        // directly follows the 0x00 entry.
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
                // The slot is rebuilt from its own RF and program plus the channels, so details
                // and list share one slot.
                d = D::in_band(true, d.u16(D::kInBandRfAt), d.u16(D::kInBandProgramAt), channels);
            } else {
                // A list with no details entry in front becomes an in-band slot without details.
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
            // Any other entry, including its tag and length bytes, becomes a custom slot, so
            // append_descriptor writes it back byte for byte.
            descs[n++] = D::custom(area.subspan(pos, 2u + len));
        }
        pos += 2u + len;
    }
    return static_cast<int>(n);
}

}  // namespace ondrel
