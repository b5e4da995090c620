// Recipients converted from the device tables of older configuration files.
#include "config/scte18.h"

#include "config/scte18_internal.h"

namespace ondrel {

// Builds a recipient from little-endian device fields. The address comes from the server, not the
// device. Type 1 maps to UDP MPEG, 2 to DOCSIS, and 3 or 4 to TCP raw; any other type gives
// nullopt. The result is validated before it is returned.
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
    // Option bit 0 gives a repeat rate of 10, except for TCP raw.
    r.repeat_rate = (opt & 0x01) && r.transport != Scte18Recipient::kTcpRaw ? 10 : 0;
    r.oob_details_source = get_le16(dev, 12);
    r.oob_audio_source = get_le16(dev, 14);
    r.details_major = get_le16(dev, 16);
    r.details_minor = get_le16(dev, 18);
    r.discontinuity = (opt >> 5) & 1u;
    r.send_twice = (opt >> 4) & 1u;
    // The exclude flags are inverted: option bit 3 set means the start time is included, and bit 1
    // set means crawl text is included.
    r.exclude_start_time = (opt & 0x08) ? 0 : 1;
    r.exclude_crawl_text = (opt & 0x02) ? 0 : 1;
    r.duration_from_audio = (opt >> 6) & 1u;
    // The device index is truncated to 8 bits.
    r.settings_group = static_cast<std::uint8_t>(device_index);
    r.locations = locations;
    // Exception list: 8-byte records {kind 1 in-band / 0 out-of-band, two 16-bit values} up to an
    // all-zero record, inside the area in front of the Vecima fields.
    constexpr std::size_t kListAt = 32, kListEnd = 604, kRecord = 8;
    std::size_t n = 0;
    // From 32 to 604, at most 71 records fit. A record that matches neither form (kind 1 with both
    // values zero, kind 0 with a zero, or any other kind) is skipped without taking a slot.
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
    // Vecima fields at 604 onward are taken only when the ID bytes and the 0xE1 marker match. The
    // selector is set to -1, which correct_descriptor turns into 0.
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

// Adds one recipient per selected server, each with that server's address and locations. Stops
// when the block is full or the conversion fails; since the device is the same each time, a
// failure stops at the first server. Returns by how much count grew.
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

}  // namespace ondrel
