/*
 * Handles the character generator settings record, which holds four parts: general at 0..63,
 * kestrel at 64..87, telephone at 88..111 and serial at 112..175. The record moves as a whole file
 * record (version 2), as one unit image per part, as a short kestrel status, or as a pair of
 * legacy records. Validation runs per part. to_unit_image validates a copy, so the stored fields
 * keep their values. The serial part differs between the two forms: the file uses a little-endian
 * protocol and length-prefixed texts, while the unit image uses a big-endian protocol and plain
 * zero-padded character fields. CharGenDisplaySettings builds a separate display image in the same
 * way.
 */
#include "config/chargen.h"

#include "config/unit_text.h"

namespace ondrel {
namespace {

// Both bounds are inclusive.
bool in_range(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

// Where the parts lie in the record.
constexpr std::size_t kGeneralAt = 0, kGeneralSize = 64, kKestrelAt = 64, kKestrelSize = 24, kTelephoneAt = 88,
                      kTelephoneSize = 24, kSerialAt = 112, kSerialSize = 64;
// Part 1.
constexpr std::size_t kSettingsAt = 4, kSetting21At = 21, kSetting22At = 22, kFlag23At = 23;
// Part 2 (offsets inside the part). 69 and 70 always hold 1, 72 holds 0, the text at 73 is empty.
constexpr std::size_t kCgFlagsAt = 0, kDisplayModeAt = 1, kColourAt = 2, kCrawlLineAt = 3, kCrawlRepeatAt = 4,
                      kSetting69At = 5, kSetting70At = 6, kSetting71At = 7;
// Part 3 (offsets inside the part); the text at 93 is always empty.
constexpr std::size_t kDtmfAt = 0, kModemAt = 1, kTelephoneIdleAt = 2, kModemIdleAt = 3, kRingsAt = 4;
// Part 4 in the file (offsets inside the part): 114 always holds 5.
constexpr std::size_t kProtocolAt = 0, kSetting114At = 2, kSetting115At = 3, kText1At = 4, kText2At = 28;
// A text[23] at 4..27 plus a text[35] at 28..63 fills the 64-byte serial part exactly.
constexpr std::size_t kText1Cap = 23, kText2Cap = 35;
// This value is written at serial byte 2 in both forms and is never read back.
constexpr std::uint8_t kSetting114 = 5;

// Only these two protocols keep their texts. For any other protocol, validate clears both texts
// and the unit image leaves their fields zero.
bool has_protocol_texts(std::uint16_t protocol) {
    return protocol == CharGenBlock::kLogText || protocol == CharGenBlock::kNewsFeed;
}

// Display settings layout.
constexpr std::size_t kDisplayModeByte = 0, kDisplayLineByte = 2, kDisplayStyleByte = 3, kDisplayPeriodByte = 4,
                      kDisplayTextAt = 12;

}  // namespace

void CharGenDisplaySettings::set_defaults() {
    mode = 0;
    line = 12;
    style = 0;
    period = 30;
    text.clear();
}

// A mode above 2 becomes 0, and mode 0 resets every field to its default, so a mode 0 image
// carries only the defaults. A line of 0 or above 11 becomes 12, the default. The text survives
// only in mode 1 and is cut to kTextCap.
void CharGenDisplaySettings::validate() {
    if (mode > 2) mode = 0;
    if (mode == 0) {
        set_defaults();
        return;
    }
    if (line == 0 || line > 11) line = 12;
    if (style > 2) style = 0;
    if (period == 0 || period > 240) period = 30;
    if (mode != 1) text.clear();
    if (text.size() > kTextCap) text.resize(kTextCap);
}

// The copy is validated so the image is always in range while this object stays as it is. Bytes 1
// and 5..11 stay zero, and the text is length-prefixed at byte 12.
Bytes CharGenDisplaySettings::to_unit_image() const {
    CharGenDisplaySettings v = *this;
    v.validate();
    Bytes b(kImageSize, 0);
    b[kDisplayModeByte] = v.mode;
    b[kDisplayLineByte] = v.line;
    b[kDisplayStyleByte] = v.style;
    b[kDisplayPeriodByte] = v.period;
    put_text(b, kDisplayTextAt, kTextCap, v.text);
    return b;
}

// Each of the four parts gets its defaults here. Byte 114 and bytes 69 and 70 have no field,
// because they are fixed values that encode_file writes.
void CharGenBlock::set_defaults() {
    settings = kDefaultSettings;
    setting21 = 0;
    setting22 = 0;
    flag23 = 0;
    cg_flags = 1;
    display_mode = 0;
    colour = 3;
    crawl_line = 2;
    crawl_repeat = 1;
    setting71 = 2;
    dtmf_enabled = 0;
    modem_enabled = 0;
    telephone_idle = 120;
    modem_idle = 5;
    rings = 1;
    protocol = kNone;
    setting115 = 5;
    protocol_text1.clear();
    protocol_text2.clear();
}

// Each case checks only its own part's fields, so one part can be refreshed from the unit without
// touching the others. Bytes 21 and 22 are always forced to 0.
void CharGenBlock::validate_part(Part part) {
    switch (part) {
        case Part::general:
            for (std::size_t i = 0; i < settings.size(); ++i)
                if (settings[i] > 3) settings[i] = kDefaultSettings[i];
            setting21 = 0;
            setting22 = 0;
            if (flag23 > 1) flag23 = 0;
            break;
        case Part::kestrel:
            cg_flags &= 3;
            if (display_mode > 2) display_mode = 0;
            if (colour > 4) colour = 3;
            if (!in_range(crawl_line, 1, 11)) crawl_line = 2;
            if (!in_range(crawl_repeat, 1, 9)) crawl_repeat = 1;
            if (!in_range(setting71, 1, 9)) setting71 = 2;
            break;
        case Part::telephone:
            // An idle time in 30..240 is rounded down to a multiple of 5, for example 123 becomes
            // 120. Anything outside that range, such as 29, becomes the default 120.
            if (!in_range(telephone_idle, 30, 240))
                telephone_idle = 120;
            else
                telephone_idle = static_cast<std::uint8_t>(telephone_idle - telephone_idle % 5);
            if (!in_range(modem_idle, 1, 30)) modem_idle = 5;
            if (!in_range(rings, 1, 9)) rings = 1;
            break;
        case Part::serial:
            if (protocol > 8) protocol = kNone;
            if (!in_range(setting115, 2, 7)) setting115 = 5;
            if (!has_protocol_texts(protocol)) {
                protocol_text1.clear();
                protocol_text2.clear();
            }
            // The texts are cut only after the protocol check, so a kept text is at most 23 and 35
            // characters.
            if (protocol_text1.size() > kText1Cap) protocol_text1.resize(kText1Cap);
            if (protocol_text2.size() > kText2Cap) protocol_text2.resize(kText2Cap);
            break;
    }
}

void CharGenBlock::validate() {
    // The parts are validated in record order.
    for (Part p : {Part::general, Part::kestrel, Part::telephone, Part::serial}) validate_part(p);
}

void CharGenBlock::decode_general(ByteSpan b) {
    std::copy_n(b.begin() + kSettingsAt, settings.size(), settings.begin());
    setting21 = b[kSetting21At];
    setting22 = b[kSetting22At];
    flag23 = b[kFlag23At];
}

void CharGenBlock::decode_kestrel(ByteSpan b) {
    cg_flags = b[kCgFlagsAt];
    display_mode = b[kDisplayModeAt];
    colour = b[kColourAt];
    crawl_line = b[kCrawlLineAt];
    crawl_repeat = b[kCrawlRepeatAt];
    setting71 = b[kSetting71At];
}

void CharGenBlock::decode_telephone(ByteSpan b) {
    dtmf_enabled = b[kDtmfAt];
    modem_enabled = b[kModemAt];
    telephone_idle = b[kTelephoneIdleAt];
    modem_idle = b[kModemIdleAt];
    rings = b[kRingsAt];
}

// A version other than 2, or data shorter than the record, returns false and leaves all fields as
// they were. Bytes 69, 70, 72 and serial byte 2 are never read, because encode_file writes fixed
// values there.
bool CharGenBlock::decode_file(ByteSpan data, std::int32_t version) {
    if (version != 2 || data.size() < kRecordSize) return false;
    decode_general(data.subspan(kGeneralAt, kGeneralSize));
    decode_kestrel(data.subspan(kKestrelAt, kKestrelSize));
    decode_telephone(data.subspan(kTelephoneAt, kTelephoneSize));
    ByteSpan s = data.subspan(kSerialAt, kSerialSize);
    protocol = get_le16(s, kProtocolAt);
    setting115 = s[kSetting115At];
    protocol_text1 = get_text(s, kText1At, kText1Cap);
    protocol_text2 = get_text(s, kText2At, kText2Cap);
    validate();
    return true;
}

// No validation is done here. Fields are written as stored, with every byte that has no field left
// zero.
Bytes CharGenBlock::encode_file() const {
    Bytes b(kRecordSize, 0);
    std::copy(settings.begin(), settings.end(), b.begin() + kSettingsAt);
    b[kSetting21At] = setting21;
    b[kSetting22At] = setting22;
    b[kFlag23At] = flag23;

    MutableByteSpan k = MutableByteSpan(b).subspan(kKestrelAt, kKestrelSize);
    k[kCgFlagsAt] = cg_flags;
    k[kDisplayModeAt] = display_mode;
    k[kColourAt] = colour;
    k[kCrawlLineAt] = crawl_line;
    k[kCrawlRepeatAt] = crawl_repeat;
    k[kSetting69At] = 1;
    k[kSetting70At] = 1;
    k[kSetting71At] = setting71;

    MutableByteSpan t = MutableByteSpan(b).subspan(kTelephoneAt, kTelephoneSize);
    t[kDtmfAt] = dtmf_enabled;
    t[kModemAt] = modem_enabled;
    t[kTelephoneIdleAt] = telephone_idle;
    t[kModemIdleAt] = modem_idle;
    t[kRingsAt] = rings;

    MutableByteSpan s = MutableByteSpan(b).subspan(kSerialAt, kSerialSize);
    put_le16(s, kProtocolAt, protocol);
    s[kSetting114At] = kSetting114;
    s[kSetting115At] = setting115;
    put_text(s, kText1At, kText1Cap, protocol_text1);
    put_text(s, kText2At, kText2Cap, protocol_text2);
    return b;
}

// The size of each part's unit image. The final 0 is reached only by a value outside the four
// parts.
std::size_t CharGenBlock::image_size(Part part) {
    switch (part) {
        case Part::general: return kGeneralSize;
        case Part::kestrel: return kKestrelSize;
        case Part::telephone: return kTelephoneSize;
        case Part::serial: return kSerialSize;
    }
    return 0;
}

// Only the requested part of the copy is validated, and the other parts are left as they are.
Bytes CharGenBlock::to_unit_image(Part part) const {
    CharGenBlock v = *this;
    v.validate_part(part);
    Bytes file = v.encode_file();
    switch (part) {
        // Parts 1 to 3 travel as stored (the 16-bit values of part 1 are zero in either byte order).
        case Part::general: return Bytes(file.begin() + kGeneralAt, file.begin() + kGeneralAt + kGeneralSize);
        case Part::kestrel: return Bytes(file.begin() + kKestrelAt, file.begin() + kKestrelAt + kKestrelSize);
        case Part::telephone:
            return Bytes(file.begin() + kTelephoneAt, file.begin() + kTelephoneAt + kTelephoneSize);
        case Part::serial: break;
    }
    // The serial part is rebuilt rather than sliced. For example, protocol 0x0102 is written 01 02
    // here, while the file form holds 02 01. Setting115 stays at byte 3.
    Bytes b(kSerialSize, 0);
    put_be16(b, kProtocolAt, v.protocol);
    b[kSetting114At] = kSetting114;
    b[kSetting115At] = v.setting115;
    if (has_protocol_texts(v.protocol)) {
        // The fields are cap + 1 bytes wide (24 and 36) with no length byte. validate has already
        // cut each text to cap, so the last byte of each field always stays zero.
        put_chars(b, kText1At, kText1Cap + 1, v.protocol_text1);
        put_chars(b, kText2At, kText2Cap + 1, v.protocol_text2);
    }
    return b;
}

bool CharGenBlock::from_unit_image(Part part, ByteSpan image) {
    // A short image returns false and leaves the fields unchanged. On success, only this part is
    // validated.
    if (image.size() < image_size(part)) return false;
    switch (part) {
        case Part::general: decode_general(image); break;
        case Part::kestrel: decode_kestrel(image); break;
        case Part::telephone: decode_telephone(image); break;
        case Part::serial:
            protocol = get_be16(image, kProtocolAt);
            setting115 = image[kSetting115At];
            protocol_text1 = get_unit_text(image, kText1At, kText1Cap);
            protocol_text2 = get_unit_text(image, kText2At, kText2Cap);
            break;
    }
    validate_part(part);
    return true;
}

void CharGenBlock::kestrel_from_status(ByteSpan status) {
    // Status bytes 0..4 are record bytes 64..68; the repeat count keeps its low 4 bits. The copies the
    // unit keeps at 69, 70 and 72 are fixed values here.
    cg_flags = status[0];
    display_mode = status[1];
    colour = status[2];
    crawl_line = status[3];
    crawl_repeat = status[4] & 0x0F;
    // Validating here keeps a damaged status byte from reaching the record, for example a colour
    // of 9 becomes 3.
    validate_part(Part::kestrel);
}

bool CharGenBlock::kestrel_from_short_status(ByteSpan status) {
    // A status shorter than kKestrelStatusSize returns false and leaves the record unchanged.
    if (status.size() < kKestrelStatusSize) return false;
    kestrel_from_status(status);
    return true;
}

// The record is reset first, and each source is read only when it is long enough, so a short
// source leaves its part at the defaults. In the first word of vesk_net, byte 0 is modem, byte 1
// DTMF, byte 2 telephone idle and byte 3 modem idle. For example, 01 00 78 05 gives modem 1, DTMF
// 0, idle 120 and modem idle 5. Rings comes from byte 5.
std::uint16_t CharGenBlock::load_legacy(ByteSpan chargenr, ByteSpan vesk_net) {
    set_defaults();
    if (chargenr.size() >= kKestrelStatusSize) kestrel_from_status(chargenr);
    std::uint16_t value = 0;
    if (vesk_net.size() >= kLegacyNetSize) {
        std::uint32_t v0 = get_le32(vesk_net, 0);
        dtmf_enabled = static_cast<std::uint8_t>(v0 >> 8);
        modem_enabled = static_cast<std::uint8_t>(v0);
        telephone_idle = static_cast<std::uint8_t>(v0 >> 16);
        modem_idle = static_cast<std::uint8_t>(v0 >> 24);
        rings = static_cast<std::uint8_t>(get_le32(vesk_net, 4) >> 8);
        // The returned value comes from bytes 8..9 in little-endian order. It stays 0 when
        // vesk_net is short.
        value = get_le16(vesk_net, 8);
    }
    // Legacy bytes are validated like any other source, so a telephone idle of 7 from vesk_net
    // becomes 120.
    validate();
    return value;
}

// The keys follow record order. Fixed bytes such as 69, 70 and 114 are left out.
nlohmann::ordered_json CharGenBlock::to_json() const {
    return {{"settings", settings},
            {"setting21", setting21},
            {"setting22", setting22},
            {"flag23", flag23},
            {"cg_flags", cg_flags},
            {"display_mode", display_mode},
            {"colour", colour},
            {"crawl_line", crawl_line},
            {"crawl_repeat", crawl_repeat},
            {"setting71", setting71},
            {"dtmf_enabled", dtmf_enabled},
            {"modem_enabled", modem_enabled},
            {"telephone_idle", telephone_idle},
            {"modem_idle", modem_idle},
            {"rings", rings},
            {"protocol", protocol},
            {"setting115", setting115},
            {"protocol_text1", protocol_text1},
            {"protocol_text2", protocol_text2}};
}

}  // namespace ondrel
