// Import of an older named-section configuration file into the current configuration.
#include <array>

#include "config/device_table.h"
#include "config/legacy_file.h"
#include "config/site_config.h"

namespace ondrel {
namespace {

// Files at or above this version keep their devices, the SNMP servers, the video settings and the
// network record in the newer sections. Older files go through import_older_device_tables.
constexpr std::int32_t kVersion690 = 0x6005A;

// A section's first `length` bytes; empty when the section is missing or shorter, which leaves the
// record that reads it at its defaults.
Bytes section(LegacyFileHandle& h, std::string_view name, std::size_t length) {
    // A failed read may leave partial data, so it is cleared. Every reader then treats an empty
    // section as absent.
    Bytes data;
    if (!read_section(name, length, data, h)) data.clear();
    return data;
}

}  // namespace

bool SiteConfig::import_legacy(const std::string& path) {
    LegacyFileHandle h;
    if (!open_legacy(path, h)) return false;
    Bytes main = section(h, "MAININFO", 269);
    // A missing MAININFO section gives version 0, which fails the next test, so such a file is not
    // importable.
    const std::int32_t version = main.empty() ? 0 : legacy_version(get_le16(main, 0), get_le16(main, 2));
    if (version < 0x60000) {
        // The file is closed on this early return as well as at the end.
        close_legacy(h);
        return false;
    }
    // Whatever the file does not carry keeps its defaults; nothing of the older main information is kept.
    set_defaults();

    // system_settings fills this flag from SYSTEMRC, and it must do so before the character
    // generator receives it.
    bool legacy_flag = false;
    system_settings.load_legacy(section(h, "SYSTEMRC", 57), section(h, "EAS CNFG", 33), legacy_flag);
    audio.load_legacy(section(h, "AUDIODAT", 18), section(h, "EXPAUDIO", 16));
    chargen.load_legacy(section(h, "CHARGENR", 5), section(h, "Vesk NET", 10));
    chargen.set_legacy_flag(legacy_flag);
    // Neither of these two records has an older section, so both are set to their defaults.
    chargen_display.set_defaults();
    eas_events.load_legacy(section(h, "EVENTSDB", EasEventsBlock::kLegacySectionSize));
    text_ean.set_defaults();

    // The county and user lists returned here are kept to link the older device tables to counties
    // and users.
    std::vector<std::int32_t> county_list;
    counties.load_legacy(section(h, "COUNTIES", CountiesBlock::kLegacySectionSize), county_list);
    std::array<std::uint16_t, 32> user_list = users.load_legacy(section(h, "TELUSERS", 1728));
    // This can only run once both counties and users are loaded.
    users.users[0].counties[0] = counties.entries[0].code;

    // Files at or above version 6.90 give the network card a TRVLMAIN record. Older files give it
    // a DIGTLEAS section instead.
    if (version >= kVersion690)
        network_card.load_legacy(version, section(h, "TRVLMAIN", NetworkCardBlock::kLegacyRecordSize), {});
    else
        network_card.load_legacy(version, {}, section(h, "DIGTLEAS", NetworkCardBlock::kLegacyDigitalSize));
    // The main information takes its port and address from the network card, so this must follow
    // the network card load.
    main_info.tcp_port = network_card.main_settings.command_port;
    main_info.ip_address = network_card.ip.address;
    main_info.validate();

    if (version >= kVersion690) {
        dvs168.load_legacy(section(h, "DVS-168", Dvs168Block::kLegacySize));
        scte18.load_legacy(section(h, "SCTE-18", Scte18Block::kLegacySize));
        vision.load_legacy(section(h, "VISN DSP", 268), section(h, "VSN DEVS", 4512));
    } else {
        import_older_device_tables(h, county_list, user_list);
    }
    close_legacy(h);
    return true;
}

void SiteConfig::import_older_device_tables(LegacyFileHandle& h, const std::vector<std::int32_t>& county_list,
                                            const std::array<std::uint16_t, 32>& user_list) {
    // Only the first 252 bytes of TRVLMAIN are read here. They feed the NTP settings, the SNMP
    // settings, the video settings and the IP switch.
    Bytes trvlmain = section(h, "TRVLMAIN", 252);
    network_card.load_legacy_ntp(trvlmain);
    Bytes servers = section(h, "DVS DEVS", OlderServerList::kEntrySize * OlderServerList::kEntries);
    Bytes devices = section(h, "MESSGDVS", OlderDevice::kSize * OlderDevice::kEntries);
    // If any of the three sections is missing, only the NTP settings are imported, and the device
    // blocks keep their defaults.
    if (trvlmain.empty() || servers.empty() || devices.empty()) return;

    // OlderServerList takes 32-bit lists, so the county and user lists are widened.
    std::vector<std::uint32_t> counties32(county_list.begin(), county_list.end());
    std::vector<std::uint32_t> users32(user_list.begin(), user_list.end());
    OlderServerList server_list{servers, counties32, users32};
    for (std::size_t i = 0; i < OlderDevice::kEntries; ++i) {
        std::optional<OlderDevice> device = older_device(devices, i);
        if (!device || !device->usable()) continue;
        std::uint32_t type = device->type();
        // Types 0, 8 and 5 go to the DVS-168 block, and types 1 to 4 go to the SCTE-18 block with
        // their table index. Any other type is skipped.
        if (type == 0 || type == 8 || type == 5)
            dvs168.add_older_device(*device, server_list);
        else if (type >= 1 && type <= 4)
            scte18.add_older_device(*device, i, server_list);
    }
    // Each block finishes its load before it is switched on, and it is enabled only when it
    // received at least one device.
    dvs168.after_load();
    scte18.after_load();
    if (dvs168.count > 0) dvs168.enabled = true;
    if (scte18.count > 0) scte18.enabled = true;
    vision.build_from_older_tables(trvlmain);
    snmp.load_legacy(trvlmain, servers);
    snmp.validate();
    ip_switch.build_from_older_tables(trvlmain, server_list);
}

}  // namespace ondrel
