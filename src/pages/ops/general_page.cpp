// The General page: system settings, time settings, character generators, telephone and modem, and
// the unit's network settings.
#include "core/ops/qt_text.h"
#include "config/time_zones.h"
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

using SS = SystemSettingsBlock;

using text::utf8::q;
// Converts a field value to std::string through QString, so an edit box's text reaches the config
// as UTF-8 bytes.
std::string s(const QVariant& v) { return v.toString().toStdString(); }
// Narrows a field value to one byte by a plain cast, so an int outside 0..255 keeps only its low
// eight bits (256 gives 0). The controls' ranges are what keep stored values sensible.
std::uint8_t u8(const QVariant& v) { return static_cast<std::uint8_t>(v.toInt()); }

// Printer port values of the "Parallel Port" items.
constexpr int kPrinterValues[] = {0, 1, 60, 80, 100, 120};

// Builds the combo's items from the time zone table with row 1 left out, so item 0 is row 0 and
// item k from 1 on is row k+1. The time_zone read and write lambdas in time_fields apply the same
// shift.
QStringList time_zone_items() {
    // The first entry stands for both Eastern rows; the others are the table's rows from 2 on.
    QStringList items{q(std::string(time_zone_table()[0].name))};
    // Starts at row 2 because item 0 already stands for row 1; with N table rows this yields N-1
    // items.
    for (std::size_t i = 2; i < kTimeZoneCount; ++i) items << q(std::string(time_zone_table()[i].name));
    return items;
}

// Each entry pairs a control with a SystemSettingsBlock member. Its read lambda turns the stored
// value into the control's value, and its write lambda stores the control's value back, changing
// only the bits or bytes it owns. The language is stored 1-based: stored 2 shows item 1 (Spanish)
// and item 0 stores 1. A stored 0 reads as -1, which shown_value turns into no selection.
std::vector<PageField> system_settings_fields() {
    return {
        combo_field("combo_language", system_settings_of, "system_settings.alert_language",
                    {"English", "Spanish", "English and Spanish"},
                    [](const SiteConfig& c) { return c.system_settings.alert_language - 1; },
                    [](SiteConfig& c, const QVariant& v) { c.system_settings.alert_language = u8(v.toInt() + 1); }),
        combo_field("combo_lpt_mode", system_settings_of, "system_settings.printer",
                    {"OFF", "ON", "60 Lines", "80 Lines", "100 Lines", "120 Lines"},
                    [](const SiteConfig& c) {
                        // Looks up the item whose printer value equals the stored byte; for
                        // example, stored 80 shows item 3 ("80 Lines").
                        for (int i = 0; i < 6; ++i)
                            if (kPrinterValues[i] == c.system_settings.printer) return i;
                        // A stored value found in no item shows as item 1 ("ON"), and storing that
                        // item back then writes 1.
                        return 1;
                    },
                    [](SiteConfig& c, const QVariant& v) {
                        int i = v.toInt();
                        // An index outside the six items, such as -1 from a combo with no
                        // selection, stores 0 (OFF).
                        c.system_settings.printer = u8(i >= 0 && i < 6 ? kPrinterValues[i] : 0);
                    }),
        check_field("cb_log_user_activity", system_settings_of, "system_settings.log_user_activity",
                    [](const SiteConfig& c) { return (c.system_settings.log_options & 1) != 0; },
                    [](SiteConfig& c, const QVariant& v) {
                        auto& o = c.system_settings.log_options;
                        // Sets or clears only bit 0 of log_options and keeps the other bits. With
                        // o = 6, ticking gives 7 and unticking leaves 6.
                        o = static_cast<std::uint16_t>(v.toInt() ? (o | 1) : (o & ~1));
                    }),
        check_field("cb_log_network_devices", system_settings_of, "system_settings.log_network_devices",
                    [](const SiteConfig& c) { return (c.system_settings.log_options & 2) != 0; },
                    [](SiteConfig& c, const QVariant& v) {
                        auto& o = c.system_settings.log_options;
                        // The same for bit 1: with o = 1, ticking gives 3.
                        o = static_cast<std::uint16_t>(v.toInt() ? (o | 2) : (o & ~2));
                    }),
        spin_field("spin_login_attempts", system_settings_of, "system_settings.lockout_attempts", 2, 9,
                   [](const SiteConfig& c) { return c.system_settings.lockout_attempts; },
                   [](SiteConfig& c, const QVariant& v) { c.system_settings.lockout_attempts = u8(v); }),
        spin_field("spin_lockout_dur", system_settings_of, "system_settings.lockout_minutes", 1, 600,
                   [](const SiteConfig& c) { return c.system_settings.lockout_minutes; },
                   [](SiteConfig& c, const QVariant& v) {
                       // Stored in 16 bits because the spin range reaches 600, which u8 would
                       // wrap.
                       c.system_settings.lockout_minutes = static_cast<std::uint16_t>(v.toInt());
                   }),
        check_field("cb_lockout_telephone", system_settings_of, "system_settings.lockout_telephone",
                    [](const SiteConfig& c) { return (c.system_settings.lockout_interfaces & 3) != 0; },
                    [](SiteConfig& c, const QVariant& v) {
                        // The telephone lockout owns bits 0 and 1 together. The box shows ticked
                        // when either bit is set; ticking sets both and unticking clears both, so
                        // 5 becomes 7 or 4.
                        auto& o = c.system_settings.lockout_interfaces;
                        o = u8(v.toInt() ? (o | 3) : (o & ~3));
                    }),
        check_field("cb_lockout_ethernet", system_settings_of, "system_settings.lockout_ethernet",
                    [](const SiteConfig& c) { return (c.system_settings.lockout_interfaces & 4) != 0; },
                    [](SiteConfig& c, const QVariant& v) {
                        // Bit 2 alone is the Ethernet lockout, so the two lockout boxes never
                        // touch each other's bits.
                        auto& o = c.system_settings.lockout_interfaces;
                        o = u8(v.toInt() ? (o | 4) : (o & ~4));
                    }),
        spin_field("spin_dvs_delay", system_settings_of, "system_settings.playback_delay", 1, 60,
                   [](const SiteConfig& c) { return c.system_settings.playback_delay; },
                   [](SiteConfig& c, const QVariant& v) { c.system_settings.playback_delay = u8(v); }),
        check_field("cb_custom_messages", system_settings_of, "system_settings.custom_messages",
                    [](const SiteConfig& c) { return c.system_settings.custom_messages != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.system_settings.custom_messages = u8(v); }),
        check_field("cb_cap_alerts", system_settings_of, "system_settings.cap_alerts",
                    [](const SiteConfig& c) { return c.system_settings.cap_alerts != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.system_settings.cap_alerts = u8(v); }),
    };
}

