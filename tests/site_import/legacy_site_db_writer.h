// Builds older site databases ("KXsites.dat") and the units' files beside them, byte by byte.
#pragma once

#include <QDir>
#include <memory>
#include <string>
#include <vector>

#include "config/site_config.h"
#include "support/file_bytes.h"

namespace ondrel::testing {

class LegacySiteDbWriter {
public:
    explicit LegacySiteDbWriter(std::uint16_t version = 2, const std::string& banner = "Quorra SITE INFORMATION DATABASE")
        : bytes_(48, 0) {
        put_text(bytes_, 0, 34, banner);
        put_le16(bytes_, 40, version);
    }
    LegacySiteDbWriter& unit(std::uint16_t site_number, const std::string& name, std::uint32_t ip = 0,
                             std::uint16_t port = 0, const std::string& telephone = {}) {
        Bytes r(128, 0);
        put_le16(r, 0, site_number);
        put_le16(r, 2, port);
        put_le32(r, 4, ip);
        put_text(r, 72, 23, telephone);
        put_text(r, 96, 31, name);
        bytes_.insert(bytes_.end(), r.begin(), r.end());
        return *this;
    }
    // The primary unit: its site number and name are not read.
    LegacySiteDbWriter& primary(std::uint32_t ip = 0, std::uint16_t port = 0, const std::string& telephone = {}) {
        return unit(0, "", ip, port, telephone);
    }
    // The older program always wrote one record block more than it read.
    Bytes bytes(bool with_spare_block = true) const {
        Bytes b = bytes_;
        if (with_spare_block) b.resize(b.size() + 128, 0);
        return b;
    }
    void write(const std::string& path, bool with_spare_block = true) const {
        write_bytes(path, bytes(with_spare_block));
    }

private:
    Bytes bytes_;
};

// A unit's file in the older named-section format, version 6.90.
inline void write_legacy_unit_file(const std::string& path) { LegacyFileWriter(6, 90).main_info().write(path); }

// A unit's file already in the current format, told apart by its station id.
inline void write_current_unit_file(const std::string& path, const std::string& station) {
    auto cfg = std::make_unique<SiteConfig>();
    cfg->system_settings.station_id = station;
    cfg->save(path);
}

}  // namespace ondrel::testing
