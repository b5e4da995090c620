// The audio block: audio routing and levels of the unit (speaker and balanced-output sources and
// volumes, attention-tone and FSK levels, telephone input volume) and the four radio receivers of
// its two audio expansion boards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/config_block.h"

namespace ondrel {

struct RadioEntry {
    enum Band : std::uint8_t { kAm = 0, kFm = 1, kNoaa = 2 };
    static constexpr std::uint8_t kModeRadio = 2;  // the radio settings apply only in this mode
    static constexpr std::uint8_t kFixed = 4;      // offset 3, always 4

    std::uint8_t mode = 0;  // expansion mode 0..2
    std::uint8_t band = kAm;
    std::uint8_t station = 0;  // index into the band's station list
    std::array<std::uint8_t, 4> reserved{};

    // Stations per band: AM 121, FM 206, NOAA weather radio 7 (162.400 to 162.550 MHz).
    static unsigned station_count(std::uint8_t band);
    void validate();
    friend bool operator==(const RadioEntry&, const RadioEntry&) = default;
};

class AudioBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("ocFG", "AuDI"), 1, 64, 64, "audio"};
    static constexpr std::size_t kRecordSize = 64;
    static constexpr std::size_t kStatusSize = 18;     // audio status, also "AUDIODAT"
    static constexpr std::size_t kExpansionSize = 16;  // expansion status, also "EXPAUDIO"
    // Sources: 0..5 channels 1..6, 6 microphone (balanced output only), 7 telephone, 15 DSP.
    static constexpr std::uint8_t kMicrophone = 6, kTelephone = 7, kDsp = 15;
    static constexpr std::uint8_t kLeaveUnchanged = 255;

    std::uint8_t speaker_source = kDsp;
    std::uint8_t balanced_source = kDsp;
    std::uint8_t speaker_volume = 9;   // 0..31
    std::uint8_t balanced_volume = 9;  // 0..31
    std::uint8_t tone_853 = 28;        // attention tone levels 0..127
    std::uint8_t tone_960 = 28;
    std::uint8_t fsk_space = 48;  // 1562.5 Hz, 0..127
    std::uint8_t fsk_mark = 48;   // 2083.3 Hz, 0..127
    std::uint8_t level8 = 13;     // 0..31
    std::uint8_t telephone_volume = 9;  // 0..31
    std::uint8_t level10 = 24;          // 0..48; the editor always writes 24
    std::string text;                   // text[20]
    std::array<RadioEntry, 4> radios{};  // channels 1 to 4; 1 and 2 on expansion board 1, 3 and 4 on board 2

    AudioBlock() { AudioBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    // The 64 validated bytes; byte 0 is 255 to leave the audio part unchanged, byte 32 to leave the
    // radios unchanged. Empty when both parts are to be left.
    Bytes to_unit_image(bool leave_audio, bool leave_radios) const;
    // False (record unchanged) when shorter than 64 bytes.
    bool from_unit_image(ByteSpan image);
    // Older units: an 18-byte audio status and a 16-byte expansion status.
    bool from_short_status(ByteSpan audio_status, ByteSpan expansion_status);
    // "AUDIODAT" (18 bytes) and "EXPAUDIO" (16 bytes); both must be present, else the defaults stay.
    bool load_legacy(ByteSpan audiodat, ByteSpan expaudio);

    friend bool operator==(const AudioBlock& a, const AudioBlock& b) { return a.encode_file() == b.encode_file(); }

private:
    void decode(ByteSpan b);
    void from_status(ByteSpan audio_status, ByteSpan expansion_status, bool with_levels);
};

}  // namespace ondrel