// Time zone and NTP fields; the NTP fields name network_card_of as their block. The sync interval
// is stored in seconds and shown in whole hours: 7200 shows 2, 5400 shows 1 by integer division,
// and writing 1 stores 3600.
std::vector<PageField> time_fields() {
    return {
        combo_field("combo_time_zone", system_settings_of, "system_settings.time_zone", time_zone_items(),
                    [](const SiteConfig& c) {
                        int z = c.system_settings.time_zone;
                        // Stored 0 and 1 both show item 0; from 2 on the item is one less, so
                        // stored 5 shows item 4, matching time_zone_items.
                        return z <= 1 ? 0 : z - 1;
                    },
                    [](SiteConfig& c, const QVariant& v) {
                        int i = v.toInt();
                        // Item 0 stores 0 and item i stores i+1, so item 4 stores 5. A stored 1
                        // that is read and written back becomes 0.
                        c.system_settings.time_zone = static_cast<std::uint16_t>(i <= 0 ? 0 : i + 1);
                    }),
        check_field("cb_ntp_enable", network_card_of, "network_card.ntp.enabled",
                    [](const SiteConfig& c) { return c.network_card.ntp.enabled != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.network_card.ntp.enabled = v.toUInt(); }),
        address_edit_field("edit_ntp_server1", network_card_of, "network_card.ntp.primary", "NTP Server 1",
                   [](const SiteConfig& c) { return address_text(c.network_card.ntp.primary); },
                   [](SiteConfig& c, const QVariant& v) { c.network_card.ntp.primary = address_of(v); }),
        address_edit_field("edit_ntp_server2", network_card_of, "network_card.ntp.secondary", "NTP Server 2",
                   [](const SiteConfig& c) { return address_text(c.network_card.ntp.secondary); },
                   [](SiteConfig& c, const QVariant& v) { c.network_card.ntp.secondary = address_of(v); }),
        spin_field("spin_ntp_sync", network_card_of, "network_card.ntp.interval_hours", 1, 24,
                   [](const SiteConfig& c) { return static_cast<int>(c.network_card.ntp.interval / 3600); },
                   [](SiteConfig& c, const QVariant& v) { c.network_card.ntp.interval = v.toUInt() * 3600; }),
    };
}

