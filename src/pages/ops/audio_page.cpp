// The Audio page: speaker and balanced output sources and volumes, tone levels, and the WAV sample
// format of the network card's digital audio files. Volumes show as slider positions below 0.
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

// Keeps the low 8 bits; level values stay within 0..top because the spin range is -top..0.
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

// Item index ↔ stored source value.
const std::vector<int> kSpeakerSources = {0, 1, 2, 3, 4, 5, AudioBlock::kTelephone, AudioBlock::kDsp};
// Combo item k stores value k; the last items map to the AudioBlock codes, so "Telco" on the
// speaker list stores kTelephone and "DSP" stores kDsp.
const std::vector<int> kAudioSources = {0, 1, 2, 3, 4, 5, AudioBlock::kMicrophone, AudioBlock::kTelephone,
                                        AudioBlock::kDsp};

// -1 when the stored value is in none of the positions, for example a source code the list lacks.
int index_of(const std::vector<int>& values, int v) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == v) return static_cast<int>(i);
    return -1;
}

PageField source_field(const QString& name, const QString& cli, const QStringList& items,
                       const std::vector<int>& values, std::uint8_t AudioBlock::*member) {
    return combo_field(
        name, audio_of, cli, items, [&values, member](const SiteConfig& c) { return index_of(values, c.audio.*member); },
        [&values, member](SiteConfig& c, const QVariant& v) {
            // An index outside the list, such as -1, leaves the stored source as it was.
            int i = v.toInt();
            if (i >= 0 && i < static_cast<int>(values.size())) c.audio.*member = u8(values[static_cast<std::size_t>(i)]);
        });
}

// A level shown as a slider from -top to 0.
PageField level_field(const QString& name, const QString& cli, int top, std::uint8_t AudioBlock::*member) {
    // The slider shows the stored value minus top, and the setter adds top back: with top 31, a
    // stored 31 shows as 0, a stored 0 as -31, and slider -10 stores 21.
    return spin_field(
        name, audio_of, cli, -top, 0, [top, member](const SiteConfig& c) { return c.audio.*member - top; },
        [top, member](SiteConfig& c, const QVariant& v) { c.audio.*member = u8(v.toInt() + top); });
}

}  // namespace

SettingsPage audio_page() {
    SettingsPage page;
    page.tab = "tab_audio_cfg";
    // The upload button belongs to this tab without being a settings field.
    page.other_components = {"btn_upload_audio"};
    QStringList channels = {"CH 1", "CH 2", "CH 3", "CH 4", "CH 5", "CH 6"};
    page.fields = {
        source_field("cboSpkrSrc", "audio.speaker_source", channels + QStringList{"Telco", "DSP"}, kSpeakerSources,
                     &AudioBlock::speaker_source),
        source_field("cboAudioSrc", "audio.balanced_source", channels + QStringList{"Mic", "Telco", "DSP"},
                     kAudioSources, &AudioBlock::balanced_source),
        level_field("volSpkr", "audio.speaker_volume", 31, &AudioBlock::speaker_volume),
        level_field("volAudio", "audio.balanced_volume", 31, &AudioBlock::balanced_volume),
        level_field("vol853", "audio.tone_853", 127, &AudioBlock::tone_853),
        level_field("vol960", "audio.tone_960", 127, &AudioBlock::tone_960),
        level_field("vol1562", "audio.fsk_space", 127, &AudioBlock::fsk_space),
        level_field("vol2083", "audio.fsk_mark", 127, &AudioBlock::fsk_mark),
        combo_field("cbxWavSampleSize", network_card_of, "network_card.audio_file.sample_size", {"8 bits", "16 bits"},
                    [](const SiteConfig& c) { return static_cast<int>(c.network_card.audio_file.sample_size) - 1; },
                    [](SiteConfig& c, const QVariant& v) { c.network_card.audio_file.sample_size = v.toUInt() + 1; }),
        combo_field("cbxWavSampleRate", network_card_of, "network_card.audio_file.sample_rate", {"5500 Hz", "8000 Hz"},
                    [](const SiteConfig& c) { return c.network_card.audio_file.sample_rate == 5500 ? 0 : 1; },
                    [](SiteConfig& c, const QVariant& v) {
                        // Any index other than 0 stores 8000, and the getter shows any stored rate
                        // other than 5500 as "8000 Hz".
                        c.network_card.audio_file.sample_rate = v.toInt() == 0 ? 5500 : 8000;
                    }),
    };
    return page;
}

}  // namespace ondrel
