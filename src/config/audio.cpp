/*
 * AudioBlock moves the audio settings between a fixed byte record (offsets below), an image for
 * the unit, the unit's status replies, legacy files and JSON. Every path that decodes bytes ends
 * in validate, which masks levels and replaces out-of-range values with defaults. to_unit_image
 * encodes a validated copy and can mark whole sections to be left unchanged.
 */
#include "config/audio.h"

namespace ondrel {
namespace {

// Record offsets: the text field starts at byte 11 with room for 20 bytes, and radio entries start
// at byte 32, kRadioSize bytes each.
constexpr std::size_t kSpeakerSourceAt = 0, kBalancedSourceAt = 1, kSpeakerVolumeAt = 2, kBalancedVolumeAt = 3,
                      kTone853At = 4, kTone960At = 5, kFskSpaceAt = 6, kFskMarkAt = 7, kLevel8At = 8,
                      kTelephoneVolumeAt = 9, kLevel10At = 10, kTextAt = 11, kRadiosAt = 32;
constexpr std::size_t kTextCap = 20, kRadioSize = 8;
// Inside a radio entry.
constexpr std::size_t kModeAt = 0, kBandAt = 1, kStationAt = 2, kFixedAt = 3, kRadioReservedAt = 4;

// Volumes keep their low 7 bits; what is still above 31 gets the default.
std::uint8_t volume(std::uint8_t v, std::uint8_t fallback) {
    // Example: 0x85 masks to 5 and is kept; 0xA0 masks to 32, which is above 31, so the fallback
    // is returned.
    v &= 0x7F;
    return v > 31 ? fallback : v;
}

}  // namespace

unsigned RadioEntry::station_count(std::uint8_t band) {
    switch (band) {
        case kAm: return 121;
        case kFm: return 206;
        case kNoaa: return 7;
        default: return 0;
    }
}

void RadioEntry::validate() {
    if (mode > kModeRadio) mode = 0;
    // The band is corrected before the station check, so station_count is taken from a known band
    // and is never 0 there.
    if (band > kNoaa) band = kAm;
    // Example: NOAA with station 9 fails 9 >= 7 and becomes 0.
    if (station >= station_count(band)) station = 0;
}

void AudioBlock::set_defaults() {
    speaker_source = kDsp;
    balanced_source = kDsp;
    speaker_volume = 9;
    balanced_volume = 9;
    tone_853 = 28;
    tone_960 = 28;
    fsk_space = 48;
    fsk_mark = 48;
    level8 = 13;
    telephone_volume = 9;
    level10 = 24;
    text.clear();
    radios.fill(RadioEntry{});
}

void AudioBlock::validate() {
    // The speaker may not take kMicrophone as its source; the balanced output may.
    if (speaker_source == kMicrophone || speaker_source > kTelephone) speaker_source = kDsp;
    if (balanced_source > kTelephone) balanced_source = kDsp;
    speaker_volume = volume(speaker_volume, 9);
    balanced_volume = volume(balanced_volume, 9);
    // The tone and FSK levels are only masked to 7 bits; no range check follows.
    tone_853 &= 0x7F;
    tone_960 &= 0x7F;
    fsk_space &= 0x7F;
    fsk_mark &= 0x7F;
    // Out-of-range levels get the same values set_defaults gives them.
    if (level8 > 31) level8 = 13;
    if (telephone_volume > 31) telephone_volume = 9;
    if (level10 > 48) level10 = 24;
    if (text.size() > kTextCap) text.resize(kTextCap);
    for (RadioEntry& r : radios) r.validate();
}

// Indexes without bounds checks; its callers check the size against kRecordSize first.
void AudioBlock::decode(ByteSpan b) {
    speaker_source = b[kSpeakerSourceAt];
    balanced_source = b[kBalancedSourceAt];
    speaker_volume = b[kSpeakerVolumeAt];
    balanced_volume = b[kBalancedVolumeAt];
    tone_853 = b[kTone853At];
    tone_960 = b[kTone960At];
    fsk_space = b[kFskSpaceAt];
    fsk_mark = b[kFskMarkAt];
    level8 = b[kLevel8At];
    telephone_volume = b[kTelephoneVolumeAt];
    level10 = b[kLevel10At];
    text = get_text(b, kTextAt, kTextCap);
    for (std::size_t i = 0; i < radios.size(); ++i) {
        ByteSpan r = b.subspan(kRadiosAt + i * kRadioSize, kRadioSize);
        radios[i].mode = r[kModeAt];
        radios[i].band = r[kBandAt];
        radios[i].station = r[kStationAt];
        // Reserved bytes are copied as read so they survive a round trip. The byte at kFixedAt is
        // not read; encode_file always writes kFixed there.
        std::copy_n(r.begin() + kRadioReservedAt, 4, radios[i].reserved.begin());
    }
}

bool AudioBlock::decode_file(ByteSpan data, std::int32_t version) {
    // Only version 1 is accepted; any other version leaves the block unchanged.
    if (version != 1 || data.size() < kRecordSize) return false;
    decode(data);
    validate();
    return true;
}

Bytes AudioBlock::encode_file() const {
    // The record is zero-filled, so bytes that no field writes stay 0.
    Bytes b(kRecordSize, 0);
    b[kSpeakerSourceAt] = speaker_source;
    b[kBalancedSourceAt] = balanced_source;
    b[kSpeakerVolumeAt] = speaker_volume;
    b[kBalancedVolumeAt] = balanced_volume;
    b[kTone853At] = tone_853;
    b[kTone960At] = tone_960;
    b[kFskSpaceAt] = fsk_space;
    b[kFskMarkAt] = fsk_mark;
    b[kLevel8At] = level8;
    b[kTelephoneVolumeAt] = telephone_volume;
    b[kLevel10At] = level10;
    put_text(b, kTextAt, kTextCap, text);
    for (std::size_t i = 0; i < radios.size(); ++i) {
        std::size_t at = kRadiosAt + i * kRadioSize;
        b[at + kModeAt] = radios[i].mode;
        b[at + kBandAt] = radios[i].band;
        b[at + kStationAt] = radios[i].station;
        b[at + kFixedAt] = RadioEntry::kFixed;
        std::copy(radios[i].reserved.begin(), radios[i].reserved.end(), b.begin() + static_cast<std::ptrdiff_t>(at + kRadioReservedAt));
    }
    return b;
}

Bytes AudioBlock::to_unit_image(bool leave_audio, bool leave_radios) const {
    // When both sections are left unchanged, there is nothing to send, and the result is empty.
    if (leave_audio && leave_radios) return {};
    // A validated copy is encoded, so this const block is not altered.
    AudioBlock v = *this;
    v.validate();
    Bytes b = v.encode_file();
    // The marker overwrites the first byte of the section: the speaker source for audio, and the
    // first radio's mode byte for radios.
    if (leave_audio) b[kSpeakerSourceAt] = kLeaveUnchanged;
    if (leave_radios) b[kRadiosAt] = kLeaveUnchanged;
    return b;
}

bool AudioBlock::from_unit_image(ByteSpan image) {
    if (image.size() < kRecordSize) return false;
    decode(image);
    validate();
    return true;
}

void AudioBlock::from_status(ByteSpan audio, ByteSpan expansion, bool with_levels) {
    // Defaults come first, so the fields a status does not carry (level10, the text, reserved
    // bytes) keep their default values.
    set_defaults();
    speaker_source = audio[kSpeakerSourceAt];
    balanced_source = audio[kBalancedSourceAt];
    speaker_volume = audio[kSpeakerVolumeAt];
    balanced_volume = audio[kBalancedVolumeAt];
    tone_853 = audio[kTone853At];
    tone_960 = audio[kTone960At];
    fsk_space = audio[kFskSpaceAt];
    fsk_mark = audio[kFskMarkAt];
    // The legacy section keeps the two levels at its end; from a unit's short status they keep their defaults.
    if (with_levels) {
        level8 = audio[16];
        telephone_volume = audio[17];
    }
    for (std::size_t i = 0; i < radios.size(); ++i) {
        // Status entries are 4 bytes per radio, unlike the record's 8. Only mode, band and station
        // are read from them.
        radios[i].mode = expansion[4 * i + kModeAt];
        radios[i].band = expansion[4 * i + kBandAt];
        radios[i].station = expansion[4 * i + kStationAt];
    }
    validate();
}

bool AudioBlock::from_short_status(ByteSpan audio_status, ByteSpan expansion_status) {
    // On a short reply it returns false before touching the block. load_legacy resets to defaults
    // before its size check, so a failed legacy load leaves defaults.
    if (audio_status.size() < kStatusSize || expansion_status.size() < kExpansionSize) return false;
    from_status(audio_status, expansion_status, false);
    return true;
}

bool AudioBlock::load_legacy(ByteSpan audiodat, ByteSpan expaudio) {
    set_defaults();
    if (audiodat.size() < kStatusSize || expaudio.size() < kExpansionSize) return false;
    from_status(audiodat, expaudio, true);
    return true;
}

nlohmann::ordered_json AudioBlock::to_json() const {
    // Each radio is written with mode, band and station only; reserved bytes are not part of the
    // JSON.
    nlohmann::ordered_json radio_list = nlohmann::ordered_json::array();
    for (const RadioEntry& r : radios)
        radio_list.push_back({{"mode", r.mode}, {"band", r.band}, {"station", r.station}});
    return {{"speaker_source", speaker_source},
            {"balanced_source", balanced_source},
            {"speaker_volume", speaker_volume},
            {"balanced_volume", balanced_volume},
            {"tone_853", tone_853},
            {"tone_960", tone_960},
            {"fsk_space", fsk_space},
            {"fsk_mark", fsk_mark},
            {"level8", level8},
            {"telephone_volume", telephone_volume},
            {"level10", level10},
            {"text", text},
            {"radios", radio_list}};
}

}  // namespace ondrel
