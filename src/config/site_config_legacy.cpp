#include "config/legacy_file.h"
#include "config/site_config.h"

namespace ondrel {

bool SiteConfig::import_legacy(const std::string& path) {
    LegacyFileHandle h;
    if (!open_legacy(path, h)) return false;
    Bytes main;
    if (!read_section("MAININFO", 269, main, h)) {
        close_legacy(h);
        return false;
    }
    std::int32_t version = static_cast<std::int32_t>(get_le16(main, 0)) * 65536 + get_le16(main, 2);
    if (version < 0x60000) {
        close_legacy(h);
        return false;
    }
    set_defaults();
    board_info.set_defaults();
    main_info.set_defaults();
    close_legacy(h);
    return true;
}

}  // namespace ondrel