// Character generator, telephone and modem fields, mostly chargen members. The telephone volume is
// stored as 0..31 and shown as -31..0: stored 31 shows 0, stored 10 shows -21, and writing -31
// stores 0. The two protocol texts are capped at 23 and 35 characters.
std::vector<PageField> chargen_fields() {
    return {
        check_field("cb_scg_enable", chargen_of, "chargen.cg_enabled",
                    [](const SiteConfig& c) { return (c.chargen.cg_flags & 1) != 0; },
                    [](SiteConfig& c, const QVariant& v) {
                        auto& f = c.chargen.cg_flags;
                        // Only bit 0 of cg_flags belongs to this box; the other flags are kept.
                        f = u8(v.toInt() ? (f | 1) : (f & ~1));
                    }),
        combo_field("combo_scg_mode", chargen_of, "chargen.display_mode",
                    {"Crawl Over Video Input", "Full CG Page Always", "Full CG Page During EAS"},
                    [](const SiteConfig& c) { return c.chargen.display_mode; },
                    [](SiteConfig& c, const QVariant& v) { c.chargen.display_mode = u8(v); }),
        combo_field("combo_scg_colour", chargen_of, "chargen.colour",
                    {"White Text, No Background", "Black Text, No Background", "Black Text, Gray Background",
                     "White Text, Black Background", "White Text, Gray Background"},
                    [](const SiteConfig& c) { return c.chargen.colour; },
                    [](SiteConfig& c, const QVariant& v) { c.chargen.colour = u8(v); }),
        spin_field("spin_scg_line", chargen_of, "chargen.crawl_line", 1, 11,
                   [](const SiteConfig& c) { return c.chargen.crawl_line; },
                   [](SiteConfig& c, const QVariant& v) { c.chargen.crawl_line = u8(v); }),
        spin_field("spin_scg_repeat", chargen_of, "chargen.crawl_repeat", 1, 9,
                   [](const SiteConfig& c) { return c.chargen.crawl_repeat; },
                   [](SiteConfig& c, const QVariant& v) { c.chargen.crawl_repeat = u8(v); }),
        check_field("cb_dtmf_enable", chargen_of, "chargen.dtmf_enabled",
                    [](const SiteConfig& c) { return c.chargen.dtmf_enabled != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.chargen.dtmf_enabled = u8(v); }),
        check_field("cb_modem_enable", chargen_of, "chargen.modem_enabled",
                    [](const SiteConfig& c) { return c.chargen.modem_enabled != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.chargen.modem_enabled = u8(v); }),
        spin_field("spin_num_rings", chargen_of, "chargen.rings", 1, 9,
                   [](const SiteConfig& c) { return c.chargen.rings; },
                   [](SiteConfig& c, const QVariant& v) { c.chargen.rings = u8(v); }),
        spin_field("spin_modem_timeout", chargen_of, "chargen.modem_idle", 1, 30,
                   [](const SiteConfig& c) { return c.chargen.modem_idle; },
                   [](SiteConfig& c, const QVariant& v) { c.chargen.modem_idle = u8(v); }),
        spin_field("spin_telephone_timeout", chargen_of, "chargen.telephone_idle", 30, 240,
                   [](const SiteConfig& c) { return c.chargen.telephone_idle; },
                   [](SiteConfig& c, const QVariant& v) { c.chargen.telephone_idle = u8(v); }),
        spin_field("volume_telephone", audio_of, "audio.telephone_volume", -31, 0,
                   [](const SiteConfig& c) { return c.audio.telephone_volume - 31; },
                   [](SiteConfig& c, const QVariant& v) { c.audio.telephone_volume = u8(v.toInt() + 31); }),
        combo_field("combo_com2_protocol", chargen_of, "chargen.protocol",
                    {"None", "EAS Protocol Text", "Star-8 CG", "Alert Text", "Chyron CG", "Generic CG", "Log Text",
                     "News Feed"},
                    [](const SiteConfig& c) { return c.chargen.protocol; },
                    [](SiteConfig& c, const QVariant& v) { c.chargen.protocol = static_cast<std::uint16_t>(v.toInt()); }),
        edit_field("edit_com2_text1", chargen_of, "chargen.protocol_text1", 23,
                   [](const SiteConfig& c) { return q(c.chargen.protocol_text1); },
                   [](SiteConfig& c, const QVariant& v) { c.chargen.protocol_text1 = s(v); }),
        edit_field("edit_com2_text2", chargen_of, "chargen.protocol_text2", 35,
                   [](const SiteConfig& c) { return q(c.chargen.protocol_text2); },
                   [](SiteConfig& c, const QVariant& v) { c.chargen.protocol_text2 = s(v); }),
    };
}

