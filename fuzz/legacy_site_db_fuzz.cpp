// Hostile older site databases ("KXsites.dat"): reading them must never crash, hang or read past the
// image, and every record read is a unit the upgrade could name.
#include <cstdint>
#include <cstdlib>

#include "sites/legacy_site_db.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = ondrel::parse_legacy_site_db(ondrel::ByteSpan(data, size));
    if (!records) return 0;
    if (records->empty() || records->size() > ondrel::LegacySiteDbLayout::kMaxRecords) std::abort();
    for (const auto& r : *records) {
        const std::string name = ondrel::legacy_unit_site_name(r);
        if (name.size() < 3 || name.size() > 31 || ondrel::legacy_unit_file_name(r).size() > 12) std::abort();
        if (ondrel::site_name_with_clash_suffix(name, r.index).size() > 31) std::abort();
    }
    return 0;
}
