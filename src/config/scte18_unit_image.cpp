// The SCTE-18 block's unit image: 972-byte big-endian recipient records moved in ranged pieces.
#include "config/scte18.h"

#include "config/scte18_internal.h"
#include "config/unit_text.h"

namespace ondrel {
namespace {

using namespace scte18_detail;

// Unit record (972 bytes, big-endian).
constexpr std::size_t kUOptionsAt = 0, kUIpAt = 4, kUPortAt = 8, kUNameAt = 12, kULocationCountAt = 44,
                      kULocationsAt = 48, kUDurationAt = 176, kUPidAt = 180, kUDiscontinuityAt = 184, kUTwiceAt = 188,
                      kURepeatAt = 192, kUMtuAt = 196, kUTransportAt = 200, kUOobDetailsAt = 204, kUMajorAt = 206,
                      kUMinorAt = 208, kUOobAudioAt = 210, kUExceptionCountAt = 212, kUExceptionsAt = 216,
                      kUDescriptorTotalAt = 456, kUDescriptorsAt = 460;
// Each exception record is a marker byte followed by two big-endian 16-bit values.
constexpr std::size_t kUExceptionSize = 5;
constexpr std::uint16_t kChannelReserved = 0xFC00;  // six reserved bits set above a 10-bit channel

// Values wider than 16 bits become 0 instead of being truncated; for example, 0x10000 gives 0.
std::uint16_t u16_or_zero(std::uint32_t v) { return v > 0xFFFF ? 0 : static_cast<std::uint16_t>(v); }
// Saturates instead of truncating; for example, 300 gives 255.
std::uint8_t u8_or_max(std::uint32_t v) { return v > 0xFF ? 0xFF : static_cast<std::uint8_t>(v); }

void encode_unit_record(MutableByteSpan b, const Scte18Recipient& r) {
    // Bit 0 is exclude start time and bit 1 is exclude crawl text. Bits 2..4 hold the startup
    // repeats. The Vecima and no-abort flag bits pass through. The top byte is settings_group*8.
    // For example, group 2 puts 16 in the first (big-endian) byte, which decode divides by 8.
    std::uint32_t options = (r.exclude_start_time ? 1u : 0u) | (r.exclude_crawl_text ? 2u : 0u) |
                            (static_cast<std::uint32_t>(r.startup_repeats & 7u) << 2) |
                            (r.flags & (Scte18Recipient::kFlagVecima | Scte18Recipient::kFlagNoAbort)) |
                            (static_cast<std::uint32_t>(r.settings_group * 8u) << 24);
    put_be32(b, kUOptionsAt, options);
    put_le32(b, kUIpAt, r.ip);  // as stored
    put_be32(b, kUPortAt, r.port);
    // The name gets 32 bytes; decode reads at most 31 characters back.
    put_chars(b, kUNameAt, 32, r.name);
    put_be32(b, kULocationCountAt, r.location_count);
    for (std::size_t i = 0; i < r.locations.size(); ++i) put_be32(b, kULocationsAt + 4 * i, r.locations[i]);
    // 2 means the duration comes from audio and 1 means it does not; decode treats only 2 as
    // audio.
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
        // An in-band exception is 0xFF then major and minor with the reserved bits set. An
        // out-of-band one is 0x7F, 0xFF, 0xFF then the source id at +3. Decode tells them apart
        // only by whether the first byte is 0xFF.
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
    // The descriptor area sits at 460 with room for kMaxDescriptorBytes; its used byte count goes
    // at 456.
    std::size_t total = write_scte18_descriptor_area(r, b.subspan(kUDescriptorsAt, Scte18Block::kMaxDescriptorBytes));
    put_be32(b, kUDescriptorTotalAt, static_cast<std::uint32_t>(total));
}

// Starts from an empty slot, so only the option-derived fields are set when the address and port
// fail valid_endpoint. Validation runs in both cases.
Scte18Recipient decode_unit_record(ByteSpan b) {
    Scte18Recipient r = zero_recipient();
    const std::uint32_t options = get_be32(b, kUOptionsAt);
    // The first byte of the big-endian options word is its top byte, so this undoes
    // settings_group*8.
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
        // The stored count is capped at the array size before records are read.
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

// Clamps the range to the recipient table and starts a piece holding enabled and count. Each
// recipient is copied and validated before encoding, so the stored recipients stay unchanged.
// Record i lands at records_at + i*kUnitRecordSize.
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
    // The table reads the piece and runs decode_unit_record on each record.
    return table().read_unit_piece(data, first, n, kUnitRecordSize, decode_unit_record);
}

}  // namespace ondrel
