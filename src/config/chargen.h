// The character generator and network block: the settings of the unit's serial and telephone side
// in four parts (general settings, Kestrel character generators, telephone and modem access, and the
// message protocol of the second serial port), each exchanged with the unit on its own. Beside it,
// the character generator display settings, which only travel to the unit and are never stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/config_block.h"

namespace ondrel {

// The character generator display settings (256 bytes, memory only): reset whenever a configuration
// is loaded.
struct CharGenDisplaySettings {
    static constexpr std::size_t kImageSize = 256;
    static constexpr std::size_t kTextCap = 25;

    std::uint8_t mode = 0;     // byte 0: 0..2; mode 0 is the default record
    std::uint8_t line = 12;    // byte 2: 1..11, or 12
    std::uint8_t style = 0;    // byte 3: 0..2
    std::uint8_t period = 30;  // byte 4: 1..240
    std::string text;          // text[25] at byte 12, mode 1 only

    CharGenDisplaySettings() { set_defaults(); }
    void set_defaults();
    void validate();
    // The 256 validated bytes.
    Bytes to_unit_image() const;

    friend bool operator==(const CharGenDisplaySettings&, const CharGenDisplaySettings&) = default;
};

class CharGenBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("VIce", "E+de"), 2, 176, 176, "chargen"};
    static constexpr std::size_t kRecordSize = 176;
    static constexpr std::size_t kKestrelStatusSize = 5;  // also "CHARGENR"
    static constexpr std::size_t kLegacyNetSize = 10;     // "Vesk NET"
    static constexpr std::array<std::uint8_t, 14> kDefaultSettings = {2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 2, 3, 1, 0};

    enum class Part { general, kestrel, telephone, serial };
    enum Protocol : std::uint16_t {
        kNone = 0, kEasProtocolText = 1, kStar8Cg = 2, kAlertText = 3, kChyronCg = 4, kGenericCg = 5,
        kLogText = 6, kNewsFeed = 7
    };

    // Part 1, general settings (offsets 0..63; everything not listed is reserved and zero).
    std::array<std::uint8_t, 14> settings = kDefaultSettings;  // offsets 4..17, each 0..3
    std::uint8_t setting21 = 0;  // cleared by validation
    std::uint8_t setting22 = 0;  // cleared by validation
    std::uint8_t flag23 = 0;     // 0..1
    // Part 2, Kestrel character generators (offsets 64..87; 69 and 70 always 1, 72 always 0).
    std::uint8_t cg_flags = 1;   // bit 0: character generators enabled
    std::uint8_t display_mode = 0;  // 0 crawl over video, 1 full page always, 2 full page during EAS
    std::uint8_t colour = 3;
    std::uint8_t crawl_line = 2;    // 1..11, 1 = top of the screen
    std::uint8_t crawl_repeat = 1;  // 1..9
    std::uint8_t setting71 = 2;     // 1..9
    // Part 3, telephone and modem (offsets 88..111).
    std::uint8_t dtmf_enabled = 0;
    std::uint8_t modem_enabled = 0;
    std::uint8_t telephone_idle = 120;  // seconds, 30..240 in steps of 5
    std::uint8_t modem_idle = 5;        // minutes, 1..30
    std::uint8_t rings = 1;             // 1..9
    // Part 4, second serial port (offsets 112..175; 114 always 5).
    std::uint16_t protocol = kNone;  // 0..8
    std::uint8_t setting115 = 5;     // 2..7
    std::string protocol_text1;      // text[23], protocols 6 and 7 only
    std::string protocol_text2;      // text[35], protocols 6 and 7 only

    CharGenBlock() { CharGenBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    void validate_part(Part part);
    // The legacy import marks record bytes 21 and 22 with the flag taken from the system settings.
    void set_legacy_flag(bool flag) { setting21 = setting22 = flag ? 1 : 0; }

    // Part images: 64, 24, 24 and 64 bytes of the validated part.
    Bytes to_unit_image(Part part) const;
    // False (record unchanged) when shorter than the part's image.
    bool from_unit_image(Part part, ByteSpan image);
    static std::size_t image_size(Part part);
    // Older units: the 5-byte Kestrel status fills part 2.
    bool kestrel_from_short_status(ByteSpan status);
    // Legacy import: defaults, then "CHARGENR" (5 bytes) fills part 2 and "Vesk NET" (10 bytes) part 3;
    // a missing or short section leaves its part at the defaults. Returns the 16-bit value at offset
    // 8 of "Vesk NET" (0 when that section is missing).
    std::uint16_t load_legacy(ByteSpan chargenr, ByteSpan vesk_net);

    friend bool operator==(const CharGenBlock& a, const CharGenBlock& b) { return a.encode_file() == b.encode_file(); }

private:
    void decode_general(ByteSpan b);
    void decode_kestrel(ByteSpan b);
    void decode_telephone(ByteSpan b);
    void kestrel_from_status(ByteSpan status);
};

}  // namespace ondrel
