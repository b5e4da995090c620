/*
 * Converts the board information record between three byte forms and checks its fields.
 * decode_file and encode_file use the little-endian file form. from_unit_image and to_unit_image
 * use the big-endian unit image at the same offsets. from_older_version_record fills a few fields
 * from a 12-byte record. Only decode_file runs validate. The two unit-image and older-record paths
 * keep values as read. Each reader starts from an all-zero record, except decode_file, which
 * leaves the record untouched when it rejects its input.
 */
#include "config/board_info.h"

#include <algorithm>

#include "config/ip_text.h"

namespace ondrel {
namespace {

// Both bounds are inclusive.
bool in_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// These are inclusive bounds on date, in the same seconds count as the date field. A date outside
// them becomes 0.
constexpr std::uint32_t kEarliestDate = 144392400, kLatestDate = 1577941200;

// Field offsets shared by the file form (little-endian) and the unit image (big-endian).
constexpr std::size_t kBootAt = 0, kDspAt = 4, kFirmwareAt = 8, kFipsAt = 12, kDateAt = 16, kOptionAt = 20,
                      kBoardTypeAt = 24, kFlagAt = 25, kInterfaceAt = 26, kReserved27At = 27, kCardAt = 32,
                      kReserved36At = 36, kValue48At = 48, kMacAt = 52, kModelAt = 58;

}  // namespace

// Each numeric field outside its accepted range becomes 0, except board_type, which falls back to
// 4. option_value and both reserved arrays are never checked.
void BoardInfoBlock::validate() {
    if (!in_range(boot_version, 0x20000, 0x40000)) boot_version = 0;
    if (!in_range(dsp_version, 0x10003, 0x20000)) dsp_version = 0;
    if (!in_range(firmware_version, 0x6005D, 0x90000)) firmware_version = 0;
    if (!in_range(fips_version, 0x6005D, 0x90000)) fips_version = 0;
    if (!in_range(date, kEarliestDate, kLatestDate)) date = 0;
    if (board_type > 5) board_type = 4;
    if (flag > 1) flag = 0;
    if (interface_kind > 3) interface_kind = 0;
    // card_version is also cleared when no network card is fitted. For example, interface_kind 1
    // zeroes any card_version, even one within 0x10014..0x40000.
    if (!has_network_card() || !in_range(card_version, 0x10014, 0x40000)) card_version = 0;
    if (!in_range(value48, 1, 65535)) value48 = 0;
    // Only the first three bytes are compared. A mismatch zeroes all six bytes.
    if (!std::equal(kMakerMacPrefix.begin(), kMakerMacPrefix.end(), mac.begin())) mac.fill(0);
    if (model_code != 16963 && model_code != 17707 && model_code != 18800) model_code = 0;
}

// A version other than 1, or data shorter than 60 bytes, returns false and leaves every field as
// it was. Bytes past 60 are ignored.
bool BoardInfoBlock::decode_file(ByteSpan b, std::int32_t version) {
    if (version != 1 || b.size() < kImageSize) return false;
    boot_version = get_le32(b, kBootAt);
    dsp_version = get_le32(b, kDspAt);
    firmware_version = get_le32(b, kFirmwareAt);
    fips_version = get_le32(b, kFipsAt);
    date = get_le32(b, kDateAt);
    option_value = get_le32(b, kOptionAt);
    board_type = b[kBoardTypeAt];
    flag = b[kFlagAt];
    interface_kind = b[kInterfaceAt];
    std::copy_n(b.begin() + kReserved27At, reserved27.size(), reserved27.begin());
    card_version = get_le32(b, kCardAt);
    std::copy_n(b.begin() + kReserved36At, reserved36.size(), reserved36.begin());
    value48 = get_le32(b, kValue48At);
    std::copy_n(b.begin() + kMacAt, mac.size(), mac.begin());
    model_code = get_le16(b, kModelAt);
    validate();
    return true;
}

Bytes BoardInfoBlock::encode_file() const {
    Bytes b(kImageSize, 0);
    put_le32(b, kBootAt, boot_version);
    put_le32(b, kDspAt, dsp_version);
    put_le32(b, kFirmwareAt, firmware_version);
    put_le32(b, kFipsAt, fips_version);
    put_le32(b, kDateAt, date);
    put_le32(b, kOptionAt, option_value);
    b[kBoardTypeAt] = board_type;
    b[kFlagAt] = flag;
    b[kInterfaceAt] = interface_kind;
    std::copy(reserved27.begin(), reserved27.end(), b.begin() + kReserved27At);
    put_le32(b, kCardAt, card_version);
    std::copy(reserved36.begin(), reserved36.end(), b.begin() + kReserved36At);
    put_le32(b, kValue48At, value48);
    std::copy(mac.begin(), mac.end(), b.begin() + kMacAt);
    put_le16(b, kModelAt, model_code);
    return b;
}

void BoardInfoBlock::from_unit_image(ByteSpan b) {
    set_defaults();
    if (b.size() < kImageSize) return;
    boot_version = get_be32(b, kBootAt);
    dsp_version = get_be32(b, kDspAt);
    firmware_version = get_be32(b, kFirmwareAt);
    fips_version = get_be32(b, kFipsAt);
    date = get_be32(b, kDateAt);
    option_value = get_be32(b, kOptionAt);
    board_type = b[kBoardTypeAt];
    flag = b[kFlagAt];
    interface_kind = b[kInterfaceAt];
    // Bytes 24..27 are taken as they are: byte 27 is the first reserved byte.
    reserved27[0] = b[kReserved27At];
    // The 32-bit value at 28 overlaps the rest of the reserved bytes.
    std::uint32_t v28 = get_be32(b, 28);
    // The bytes are stored least significant first. For example, image bytes 28..31 of 01 02 03 04
    // give v28 0x01020304, so reserved27[1..4] becomes 04 03 02 01. These are the bytes that
    // encode_file writes at 28..31 of the file form.
    for (int i = 0; i < 4; ++i) reserved27[1 + i] = static_cast<std::uint8_t>(v28 >> (8 * i));
    card_version = get_be32(b, kCardAt);
    std::copy_n(b.begin() + kReserved36At, reserved36.size(), reserved36.begin());
    value48 = get_be32(b, kValue48At);
    std::copy_n(b.begin() + kMacAt, mac.size(), mac.begin());
    model_code = get_be16(b, kModelAt);
}

// No validation is done here. Fields go out exactly as stored, and the gaps between fields stay
// zero.
Bytes BoardInfoBlock::to_unit_image() const {
    Bytes b(kImageSize, 0);
    put_be32(b, kBootAt, boot_version);
    put_be32(b, kDspAt, dsp_version);
    put_be32(b, kFirmwareAt, firmware_version);
    put_be32(b, kFipsAt, fips_version);
    put_be32(b, kDateAt, date);
    put_be32(b, kOptionAt, option_value);
    b[kBoardTypeAt] = board_type;
    b[kFlagAt] = flag;
    b[kInterfaceAt] = interface_kind;
    b[kReserved27At] = reserved27[0];
    std::uint32_t v28 = 0;
    // This undoes the unpacking in from_unit_image, so reading an image and writing it back
    // restores bytes 28..31 unchanged.
    for (int i = 0; i < 4; ++i) v28 |= static_cast<std::uint32_t>(reserved27[1 + i]) << (8 * i);
    put_be32(b, 28, v28);
    put_be32(b, kCardAt, card_version);
    std::copy(reserved36.begin(), reserved36.end(), b.begin() + kReserved36At);
    put_be32(b, kValue48At, value48);
    std::copy(mac.begin(), mac.end(), b.begin() + kMacAt);
    put_be16(b, kModelAt, model_code);
    return b;
}

// high_low turns a packed word into a version: the high byte goes to bits 16 and up, and the low
// byte stays as the minor part. For example, v0 = 0x065D gives 6 * 65536 + 0x5D = 0x6005D. A
// version outside 0x60000..0x6005F leaves the all-zero record. Bytes 2..3 are never read.
void BoardInfoBlock::from_older_version_record(ByteSpan r) {
    set_defaults();
    if (r.size() < kOlderRecordSize) return;
    std::uint16_t v0 = get_be16(r, 0), v4 = get_be16(r, 4), v6 = get_be16(r, 6);
    std::uint32_t record_date = get_be32(r, 8);
    auto high_low = [](std::uint16_t v) { return static_cast<std::uint32_t>(v >> 8) * 65536u + (v & 0xFFu); };
    std::uint32_t version = high_low(v0);
    if (!in_range(version, 0x60000, 0x6005F)) return;
    if (!in_range(record_date, kEarliestDate, kLatestDate)) record_date = 0;
    // Only bits 0 and 15 of the masked word are used below.
    v6 &= 0x80F7;
    firmware_version = version;
    if (version > 0x5FFFF) {
        boot_version = 0x20014;
        fips_version = 0x6000F;
    }
    dsp_version = high_low(v4);
    date = record_date;
    // Bit 0 selects board type 4 (set) or 5 (clear). Bit 15 sets interface_kind 2, which
    // has_network_card counts as a fitted card.
    board_type = (v6 & 1) ? 4 : 5;
    if (v6 & 0x8000) interface_kind = 2;
}

nlohmann::ordered_json BoardInfoBlock::to_json() const {
    std::string mac_text;
    // Each MAC byte becomes two hex digits, and the pairs are joined by colons.
    for (std::size_t i = 0; i < mac.size(); ++i) mac_text += (i ? ":" : "") + hex_text(mac[i], 2);
    return {{"boot_version", boot_version},       {"dsp_version", dsp_version},
            {"firmware_version", firmware_version}, {"fips_version", fips_version},
            {"date", date},                         {"option_value", option_value},
            {"board_type", board_type},             {"flag", flag},
            {"interface_kind", interface_kind},     {"card_version", card_version},
            {"value48", value48},                   {"mac", mac_text},
            {"model_code", model_code}};
}

// The high 16 bits give the major number and the low 16 bits a two-digit minor number. For
// example, 0x0006005D gives "V6.93".
std::string packed_version_text(std::uint32_t version) {
    return "V" + std::to_string(version >> 16) + "." + decimal_text(version & 0xFFFF, 2);
}

}  // namespace ondrel
