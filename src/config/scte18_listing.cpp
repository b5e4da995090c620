// The SCTE-18 block as JSON, for the command-line listing.
#include "config/scte18.h"

#include "config/scte18_internal.h"

namespace ondrel {

namespace {

// Concatenates two hex digits per byte with no separator, so two bytes give four characters.
std::string hex_bytes(ByteSpan b) {
    std::string s;
    for (std::uint8_t v : b) s += hex_text(v, 2);
    return s;
}

// Display names for the JSON kind field; kinds not listed give "unknown".
const char* descriptor_kind_name(std::uint16_t kind) {
    switch (kind) {
        case Scte18Descriptor::kCustom: return "custom";
        case Scte18Descriptor::kInBand: return "in_band";
        case Scte18Descriptor::kNds: return "nds";
        case Scte18Descriptor::kVecima: return "vecima";
        default: return "unknown";
    }
}

}  // namespace

// Lists only recipients that pass device_table::is_valid. Each keeps its slot position in "index",
// so skipped slots show as gaps. Exception and descriptor counts are capped at their array sizes.
// Each descriptor is shown as its kind name, length and hex payload.
nlohmann::ordered_json Scte18Block::to_json() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kMaxRecipients; ++i) {
        const Scte18Recipient& r = recipients[i];
        if (!device_table::is_valid(r)) continue;
        nlohmann::ordered_json exceptions = nlohmann::ordered_json::array();
        for (std::size_t k = 0; k < r.exception_count && k < r.exceptions.size(); ++k) {
            const Scte18Exception& e = r.exceptions[k];
            // Any exception kind other than kInBand is listed as out_of_band, with only its first
            // value as source_id.
            if (e.kind == Scte18Exception::kInBand)
                exceptions.push_back({{"kind", "in_band"}, {"major", e.a}, {"minor", e.b}});
            else
                exceptions.push_back({{"kind", "out_of_band"}, {"source_id", e.a}});
        }
        nlohmann::ordered_json descriptors = nlohmann::ordered_json::array();
        for (std::size_t k = 0; k < r.descriptor_count && k < r.descriptors.size(); ++k) {
            const Scte18Descriptor& d = r.descriptors[k];
            descriptors.push_back(
                {{"kind", descriptor_kind_name(d.kind())}, {"length", d.length()}, {"payload", hex_bytes(d.payload())}});
        }
        list.push_back({{"index", i},
                        {"ip_address", ip_to_text(r.ip)},
                        {"port", r.port},
                        {"name", r.name},
                        {"settings_group", r.settings_group},
                        {"flags", r.flags},
                        {"transport", r.transport},
                        {"pid", r.pid},
                        {"mtu", r.mtu},
                        {"repeat_rate", r.repeat_rate},
                        {"oob_details_source", r.oob_details_source},
                        {"details_major", r.details_major},
                        {"details_minor", r.details_minor},
                        {"oob_audio_source", r.oob_audio_source},
                        {"discontinuity", r.discontinuity},
                        {"send_twice", r.send_twice},
                        {"exclude_start_time", r.exclude_start_time},
                        {"exclude_crawl_text", r.exclude_crawl_text},
                        {"duration_from_audio", r.duration_from_audio},
                        {"startup_repeats", r.startup_repeats},
                        {"locations", counted_locations(r.locations)},
                        {"exceptions", std::move(exceptions)},
                        {"descriptors", std::move(descriptors)}});
    }
    // The count is listed as stored, not as the number of recipients that passed the validity
    // check.
    return {{"enabled", enabled}, {"count", count}, {"recipients", std::move(list)}};
}

}  // namespace ondrel
