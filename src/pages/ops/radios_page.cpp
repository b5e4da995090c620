// The Radios page: the two expansion boards and the band and station of the four radio receivers.
// An AM station shows as kHz in spnAM; an FM station as whole MHz in spnAM and tenths in spnFM; a
// NOAA weather radio station in its own combo.
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

// AM stations are indexed in 10 kHz steps from 520 kHz, so index 0 is 520 kHz and index 120 is
// 1720 kHz. FM index 0 is 87.5 MHz.
constexpr int kAmFirstKhz = 520, kAmStepKhz = 10, kAmLastKhz = 1720;
constexpr int kFmFirstTenths = 875;  // 87.5 MHz
constexpr int kFmFirstMhz = 87;

const RadioEntry& radio(const SiteConfig& c, int i) { return c.audio.radios[static_cast<std::size_t>(i)]; }
RadioEntry& radio(SiteConfig& c, int i) { return c.audio.radios[static_cast<std::size_t>(i)]; }
// u8 keeps only the low byte. Station values go through station_index instead, so they cannot
// wrap.
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }
// A station index as the block holds it: one that does not fit its byte is held as an index no band
// has, which the block's own rule then makes 0 (never an 8-bit wrap-around onto another station).
std::uint8_t station_index(int index) { return index >= 0 && index <= 255 ? u8(index) : u8(255); }

// An FM station index counts tenths above 87.5 MHz: index 14 gives 889, which is 88.9 MHz.
int fm_tenths(const RadioEntry& r) { return kFmFirstTenths + r.station; }

// Component names count from 1: n("spnAM", 0) is "spnAM1".
QString n(const char* base, int i) { return QString("%1%2").arg(base).arg(i + 1); }

// The station a receiver is tuned to, as the operator reads it.
QString station_text(const RadioEntry& r) {
    // An FM index of 14 reads "88.9 MHz" and an AM index of 3 reads "550 kHz". Any other band
    // shows the raw index.
    if (r.band == RadioEntry::kFm) return QString("%1.%2 MHz").arg(fm_tenths(r) / 10).arg(fm_tenths(r) % 10);
    if (r.band == RadioEntry::kAm) return QString("%1 kHz").arg(kAmFirstKhz + kAmStepKhz * r.station);
    return QString::number(r.station);
}

