// The one in-memory configuration of the current site: a record per block, their changed marks,
// and the whole-file operations (load, save, save changed blocks, defaults, legacy import).
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/audio.h"
#include "config/board_info.h"
#include "config/chargen.h"
#include "config/counties.h"
#include "config/dvs168.h"
#include "config/eas_events.h"
#include "config/ip_switch.h"
#include "config/main_info.h"
#include "config/network_card.h"
#include "config/scte18.h"
#include "config/snmp.h"
#include "config/system_settings.h"
#include "config/text_ean.h"
#include "config/users.h"
#include "config/vision.h"

namespace ondrel {

// The longest file a site's configuration is copied or imported from: a configuration file of 17 blocks
// of the largest length, or an older named-section file of 256 sections of the largest size.
inline constexpr std::int64_t kMaxSiteFileBytes =
    std::max<std::int64_t>(kMaxConfigFileBytes, 48 + 256 * (12 + 255 + 262144));

class SiteConfig {
public:
    MainInfoBlock main_info;
    BoardInfoBlock board_info;
    SystemSettingsBlock system_settings;
    AudioBlock audio;
    CharGenBlock chargen;
    CharGenDisplaySettings chargen_display;  // never stored
    EasEventsBlock eas_events;               // shares its changed mark with text_ean
    TextEanBlock text_ean;
    CountiesBlock counties;
    UsersBlock users;
    NetworkCardBlock network_card;
    Dvs168Block dvs168;
    VisionBlock vision;
    Scte18Block scte18;
    SnmpBlock snmp;
    IpSwitchBlock ip_switch;

    // Set together with a block's changed mark by the editors; gates the write-back of changed blocks.
    bool config_changed = false;

    // A block whose defaults stand in for what the last loaded file held: missing (absent, or behind a
    // damaged block header, which ends the search) or damaged (found, but short, of a version its
    // reader does not take, or unreadable). Kept until the block is loaded again or filled from a unit,
    // so such defaults are never taken for the site's own configuration unseen.
    struct BlockGap {
        std::string block;  // the block's stable name
        bool damaged = false;
    };
    std::vector<BlockGap> load_gaps;
    // The names of the blocks in load_gaps (all, or only the missing or only the damaged ones), in file order.
    std::vector<std::string> gap_names() const;
    std::vector<std::string> gap_names(bool damaged) const;
    // The block is the site's own again (filled from the unit, or its defaults accepted).
    void close_gap(const ConfigBlock& block);

    SiteConfig() {
        // The network card's NTP settings always carry the system settings' time zone.
        network_card.follow_time_zone(&system_settings);
        set_defaults();
    }
    SiteConfig(const SiteConfig&) = delete;
    SiteConfig& operator=(const SiteConfig&) = delete;

    // True when read from a configuration file; false for a missing file (defaults) or a legacy file
    // (imported, still to be saved in the current format) or an unreadable one (defaults).
    bool load(const std::string& path);
    // Writes the whole configuration as a new file that replaces the old one only when complete.
    bool save(const std::string& path);
    // Hooks run just before a changed block is written back (the site list entry, the pages' pending edits).
    struct SaveChangedHooks {
        std::function<void()> before_main_info;
        std::function<void()> before_audio;
        std::function<void()> before_network_card;
    };
    // Writes back the blocks whose changed mark is set; the file is replaced only when complete.
    // Returns false when the file could not be updated (the marks then stay set).
    bool save_changed(const std::string& path, const SaveChangedHooks& hooks = {});
    void set_defaults();
    // Imports an older named-section configuration file; false when it is not importable.
    bool import_legacy(const std::string& path);
    // Reads every block from an open configuration file, each by its own load rule, with the steps a
    // whole-file load runs after them; notes in load_gaps the blocks that got their defaults.
    void load_blocks(ConfigFileHandle& h);
    // Every block's defaults, each noted as missing: the reading of a file that holds only the header.
    void load_header_only();

    // Every stored block, in the order a full file is written.
    std::vector<ConfigBlock*> blocks_in_file_order();
    std::vector<const ConfigBlock*> blocks_in_file_order() const;

    nlohmann::ordered_json to_json() const;

private:
    // Files below version 6.90 kept their devices in older tables, converted here.
    void import_older_device_tables(struct LegacyFileHandle& h, const std::vector<std::int32_t>& county_list,
                                    const std::array<std::uint16_t, 32>& user_list);
};

}  // namespace ondrel
