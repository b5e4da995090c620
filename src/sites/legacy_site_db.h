// The site database of the older management program ("KXsites.dat"): a header and 128-byte site
// records, one per unit, each unit's configuration in a file of its own ("KXsys[NNN].cfg").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/bytes.h"

namespace ondrel {

inline constexpr const char* kLegacySiteDbName = "KXsites.dat";

struct LegacySiteRecord {
    std::size_t index = 0;             // position in the database; 0 is the primary unit
    std::uint16_t site_number = 0;     // 1..255 (not used for the primary unit)
    std::uint16_t tcp_port = 0;
    std::uint32_t ip_address = 0;      // first octet in the low byte
    std::string telephone;
    std::string name;                  // as stored (not used for the primary unit)
};

struct LegacySiteDbLayout {
    static constexpr std::size_t kHeaderSize = 48;
    static constexpr std::size_t kRecordSize = 128;
    static constexpr std::size_t kMinimumSize = kHeaderSize + kRecordSize;
    static constexpr std::size_t kMaxRecords = 127;
    static constexpr std::size_t kBannerOffset = 0;       // text[34]
    static constexpr std::size_t kBannerCapacity = 34;
    static constexpr std::size_t kVersionOffset = 40;     // u16, 1..4
    // Within a record.
    static constexpr std::size_t kSiteNumber = 0;         // u16
    static constexpr std::size_t kTcpPort = 2;            // u16
    static constexpr std::size_t kIpAddress = 4;          // u32
    static constexpr std::size_t kTelephone = 72;         // text[23]
    static constexpr std::size_t kTelephoneCapacity = 23;
    static constexpr std::size_t kName = 96;              // text[31]
    static constexpr std::size_t kNameCapacity = 31;
};

inline constexpr const char* kLegacySiteDbBanners[] = {"Quorra SITE INFORMATION DATABASE",
                                                      "Salvect SITE INFORMATION DATABASE"};

// The records of a database image: the primary unit first, then the listed units up to the first record
// without a site number of 1..255 or without a name. nullopt when the image is not such a database
// (shorter than one record behind the header, another banner, a version other than 1..4).
std::optional<std::vector<LegacySiteRecord>> parse_legacy_site_db(ByteSpan image);
// The same for a file; nullopt also when it cannot be read.
std::optional<std::vector<LegacySiteRecord>> read_legacy_site_db(const std::string& path);

// The file name of a unit's configuration: "KXsys.cfg" for the primary unit, else "KXsys" + the site
// number in three digits + ".cfg".
std::string legacy_unit_file_name(const LegacySiteRecord& record);

// The site name a unit is imported under, before name clashes are settled: the default site's name for
// the primary unit; otherwise the stored name cleaned by the site-name rule, followed by the record's
// index in three digits when fewer than three characters remain.
std::string legacy_unit_site_name(const LegacySiteRecord& record);

// The name with "~" + index appended to settle a clash, shortened first where needed so the result
// still fits a site name (31 characters).
std::string site_name_with_clash_suffix(const std::string& name, std::size_t index);

}  // namespace ondrel
