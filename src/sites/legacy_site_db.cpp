#include "sites/legacy_site_db.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "config/file_io.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

using L = LegacySiteDbLayout;

bool banner_known(ByteSpan image) {
    const std::string banner = get_text(image, L::kBannerOffset, L::kBannerCapacity);
    // The length byte must match the banner exactly: a longer stored text is another banner.
    if (image[L::kBannerOffset] > L::kBannerCapacity) return false;
    return std::any_of(std::begin(kLegacySiteDbBanners), std::end(kLegacySiteDbBanners),
                       [&](std::string_view known) { return banner == known; });
}

LegacySiteRecord record_at(ByteSpan image, std::size_t index) {
    const ByteSpan r = image.subspan(L::kHeaderSize + index * L::kRecordSize, L::kRecordSize);
    LegacySiteRecord rec;
    rec.index = index;
    rec.site_number = get_le16(r, L::kSiteNumber);
    rec.tcp_port = get_le16(r, L::kTcpPort);
    rec.ip_address = get_le32(r, L::kIpAddress);
    rec.telephone = get_text(r, L::kTelephone, L::kTelephoneCapacity);
    rec.name = get_text(r, L::kName, L::kNameCapacity);
    return rec;
}

}  // namespace

std::optional<std::vector<LegacySiteRecord>> parse_legacy_site_db(ByteSpan image) {
    if (image.size() < L::kMinimumSize || !banner_known(image)) return std::nullopt;
    const std::uint16_t version = get_le16(image, L::kVersionOffset);
    if (version < 1 || version > 4) return std::nullopt;
    // The older program read one record block fewer than the file holds, yet always the primary unit.
    const std::size_t blocks = (image.size() - L::kHeaderSize) / L::kRecordSize;
    const std::size_t count = std::clamp<std::size_t>(blocks - 1, 1, L::kMaxRecords);
    std::vector<LegacySiteRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        LegacySiteRecord rec = record_at(image, i);
        if (i > 0 && (rec.site_number == 0 || rec.site_number > 255 || rec.name.empty())) break;
        records.push_back(std::move(rec));
    }
    return records;
}

std::optional<std::vector<LegacySiteRecord>> read_legacy_site_db(const std::string& path) {
    std::string content;
    // The reader never looks past its 127 records and the one block it leaves unread behind them.
    constexpr auto kLongestRead = static_cast<std::int64_t>(L::kHeaderSize + (L::kMaxRecords + 1) * L::kRecordSize);
    if (!read_file_head(path, content, kLongestRead)) return std::nullopt;
    return parse_legacy_site_db(ByteSpan(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

std::string legacy_unit_file_name(const LegacySiteRecord& record) {
    if (record.index == 0) return "KXsys.cfg";
    char number[8];
    std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(record.site_number));
    return std::string("KXsys") + number + ".cfg";
}

std::string legacy_unit_site_name(const LegacySiteRecord& record) {
    if (record.index == 0) return kDefaultSiteName;
    std::string name = clean_site_name(record.name);
    if (name.size() < 3) {
        char index[8];
        std::snprintf(index, sizeof index, "%03u", static_cast<unsigned>(record.index));
        name += index;
    }
    return name;
}

std::string site_name_with_clash_suffix(const std::string& name, std::size_t index) {
    const std::string suffix = "~" + std::to_string(index);
    const std::size_t room = kMaxSiteNameLength - suffix.size();
    return name.substr(0, std::min(name.size(), room)) + suffix;
}

}  // namespace ondrel
