/*
 * Holds the 176-byte system settings record and encodes or decodes it in one of two forms chosen
 * by unit_form. The file form uses little-endian numbers and text[cap] fields, and the unit image
 * uses big-endian numbers and text padded with zero bytes. The record can also be filled from a
 * file of versions 1 to 4, a unit image, a short status reply, or the older SYSTEMRC and EAS CNFG
 * sections. Each of these inbound paths ends in validate, which forces every field into its
 * allowed range. to_unit_image validates a copy, so the stored block is never changed by sending
 * it.
 */
#include "config/system_settings.h"

#include "config/ip_text.h"
#include "config/time_zones.h"
#include "config/unit_text.h"

namespace ondrel {
namespace {

// Layout of the 176-byte record (file form little-endian, unit image big-endian). Offsets 0..5, 8
// and 27 are reserved and always zero; 15 and 16 always hold 120 and 8; the reserved text at 81 is
// always empty.
constexpr std::size_t kTimeZoneAt = 6, kReserved10At = 10, kLogAt = 12, kPrinterAt = 14, kFixed15At = 15,
                      kFixed16At = 16, kShortTextAt = 17, kRwtAllAt = 18, kRwtModeAt = 19, kEarliestDayAt = 20,
                      kLatestDayAt = 21, kEarliestHourAt = 22, kLatestHourAt = 23, kUnitSettingAt = 24,
                      kDelayAt = 25, kCustomAt = 26, kLanguageAt = 28, kCapAt = 29, kEanUsAt = 30,
                      kEanChannelAt = 31, kLockoutMinutesAt = 32, kLockoutAttemptsAt = 34,
                      kLockoutInterfacesAt = 35, kNationalAt = 36, kEanFilterAt = 37, kEanAllAt = 38,
                      kReserved39At = 39, kUnitIdAt = 59, kOriginatorAt = 68, kStationAt = 72,
                      kReservedTextAt = 81, kSiteNameAt = 144;
constexpr std::size_t kUnitIdCap = 8, kOriginatorCap = 3, kStationCap = 8, kReservedTextCap = 62,
                      kSiteNameCap = 31;
constexpr std::uint8_t kFixed15 = 120, kFixed16 = 8;

// Both bounds are inclusive.
bool in_range(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

// A text field: text[cap] in the file; in the unit image its characters followed by zero bytes.
void put_field(MutableByteSpan b, std::size_t off, std::size_t cap, const std::string& s, bool unit_form) {
    // encode zero-fills the record first. The unit form cuts the text to cap characters inside a
    // width of cap + 1 bytes, so at least the final byte stays zero.
    if (unit_form)
        put_chars(b, off, cap + 1, s.substr(0, cap));
    else
        put_text(b, off, cap, s);
}
std::string get_field(ByteSpan b, std::size_t off, std::size_t cap, bool unit_form) {
    return unit_form ? get_unit_text(b, off, cap) : get_text(b, off, cap);
}

}  // namespace

void SystemSettingsBlock::set_defaults() {
    // Resetting through assignment clears the changed mark too, so the mark is saved and restored.
    // Assignment also keeps the object's address, which the network card follows for its time
    // zone.
    bool was_changed = changed;
    *this = SystemSettingsBlock(Plain{});
    changed = was_changed;
}

void SystemSettingsBlock::validate_rwt_window() {
    // When the mode is disabled, the window is reset to the full week and day, so stale values are
    // never validated or sent.
    if (rwt_mode == kRwtDisabled) {
        rwt_earliest_day = 1;
        rwt_latest_day = 7;
        rwt_earliest_hour = 0;
        rwt_latest_hour = 23;
        return;
    }
    // The window must span at least two days and three hours. A latest value below the range is
    // first moved behind the earliest one; only then is it held to its range, which keeps the two
    // consistent (earliest hour 18, latest hour 2 gives 18..21).
    if (!in_range(rwt_earliest_day, 1, 5)) rwt_earliest_day = 1;
    // For example, earliest 4 and latest 5 gives 3..5, because the earliest day moves back.
    // Earliest 5 and latest 2 gives latest 7, which makes 5..7.
    if (rwt_latest_day < rwt_earliest_day + 2) {
        if (rwt_latest_day < 3)
            rwt_latest_day = static_cast<std::uint8_t>(rwt_earliest_day + 2);
        else
            rwt_earliest_day = static_cast<std::uint8_t>(rwt_latest_day - 2);
    }
    if (!in_range(rwt_latest_day, 3, 7)) rwt_latest_day = 7;
    // An earliest hour above 20 leaves no room for three hours before 23, so it becomes 0.
    if (rwt_earliest_hour > 20) rwt_earliest_hour = 0;
    // For example, earliest hour 9 and latest hour 10 moves the earliest hour back to 7, giving
    // 7..10.
    if (rwt_latest_hour < rwt_earliest_hour + 3) {
        if (rwt_latest_hour < 3)
            rwt_latest_hour = static_cast<std::uint8_t>(rwt_earliest_hour + 3);
        else
            rwt_earliest_hour = static_cast<std::uint8_t>(rwt_latest_hour - 3);
    }
    if (!in_range(rwt_latest_hour, 3, 23)) rwt_latest_hour = 23;
}

void SystemSettingsBlock::validate() {
    // Time zones 0..16 are kept; any other value becomes 1.
    if (time_zone > 16) time_zone = 1;
    // Only two bits are kept. to_json reads bit 0 as user-activity logging and bit 1 as
    // network-device logging.
    log_options &= 3;
    if (printer != 0 && !in_range(printer, 60, 120)) printer = 1;
    if (rwt_all_counties != 1) rwt_all_counties = 0;
    if (rwt_mode > kRwtSelectedCounties) rwt_mode = kRwtDisabled;
    validate_rwt_window();
    if (!in_range(alert_language, kEnglish, kEnglishAndSpanish)) alert_language = kEnglish;
    if (!in_range(ean_audio_channel, 1, 6)) ean_audio_channel = 6;
    if (!in_range(lockout_minutes, 1, 600)) lockout_minutes = 60;
    if (!in_range(lockout_attempts, 2, 9)) lockout_attempts = 3;
    lockout_interfaces &= 7;

    // The unit ID is cut to 8 characters and reduced to its printable prefix. An empty result
    // becomes "0", so the ID is never empty.
    unit_id = printable_prefix(unit_id.substr(0, kUnitIdCap));
    if (unit_id.empty()) unit_id = "0";
    // Any originator other than these three codes becomes EAS.
    if (originator != "CIV" && originator != "EAS" && originator != "WXR") originator = "EAS";
    // Call letters are always eight characters; punctuation and control characters become blanks.
    station_id.resize(kStationCap, ' ');
    for (char& c : station_id) {
        auto u = static_cast<unsigned char>(c);
        if (!is_unit_text_char(u) || in_range(u, 34, 46)) c = ' ';
    }
    // The site name is only cut to 31 characters; its characters are left as they are.
    if (site_name_.size() > kSiteNameCap) site_name_.resize(kSiteNameCap);
}

void SystemSettingsBlock::encode(MutableByteSpan b, bool unit_form) const {
    auto put16 = unit_form ? put_be16 : put_le16;
    // Zeroing the record first keeps the reserved offsets and unused text bytes at zero in both
    // forms.
    std::fill(b.begin(), b.begin() + kImageSize, 0);
    put16(b, kTimeZoneAt, time_zone);
    put_le16(b, kReserved10At, reserved10);  // carried in stored byte order
    put16(b, kLogAt, log_options);
    b[kPrinterAt] = printer;
    // These two fixed bytes are always written and are never read back by decode.
    b[kFixed15At] = kFixed15;
    b[kFixed16At] = kFixed16;
    b[kShortTextAt] = short_weekly_test_text;
    b[kRwtAllAt] = rwt_all_counties;
    b[kRwtModeAt] = rwt_mode;
    b[kEarliestDayAt] = rwt_earliest_day;
    b[kLatestDayAt] = rwt_latest_day;
    b[kEarliestHourAt] = rwt_earliest_hour;
    b[kLatestHourAt] = rwt_latest_hour;
    b[kUnitSettingAt] = unit_setting;
    b[kDelayAt] = playback_delay;
    b[kCustomAt] = custom_messages;
    b[kLanguageAt] = alert_language;
    b[kCapAt] = cap_alerts;
    b[kEanUsAt] = ean_united_states;
    b[kEanChannelAt] = ean_audio_channel;
    put16(b, kLockoutMinutesAt, lockout_minutes);
    b[kLockoutAttemptsAt] = lockout_attempts;
    b[kLockoutInterfacesAt] = lockout_interfaces;
    b[kNationalAt] = national_location_code;
    b[kEanFilterAt] = ean_filter_ignores_location;
    b[kEanAllAt] = ean_all_equipment;
    // The reserved bytes at 39 are copied through unchanged in both directions.
    std::copy(reserved39.begin(), reserved39.end(), b.begin() + kReserved39At);
    put_field(b, kUnitIdAt, kUnitIdCap, unit_id, unit_form);
    put_field(b, kOriginatorAt, kOriginatorCap, originator, unit_form);
    put_field(b, kStationAt, kStationCap, station_id, unit_form);
    // The reserved text is always written empty, whatever was read.
    put_field(b, kReservedTextAt, kReservedTextCap, "", unit_form);
    put_field(b, kSiteNameAt, kSiteNameCap, site_name_, unit_form);
}

void SystemSettingsBlock::decode(ByteSpan b, bool unit_form) {
    // Only the 16-bit fields depend on the form; single bytes read the same in both.
    auto get16 = unit_form ? get_be16 : get_le16;
    time_zone = get16(b, kTimeZoneAt);
    reserved10 = get_le16(b, kReserved10At);
    log_options = get16(b, kLogAt);
    printer = b[kPrinterAt];
    short_weekly_test_text = b[kShortTextAt];
    rwt_all_counties = b[kRwtAllAt];
    rwt_mode = b[kRwtModeAt];
    rwt_earliest_day = b[kEarliestDayAt];
    rwt_latest_day = b[kLatestDayAt];
    rwt_earliest_hour = b[kEarliestHourAt];
    rwt_latest_hour = b[kLatestHourAt];
    unit_setting = b[kUnitSettingAt];
    playback_delay = b[kDelayAt];
    custom_messages = b[kCustomAt];
    alert_language = b[kLanguageAt];
    cap_alerts = b[kCapAt];
    ean_united_states = b[kEanUsAt];
    ean_audio_channel = b[kEanChannelAt];
    lockout_minutes = get16(b, kLockoutMinutesAt);
    lockout_attempts = b[kLockoutAttemptsAt];
    lockout_interfaces = b[kLockoutInterfacesAt];
    national_location_code = b[kNationalAt];
    ean_filter_ignores_location = b[kEanFilterAt];
    ean_all_equipment = b[kEanAllAt];
    std::copy_n(b.begin() + kReserved39At, reserved39.size(), reserved39.begin());
    unit_id = get_field(b, kUnitIdAt, kUnitIdCap, unit_form);
    originator = get_field(b, kOriginatorAt, kOriginatorCap, unit_form);
    station_id = get_field(b, kStationAt, kStationCap, unit_form);
    site_name_ = get_field(b, kSiteNameAt, kSiteNameCap, unit_form);
}

bool SystemSettingsBlock::decode_file(ByteSpan data, std::int32_t version) {
    // Only versions 1 to 4 with a full 176-byte record are accepted. Otherwise false is returned
    // and no field is touched.
    if (version < 1 || version > 4 || data.size() < kImageSize) return false;
    decode(data, false);
    // A version 1 record also passes the next test, so it gets both groups of later fields. For
    // example, cap_alerts becomes 0, the EAN channel becomes 6, and EAN for the United States
    // becomes 1.
    if (version == 1) {
        // Fields added by version 2.
        cap_alerts = 0;
        ean_audio_channel = 6;
    }
    if (version <= 2) {
        // Fields added by version 3.
        short_weekly_test_text = 0;
        rwt_all_counties = 0;
        ean_united_states = 1;
        national_location_code = 1;
        ean_filter_ignores_location = 0;
        ean_all_equipment = 1;
    }
    validate();
    return true;
}

Bytes SystemSettingsBlock::encode_file() const {
    Bytes b(kImageSize, 0);
    encode(b, false);
    return b;
}

Bytes SystemSettingsBlock::to_unit_image() const {
    SystemSettingsBlock v = *this;
    v.validate();
    Bytes b(kImageSize, 0);
    v.encode(b, true);
    return b;
}

bool SystemSettingsBlock::from_unit_image(ByteSpan image) {
    // A short image returns false and leaves the block unchanged.
    if (image.size() < kImageSize) return false;
    decode(image, true);
    validate();
    return true;
}

bool SystemSettingsBlock::from_short_status(ByteSpan status, ByteSpan config) {
    if (status.size() < 16 || config.size() < 32) return false;
    // The defaults come first, so every field the status reply does not carry keeps its default.
    set_defaults();
    // The unit ID arrives as a big-endian 16-bit number at status byte 5 and is stored as decimal
    // text.
    unit_id = decimal_text(get_be16(status, 5));
    if (status.size() > 18) time_zone = status[16];
    // Status bytes 17..18 and configuration byte 0 go to reserved fields that validation clears.
    playback_delay = config[6];
    unit_setting = config[7];
    originator = get_unit_text(config, 8, 3);
    station_id = get_unit_text(config, 12, 8);
    // The configuration bytes give earliest day, earliest hour, latest day, latest hour in that
    // order, unlike the record, which holds both days before both hours.
    rwt_mode = config[27];
    rwt_earliest_day = config[28];
    rwt_earliest_hour = config[29];
    rwt_latest_day = config[30];
    rwt_latest_hour = config[31];
    validate();
    return true;
}

bool SystemSettingsBlock::load_legacy(ByteSpan systemrc, ByteSpan eas, bool& legacy_flag) {
    // The flag and the defaults are set before the length check, so short sections give the
    // defaults with the flag false.
    set_defaults();
    legacy_flag = false;
    if (systemrc.size() < kLegacySystemSize || eas.size() < kLegacyEasSize) return false;
    // "EAS CNFG" byte 0 and "SYSTEMRC" bytes 26..27 go to reserved fields that validation clears.
    time_zone = get_le16(systemrc, 24);
    unit_id = decimal_text(get_le16(systemrc, 10));
    rwt_mode = eas[28];
    rwt_earliest_day = eas[29];
    // EAS CNFG holds earliest day at 29, earliest hour at 30, latest day at 31 and latest hour at
    // 32, which is why the reads are not in offset order.
    rwt_latest_day = eas[31];
    rwt_earliest_hour = eas[30];
    rwt_latest_hour = eas[32];
    unit_setting = eas[7];
    playback_delay = eas[6];
    // Four bytes of text are read and cut to three characters, and validate then accepts only CIV,
    // EAS or WXR.
    originator = get_text(eas, 8, 4).substr(0, 3);
    station_id = get_text(eas, 13, 8);
    validate();
    // The flag comes from the low two bits of SYSTEMRC byte 8. The legacy import hands it to the
    // character generator.
    legacy_flag = (systemrc[8] & 3) != 0;
    return true;
}

nlohmann::ordered_json SystemSettingsBlock::to_json() const {
    // The time zone is exported both as its number and as its name, and the log bits are exported
    // as two separate booleans.
    return {{"time_zone", time_zone},
            {"time_zone_name", std::string(ondrel::time_zone(time_zone).name)},
            {"log_user_activity", (log_options & 1) != 0},
            {"log_network_devices", (log_options & 2) != 0},
            {"printer", printer},
            {"short_weekly_test_text", short_weekly_test_text},
            {"rwt_all_counties", rwt_all_counties},
            {"rwt_mode", rwt_mode},
            {"rwt_earliest_day", rwt_earliest_day},
            {"rwt_latest_day", rwt_latest_day},
            {"rwt_earliest_hour", rwt_earliest_hour},
            {"rwt_latest_hour", rwt_latest_hour},
            {"unit_setting", unit_setting},
            {"playback_delay", playback_delay},
            {"custom_messages", custom_messages},
            {"alert_language", alert_language},
            {"cap_alerts", cap_alerts},
            {"ean_united_states", ean_united_states},
            {"ean_audio_channel", ean_audio_channel},
            {"lockout_minutes", lockout_minutes},
            {"lockout_attempts", lockout_attempts},
            {"lockout_interfaces", lockout_interfaces},
            {"national_location_code", national_location_code},
            {"ean_filter_ignores_location", ean_filter_ignores_location},
            {"ean_all_equipment", ean_all_equipment},
            {"unit_id", unit_id},
            {"originator", originator},
            {"station_id", station_id},
            {"site_name", site_name_}};
}

}  // namespace ondrel
