// The configuration queries of an old-firmware unit (6.x up to 0x6005F): the short system, audio and
// device status records and the per-index event, county and telephone user records, built from the
// unit's configuration. Over its serial side such a unit speaks text frames; the engine turns the
// replies into hexadecimal text. Out-of-range indices answer with an error (a NAK on a text link);
// an empty county or user slot answers with a zero record.
//
// Record layouts are those the application reads (Parts of the blocks): system status (unit number at
// 5, time zone at 16), system configuration (delay 6, setting 7, originator 8, station 12, RWT 27..31),
// audio status (sources, volumes, tones, FSK at 0..7), expansion status (4 bytes a channel), kestrel
// status (5 bytes), telephone/modem settings (little-endian words), the 84-byte event record, the
// 96-byte county record (the county of license shifted by 7), the 72-byte telephone user record.
#include <charconv>

#include "config/event_table.h"
#include "config_handlers.h"
#include "transfer/transfer_codes.h"

namespace ondrel::sim {

using namespace xfer;

namespace {

constexpr std::size_t kSystemStatusSize = 19, kSystemConfigSize = 32, kAudioStatusSize = 18,
                      kExpansionStatusSize = 16, kKestrelStatusSize = 5, kTelephoneSettingsSize = 10,
                      kEventRecordSize = 84, kCountyRecordSize = 96, kTelUserRecordSize = 72;
// The unit answers user index 23 (its 24th telephone user) too.
constexpr int kTelUserSlots = 24;

std::optional<int> index_of(const Request& q) {
    if (q.payload.size() < 2) return std::nullopt;
    return static_cast<int>(get_be16(q.payload, 0));
}

std::uint16_t number_of(const std::string& s) {
    unsigned v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return static_cast<std::uint16_t>(v);
}

Bytes system_status(const SiteConfig& c) {
    Bytes b(kSystemStatusSize, 0);
    put_be16(b, 5, number_of(c.system_settings.unit_id));
    b[16] = static_cast<std::uint8_t>(c.system_settings.time_zone);
    return b;
}

Bytes system_config(const SiteConfig& c) {
    const SystemSettingsBlock& s = c.system_settings;
    Bytes b(kSystemConfigSize, 0);
    b[6] = s.playback_delay;
    b[7] = s.unit_setting;
    put_chars(b, 8, 3, s.originator);
    put_chars(b, 12, 8, s.station_id);
    b[27] = s.rwt_mode;
    b[28] = s.rwt_earliest_day;
    b[29] = s.rwt_earliest_hour;
    b[30] = s.rwt_latest_day;
    b[31] = s.rwt_latest_hour;
    return b;
}

Bytes audio_status(const SiteConfig& c) {
    const AudioBlock& a = c.audio;
    Bytes b(kAudioStatusSize, 0);
    b[0] = a.speaker_source;
    b[1] = a.balanced_source;
    b[2] = a.speaker_volume;
    b[3] = a.balanced_volume;
    b[4] = a.tone_853;
    b[5] = a.tone_960;
    b[6] = a.fsk_space;
    b[7] = a.fsk_mark;
    return b;
}

Bytes expansion_status(const SiteConfig& c) {
    Bytes b(kExpansionStatusSize, 0);
    for (std::size_t i = 0; i < c.audio.radios.size(); ++i) {
        b[4 * i] = c.audio.radios[i].mode;
        b[4 * i + 1] = c.audio.radios[i].band;
        b[4 * i + 2] = c.audio.radios[i].station;
    }
    return b;
}

Bytes kestrel_status(const SiteConfig& c) {
    const CharGenBlock& g = c.chargen;
    return Bytes{g.cg_flags, g.display_mode, g.colour, g.crawl_line, static_cast<std::uint8_t>(g.crawl_repeat & 0x0F)};
}

Bytes telephone_settings(const SiteConfig& c) {
    const CharGenBlock& g = c.chargen;
    Bytes b(kTelephoneSettingsSize, 0);
    put_le32(b, 0,
             static_cast<std::uint32_t>(g.modem_enabled) | static_cast<std::uint32_t>(g.dtmf_enabled) << 8 |
                 static_cast<std::uint32_t>(g.telephone_idle) << 16 | static_cast<std::uint32_t>(g.modem_idle) << 24);
    put_le32(b, 4, static_cast<std::uint32_t>(g.rings) << 8);
    return b;
}

Reply event_record(const SiteConfig& c, const Request& q) {
    auto i = index_of(q);
    if (!i || *i >= static_cast<int>(kEventCodeCount)) return Reply::with(-2);
    const EventEntry& e = c.eas_events.entries[static_cast<std::size_t>(*i)];
    Bytes b(kEventRecordSize, 0);
    // An operator's own code is reported as the table's code.
    put_chars(b, 0, 4, event_codes()[static_cast<std::size_t>(*i)].code);
    b[46] = e.enable_flags;
    put_be16(b, 50, e.timing);
    b[55] = e.priority;
    return Reply::with(1, b);
}

Reply county_record(const SiteConfig& c, const Request& q) {
    auto i = index_of(q);
    if (!i || *i >= static_cast<int>(CountiesBlock::kEntryCount)) return Reply::with(-2);
    Bytes b(kCountyRecordSize, 0);
    const CountyEntry& e = c.counties.entries[static_cast<std::size_t>(*i)];
    if (!e.empty()) {
        const std::size_t at = *i == 0 ? 7 : 0;
        put_be32(b, at, e.code);
        put_be16(b, at + 8, e.subdivisions);
    }
    return Reply::with(1, b);
}

// Index i is the user after the administrator's entry: users[i + 1], while it holds an account.
Reply telephone_user_record(const SiteConfig& c, const Request& q) {
    auto i = index_of(q);
    if (!i || *i >= kTelUserSlots || *i + 1 >= static_cast<int>(c.users.users.size())) return Reply::with(-2);
    const UserEntry& u = c.users.users[static_cast<std::size_t>(*i + 1)];
    Bytes b(kTelUserRecordSize, 0);
    if (!u.has_number()) return Reply::with(1, b);
    std::string code = cut_user_pin(u.pin);
    code = std::string(code.size() < 4 ? 4 - code.size() : 0, '0') + code.substr(0, 4);
    put_chars(b, 0, 4, code);
    put_be32(b, 8, u.counties[0]);
    put_chars(b, 40, 32, u.name);
    return Reply::with(1, b);
}

// Old units answer these codes with their per-index records; a new unit gives the same codes other
// meanings (0x50008 reads a log record), so its requests go on to the handler installed before.
void install(UnitEngine& u) {
    for (CommandCode code : {kQueryOldSystem, kQueryOldSystemConfig, kQueryEvent, kQueryCounty, kQueryTelUser})
        u.set_handler(code, [next = u.handler(code)](UnitEngine& e, const Request& q) {
            if (auto r = old_unit_config_reply(e, q)) return *r;
            return next ? next(e, q) : Reply::with(-1);
        });
}

// Installed after the other modules, so it can hand requests on to them.
const SimHandlerModule old_unit_module(install, 2);

}  // namespace

bool answers_as_old_unit(const UnitEngine& unit) { return unit.options().firmware_version <= kLastOldFirmware; }

std::optional<Reply> old_unit_config_reply(UnitEngine& unit, const Request& q) {
    if (!answers_as_old_unit(unit)) return std::nullopt;
    const SiteConfig& c = unit_config(unit).config;
    switch (q.code) {
    case kQueryOldSystem: return Reply::with(1, system_status(c));
    case kQueryOldSystemConfig: return Reply::with(1, system_config(c));
    case kQueryAudio: return Reply::with(1, audio_status(c));
    case kQueryOldExpansionAudio: return Reply::with(1, expansion_status(c));
    case kQueryOldCharGen: return Reply::with(1, kestrel_status(c));
    case kQueryOldNetwork: return Reply::with(1, telephone_settings(c));
    case kQueryEvent: return event_record(c, q);
    case kQueryCounty: return county_record(c, q);
    case kQueryTelUser: return telephone_user_record(c, q);
    default: return std::nullopt;
    }
}

}  // namespace ondrel::sim