// Binds an edit box to one 32-bit address in the network card's IP settings, chosen by
// pointer-to-member so one helper serves all five address fields. A stored 0 shows as an empty
// box, and text that does not parse stores 0.
PageField address_field(const QString& name, const QString& cli, const QString& label,
                        std::uint32_t NetworkCardBlock::IpSettings::*member) {
    return address_edit_field(
        name, network_card_of, cli, label,
        [member](const SiteConfig& c) { return address_text(c.network_card.ip.*member); },
        [member](SiteConfig& c, const QVariant& v) { c.network_card.ip.*member = address_of(v); });
}

// Binds a spin to one 32-bit member of the main settings by pointer-to-member. The read returns
// qint64 so no uint32 value turns negative on the way out; the write stores the control value's
// toUInt().
PageField main_number_field(const QString& name, const QString& cli, int min, int max,
                            std::uint32_t NetworkCardBlock::MainSettings::*member) {
    return spin_field(
        name, network_card_of, cli, min, max,
        [member](const SiteConfig& c) { return static_cast<qint64>(c.network_card.main_settings.*member); },
        [member](SiteConfig& c, const QVariant& v) { c.network_card.main_settings.*member = v.toUInt(); });
}

// Network settings of the unit: five addresses, three TCP ports in 0..65535, a timeout and two
// TTLs in 1..255, and the FTP box, which stores a non-zero value when ticked.
std::vector<PageField> network_fields() {
    using IP = NetworkCardBlock::IpSettings;
    using M = NetworkCardBlock::MainSettings;
    return {
        address_field("edit_endec_ip", "network_card.ip.address", "IP Address", &IP::address),
        address_field("edit_endec_ip_mask", "network_card.ip.subnet_mask", "Subnet Mask", &IP::subnet_mask),
        address_field("edit_endec_gateway", "network_card.ip.gateway", "Gateway", &IP::gateway),
        address_field("edit_endec_dns1", "network_card.ip.dns_primary", "DNS Server 1", &IP::dns_primary),
        address_field("edit_endec_dns2", "network_card.ip.dns_secondary", "DNS Server 2", &IP::dns_secondary),
        main_number_field("spin_endec_tcp_port", "network_card.main.command_port", 0, 65535, &M::command_port),
        main_number_field("spin_audio_tcp_port", "network_card.main.audio_port", 0, 65535, &M::audio_port),
        main_number_field("spin_nwrx_port", "network_card.main.receiver_port", 0, 65535, &M::receiver_port),
        main_number_field("spin_tcp_timeout", "network_card.main.timeout", 1, 255, &M::timeout),
        main_number_field("spin_ip_ttl", "network_card.main.ip_ttl", 1, 255, &M::ip_ttl),
        main_number_field("spin_igmp_ttl", "network_card.main.multicast_ttl", 1, 255, &M::multicast_ttl),
        check_field("cb_ftp_disabled", network_card_of, "network_card.main.ftp_disabled",
                    [](const SiteConfig& c) { return c.network_card.main_settings.ftp_disabled != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.network_card.main_settings.ftp_disabled = v.toUInt(); }),
    };
}

}  // namespace

// Builds the General page as one flat field list, with the groups in order: system settings, time,
// character generator, network.
SettingsPage general_page() {
    SettingsPage page;
    page.tab = "tab_general";
    // All four builders share one signature, so a list of their addresses can be walked. Each call
    // returns a fresh vector whose fields are moved into the page.
    for (auto* group : {&system_settings_fields, &time_fields, &chargen_fields, &network_fields})
        for (PageField& f : group()) page.fields.push_back(std::move(f));
    // Set as the page's after_fill hook; it enables the two protocol text boxes only for the two
    // protocols that use them.
    page.after_fill = [](AppContext& ctx) {
        // The protocol texts belong to the "Log Text" and "News Feed" protocols only.
        int protocol = ctx.c("combo_com2_protocol").itemIndex();
        // The combo index is compared with the CharGenBlock constants directly, because the
        // protocol field stores the item index unchanged.
        bool texts = protocol == CharGenBlock::kLogText || protocol == CharGenBlock::kNewsFeed;
        ctx.c("edit_com2_text1").setEnabled(texts);
        ctx.c("edit_com2_text2").setEnabled(texts);
    };
    return page;
}

}  // namespace ondrel