// Four controls per receiver. The band combo's item index is the band value itself, and the NOAA
// combo's item index is the NOAA station index.
std::vector<PageField> receiver_fields(int i) {
    std::vector<PageField> fields = {
        combo_field(n("combo_radio_band", i), audio_of, QString("audio.radios.%1.band").arg(i),
                    {"AM", "FM", "NOAA Weather Radio"}, [i](const SiteConfig& c) { return radio(c, i).band; },
                    [i](SiteConfig& c, const QVariant& v) { radio(c, i).band = u8(v.toInt()); }),
        spin_field(n("spnAM", i), audio_of, QString("audio.radios.%1.station_khz_or_mhz").arg(i), kFmFirstMhz,
                   kAmLastKhz,
                   [i](const SiteConfig& c) {
                       const RadioEntry& r = radio(c, i);
                       // spnAM's range of 87..1720 covers both FM whole MHz and AM kHz. For NOAA
                       // it reads 0, which lies outside that range and is held inside it when
                       // shown.
                       if (r.band == RadioEntry::kFm) return fm_tenths(r) / 10;
                       if (r.band == RadioEntry::kAm) return kAmFirstKhz + kAmStepKhz * r.station;
                       return 0;
                   },
                   [i](SiteConfig& c, const QVariant& v) {
                       RadioEntry& r = radio(c, i);
                       // Only AM and FM write here. For AM, 1000 kHz gives (1000 - 520) / 10 = 48,
                       // and 525 rounds down to index 0. A value below 520 becomes -1, which
                       // station_index turns into 255.
                       const int khz = v.toInt() - kAmFirstKhz;
                       if (r.band == RadioEntry::kAm)
                           r.station = station_index(khz < 0 ? -1 : khz / kAmStepKhz);
                       // FM keeps the current tenth. At 88.9 MHz (index 14), typing 90 gives 90 *
                       // 10 + 9 - 875 = 34, which is 90.9 MHz.
                       if (r.band == RadioEntry::kFm)
                           r.station = station_index(v.toInt() * 10 + fm_tenths(r) % 10 - kFmFirstTenths);
                   }),
        spin_field(n("spnFM", i), audio_of, QString("audio.radios.%1.fm_tenths").arg(i), 0, 9,
                   [i](const SiteConfig& c) {
                       const RadioEntry& r = radio(c, i);
                       return r.band == RadioEntry::kFm ? fm_tenths(r) % 10 : 0;
                   },
                   [i](SiteConfig& c, const QVariant& v) {
                       RadioEntry& r = radio(c, i);
                       if (r.band == RadioEntry::kFm)
                           r.station = station_index(fm_tenths(r) / 10 * 10 + v.toInt() - kFmFirstTenths);
                   }),
        combo_field(n("combo_noaa", i), audio_of, QString("audio.radios.%1.noaa_station").arg(i),
                    {"162.400 MHz", "162.425 MHz", "162.450 MHz", "162.475 MHz", "162.500 MHz", "162.525 MHz",
                     "162.550 MHz"},
                    [i](const SiteConfig& c) {
                        const RadioEntry& r = radio(c, i);
                        return r.band == RadioEntry::kNoaa ? int(r.station) : 0;
                    },
                    [i](SiteConfig& c, const QVariant& v) {
                        RadioEntry& r = radio(c, i);
                        if (r.band == RadioEntry::kNoaa) r.station = u8(v.toInt());
                    }),
    };
    // Only the two spins get this label and a describe, so a station value the block corrects is
    // reported with station_text in MHz or kHz, not as the raw spin value.
    for (PageField& f : fields)
        if (f.kind == ControlKind::Spin) {
            f.label = QString("station of receiver %1").arg(i + 1);
            f.describe = [i](const SiteConfig& c) { return station_text(radio(c, i)); };
        }
    return fields;
}

// Each board carries two receivers: board 0 serves receivers 0 and 1, and board 1 serves receivers
// 2 and 3. The mode is read from the first receiver and written to both, which keeps the pair
// equal.
PageField board_field(int board) {
    return combo_field(
        n("radAudio", board), audio_of, QString("audio.board%1_mode").arg(board + 1),
        {"Not Installed", "Baseband Audio Input Board", "Radio Receiver Board"},
        [board](const SiteConfig& c) { return radio(c, board * 2).mode; },
        [board](SiteConfig& c, const QVariant& v) {
            radio(c, board * 2).mode = radio(c, board * 2 + 1).mode = u8(v.toInt());
        });
}

}  // namespace

SettingsPage radios_page() {
    SettingsPage page;
    page.tab = "tab_radio_cfg";
    page.fields = {board_field(0), board_field(1)};
    for (int i = 0; i < 4; ++i)
        for (PageField& f : receiver_fields(i)) page.fields.push_back(std::move(f));
    page.after_fill = [](AppContext& ctx) {
        for (int i = 0; i < 4; ++i) {
            // Receiver i sits on board i / 2. Enabling follows the combos' item indexes as just
            // filled, not the block. Every control needs a radio board; spnAM needs AM or FM,
            // spnFM needs FM, and the NOAA combo needs NOAA.
            bool radio_board = ctx.c(n("radAudio", i / 2)).itemIndex() == RadioEntry::kModeRadio;
            int band = ctx.c(n("combo_radio_band", i)).itemIndex();
            ctx.c(n("combo_radio_band", i)).setEnabled(radio_board);
            ctx.c(n("spnAM", i)).setEnabled(radio_board && band != RadioEntry::kNoaa);
            ctx.c(n("spnFM", i)).setEnabled(radio_board && band == RadioEntry::kFm);
            ctx.c(n("combo_noaa", i)).setEnabled(radio_board && band == RadioEntry::kNoaa);
        }
    };
    return page;
}

}  // namespace ondrel
