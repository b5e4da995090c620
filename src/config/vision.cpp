/*
 * Converts the vision overlay block between its in-memory form and three byte forms: the
 * 13,832-byte little-endian config file, the big-endian 864-byte records exchanged with the unit
 * in ranged pieces, and the two legacy tables. Field offsets are laid out once, and read_numbers
 * and write_numbers walk them with a caller-supplied accessor, so each form picks its own byte
 * order. Loading paths end in validate, which clamps each entry and recounts entries 0..7. The
 * device table helpers look up, insert, delete and compact within those first eight. Outgoing unit
 * records merge each device with the shared display entry and convert colours and crawl speed to
 * the unit's encoding.
 */
#include "config/vision.h"

#include "config/unit_text.h"

namespace ondrel {
namespace {

// File layout: a 4-byte enabled word, a 4-byte count, 15 device entries from offset 8, then the
// display entry at 8 + 15 * 864 = 12,968. That entry ends at 12,968 + 864 = 13,832, the block
// length in kSpec.
constexpr std::size_t kEnabledAt = 0, kCountAt = 4, kEntriesAt = 8, kDisplayAt = 8 + 15 * 864;

// Entry (864 bytes); the unit record uses the same offsets.
constexpr std::size_t kFlagsAt = 0, kIpAt = 4, kPortAt = 8, kNameAt = 12, kUdpPortAt = 44, kIpCopyAt = 48,
                      kFixed52At = 52, kLocationCountAt = 56, kLocationsAt = 60, kText1At = 188, kText2At = 316,
                      kText3At = 444, kFixed572At = 572, kGpi2At = 576, kGpi4At = 580, kFullScreenAt = 584,
                      kBackgroundAt = 588, kResolutionAt = 592, kFixed596At = 596, kFixed600At = 600,
                      kShowStaticAt = 604, kText608At = 608, kFixed736At = 736, kFixed740At = 740,
                      kStaticPositionAt = 744, kCrawlPositionAt = 748, kCrawlSpeedAt = 752, kFixed756At = 756,
                      kCrawlRepeatsAt = 760, kStaticFontAt = 764, kStaticSizeAt = 768, kStaticColoursAt = 772,
                      kCrawlFontAt = 784, kCrawlSizeAt = 788, kCrawlColoursAt = 792, kShowImageAt = 840,
                      kImageXAt = 844, kImageYAt = 848, kShowLogoAt = 852, kLogoXAt = 856, kLogoYAt = 860;
// Width of each text slot in a unit record except the name, which is written at 32 bytes.
constexpr std::size_t kUnitTextWidth = 128;

// Inclusive at both ends: in_range(479, 1, 479) is true, in_range(0, 1, 479) is false.
bool in_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }
// Collapses any nonzero switch value to 1, so a stored 5 becomes 1 and 0 stays 0.
std::uint32_t flag01(std::uint32_t v) { return v != 0 ? 1 : 0; }

// The fields every form shares, through an accessor pair so the file (little-endian) and the unit
// record (big-endian) are laid out once.
template <class Get32>
void read_numbers(VisionEntry& e, Get32 get) {
    // Covers only plain 32-bit numbers. The addresses, texts, background and colour arrays differ
    // between file and unit record, so each caller handles them itself.
    e.flags = get(kFlagsAt);
    e.port = get(kPortAt);
    e.udp_port = get(kUdpPortAt);
    e.fixed52 = get(kFixed52At);
    e.location_count = get(kLocationCountAt);
    // Each location is one 32-bit word at 60 + 4 * i; the loop bound is the LocationList size, not
    // location_count.
    for (std::size_t i = 0; i < e.locations.size(); ++i) e.locations[i] = get(kLocationsAt + 4 * i);
    e.fixed572 = get(kFixed572At);
    e.use_gpi2 = get(kGpi2At);
    e.use_gpi4 = get(kGpi4At);
    e.full_screen = get(kFullScreenAt);
    e.resolution = get(kResolutionAt);
    e.fixed596 = get(kFixed596At);
    e.fixed600 = get(kFixed600At);
    e.show_static_text = get(kShowStaticAt);
    e.fixed736 = get(kFixed736At);
    e.fixed740 = get(kFixed740At);
    e.static_text_position = get(kStaticPositionAt);
    e.crawl_position = get(kCrawlPositionAt);
    e.crawl_speed = get(kCrawlSpeedAt);
    e.fixed756 = get(kFixed756At);
    e.crawl_repeats = get(kCrawlRepeatsAt);
    e.static_font = get(kStaticFontAt);
    e.static_font_size = get(kStaticSizeAt);
    e.crawl_font = get(kCrawlFontAt);
    e.crawl_font_size = get(kCrawlSizeAt);
    e.show_alert_image = get(kShowImageAt);
    e.alert_image_x = get(kImageXAt);
    e.alert_image_y = get(kImageYAt);
    e.show_logo = get(kShowLogoAt);
    e.logo_x = get(kLogoXAt);
    e.logo_y = get(kLogoYAt);
}

// Mirror of read_numbers with the same offsets, so a field added to one must be added to the other
// to survive a round trip.
template <class Put32>
void write_numbers(const VisionEntry& e, Put32 put) {
    put(kFlagsAt, e.flags);
    put(kPortAt, e.port);
    put(kUdpPortAt, e.udp_port);
    put(kFixed52At, e.fixed52);
    put(kLocationCountAt, e.location_count);
    for (std::size_t i = 0; i < e.locations.size(); ++i) put(kLocationsAt + 4 * i, e.locations[i]);
    put(kFixed572At, e.fixed572);
    put(kGpi2At, e.use_gpi2);
    put(kGpi4At, e.use_gpi4);
    put(kFullScreenAt, e.full_screen);
    put(kResolutionAt, e.resolution);
    put(kFixed596At, e.fixed596);
    put(kFixed600At, e.fixed600);
    put(kShowStaticAt, e.show_static_text);
    put(kFixed736At, e.fixed736);
    put(kFixed740At, e.fixed740);
    put(kStaticPositionAt, e.static_text_position);
    put(kCrawlPositionAt, e.crawl_position);
    put(kCrawlSpeedAt, e.crawl_speed);
    put(kFixed756At, e.fixed756);
    put(kCrawlRepeatsAt, e.crawl_repeats);
    put(kStaticFontAt, e.static_font);
    put(kStaticSizeAt, e.static_font_size);
    put(kCrawlFontAt, e.crawl_font);
    put(kCrawlSizeAt, e.crawl_font_size);
    put(kShowImageAt, e.show_alert_image);
    put(kImageXAt, e.alert_image_x);
    put(kImageYAt, e.alert_image_y);
    put(kShowLogoAt, e.show_logo);
    put(kLogoXAt, e.logo_x);
    put(kLogoYAt, e.logo_y);
}

// Reads one file entry with every number little-endian; the highest offset read is 860, so b needs
// all 864 bytes.
VisionEntry decode_entry(ByteSpan b) {
    VisionEntry e;
    read_numbers(e, [b](std::size_t at) { return get_le32(b, at); });
    e.ip = get_le32(b, kIpAt);
    e.ip_copy = get_le32(b, kIpCopyAt);
    // Texts allow 31 or 127 characters within their 32- or 128-byte slots.
    e.name = get_text(b, kNameAt, 31);
    e.log_on_text1 = get_text(b, kText1At, 127);
    e.log_on_text2 = get_text(b, kText2At, 127);
    e.text444 = get_text(b, kText3At, 127);
    e.text608 = get_text(b, kText608At, 127);
    e.background = get_le32(b, kBackgroundAt);
    // The file keeps colours in the in-memory word form; only the unit record reorders them
    // through colour_to_unit.
    for (std::size_t i = 0; i < e.static_colours.size(); ++i) e.static_colours[i] = get_le32(b, kStaticColoursAt + 4 * i);
    for (std::size_t i = 0; i < e.crawl_colours.size(); ++i) e.crawl_colours[i] = get_le32(b, kCrawlColoursAt + 4 * i);
    return e;
}

// Writes into a caller-provided span, so encode_file can fill each entry in place within the whole
// block buffer.
void encode_entry(MutableByteSpan b, const VisionEntry& e) {
    write_numbers(e, [b](std::size_t at, std::uint32_t v) { put_le32(b, at, v); });
    put_le32(b, kIpAt, e.ip);
    put_le32(b, kIpCopyAt, e.ip_copy);
    put_text(b, kNameAt, 31, e.name);
    put_text(b, kText1At, 127, e.log_on_text1);
    put_text(b, kText2At, 127, e.log_on_text2);
    put_text(b, kText3At, 127, e.text444);
    put_text(b, kText608At, 127, e.text608);
    put_le32(b, kBackgroundAt, e.background);
    for (std::size_t i = 0; i < e.static_colours.size(); ++i) put_le32(b, kStaticColoursAt + 4 * i, e.static_colours[i]);
    for (std::size_t i = 0; i < e.crawl_colours.size(); ++i) put_le32(b, kCrawlColoursAt + 4 * i, e.crawl_colours[i]);
}

// A cleared entry: every field zero.
VisionEntry zero_entry() { return decode_entry(Bytes(VisionBlock::kEntrySize, 0)); }

// Used by load_legacy: a zero-filled 864-byte buffer with e written over it, whose tail can then
// be patched with raw bytes before decoding.
Bytes encode_entry(const VisionEntry& e) {
    Bytes b(VisionBlock::kEntrySize, 0);
    encode_entry(b, e);
    return b;
}

}  // namespace

// Example: word 0x112233FF has colour 0x112233. Its three bytes are reversed into the top of the
// result and the low byte is kept, giving 0x332211FF, which put_be32 sends as 33 22 11 FF.
std::uint32_t VisionBlock::colour_to_unit(std::uint32_t word) {
    const std::uint32_t rgb = word >> 8;
    return ((rgb & 0xFFu) << 24) | (((rgb >> 8) & 0xFFu) << 16) | (((rgb >> 16) & 0xFFu) << 8) | (word & 0xFFu);
}

// Inverse of colour_to_unit: 0x332211FF gives colour 0x112233 and word 0x112233FF, so a round trip
// returns the original word.
std::uint32_t VisionBlock::colour_from_unit(std::uint32_t unit) {
    const std::uint32_t rgb = (unit >> 24) | (((unit >> 16) & 0xFFu) << 8) | (((unit >> 8) & 0xFFu) << 16);
    return (rgb << 8) | (unit & 0xFFu);
}

namespace {
// Any resolution other than 2 or 3, including out-of-range values read from a unit record, uses
// the factor 30.
std::uint32_t crawl_factor(std::uint32_t resolution) {
    return resolution == 2 ? 60 : resolution == 3 ? 90 : 30;
}
}  // namespace

// Example: speed 3 at resolution 2 gives 3 * 60 = 180.
std::uint32_t VisionBlock::crawl_speed_to_unit(std::uint32_t speed, std::uint32_t resolution) {
    return speed * crawl_factor(resolution);
}

// Division truncates: at resolution 2, 180 gives 3 and 179 gives 2. Anything below the factor,
// including 0, gives 2 rather than 0.
std::uint32_t VisionBlock::crawl_speed_from_unit(std::uint32_t value, std::uint32_t resolution) {
    const std::uint32_t f = crawl_factor(resolution);
    return value < f ? 2 : value / f;
}

// Entries get VisionEntry defaults rather than zeroes, so a reset slot carries the default ports
// and texts.
void VisionBlock::set_defaults() {
    enabled = 0;
    count = 0;
    devices.fill(VisionEntry{});
    display = VisionEntry{};
}

void VisionBlock::validate_device(VisionEntry& d) {
    // A device the shared device table rejects is replaced wholesale by the default entry, and
    // none of the clamping below applies to it.
    if (!device_table::is_valid(d)) {
        d = VisionEntry{};
        return;
    }
    // Keeps only the low four flag bits.
    d.flags &= 0x0Fu;
    if (d.name.size() > 31) d.name.resize(31);
    if (d.udp_port == 0 || d.udp_port > 65535) d.udp_port = VisionEntry::kDefaultUdpPort;
    // After validation the address copy always mirrors the address, whatever the file or unit
    // held.
    d.ip_copy = d.ip;
    d.fixed52 = VisionEntry::kFixedValue;
    // location_count is derived from the location list, never taken as stored.
    d.location_count = recount_locations(d.locations, true);
    d.log_on_text1 = VisionEntry::kLogOnText;
    d.log_on_text2 = VisionEntry::kLogOnText;
    d.text444.clear();
    d.fixed572 = 1;
    d.use_gpi2 = flag01(d.use_gpi2);
    d.use_gpi4 = flag01(d.use_gpi4);
    d.full_screen = flag01(d.full_screen);
    // The background keeps its colour bits 8..31. Its low byte becomes 0xFF with full screen on
    // and 0 otherwise, so 0x10101000 with full screen gives 0x101010FF.
    d.background = (d.background & ~0xFFu) | (d.full_screen ? 0xFFu : 0u);
    // Out-of-range values fall back to a default rather than to the nearest bound: 0 and 4 both
    // become 1.
    if (!in_range(d.resolution, 1, 3)) d.resolution = 1;
    d.fixed596 = 0;
    d.text608.clear();
    d.fixed736 = 1;
    d.show_alert_image = flag01(d.show_alert_image);
    // Image positions allow x in 1..850 and y in 1..479; the logo's y falls back to 400, the
    // others to 10.
    if (!in_range(d.alert_image_x, 1, 850)) d.alert_image_x = 10;
    if (!in_range(d.alert_image_y, 1, 479)) d.alert_image_y = 10;
    d.show_logo = flag01(d.show_logo);
    if (!in_range(d.logo_x, 1, 850)) d.logo_x = 10;
    if (!in_range(d.logo_y, 1, 479)) d.logo_y = 400;
}

void VisionBlock::validate_display(VisionEntry& d) {
    // Only display-level bits survive. Bit 0x01, the device streaming-audio flag, is cleared, so
    // in to_unit_image that bit comes from the device alone.
    d.flags &= 0x0Eu;
    d.fixed600 = 0;
    d.show_static_text = flag01(d.show_static_text);
    d.fixed740 = 1;
    // Each display field outside its range takes the VisionEntry default; for example, a crawl
    // speed of 0 or 11 becomes 2.
    if (!in_range(d.static_text_position, 1, 479)) d.static_text_position = 400;
    if (!in_range(d.crawl_position, 1, 478)) d.crawl_position = 440;
    if (!in_range(d.crawl_speed, 1, 10)) d.crawl_speed = 2;
    d.fixed756 = 0;
    if (!in_range(d.crawl_repeats, 1, 99)) d.crawl_repeats = 1;
    if (!in_range(d.static_font, 1, 3)) d.static_font = 2;
    if (!in_range(d.static_font_size, 8, 40)) d.static_font_size = 30;
    if (!in_range(d.crawl_font, 1, 3)) d.crawl_font = 2;
    if (!in_range(d.crawl_font_size, 8, 80)) d.crawl_font_size = 30;
}

void VisionBlock::recount() {
    // Only entries 0..7 are counted; entries 8..14 never affect count or enabled.
    count = device_table::count_valid(std::span<const VisionEntry>(devices).first(kMaxDevices));
    enabled = count > 0 ? 1 : 0;
}

// The order is display, then all 15 entries, then the count, so count reflects the devices after
// invalid ones were reset.
void VisionBlock::validate() {
    validate_display(display);
    for (VisionEntry& d : devices) validate_device(d);
    recount();
}

// validate runs before compact so that entries reset as invalid become empty slots compact can
// close up. The count is taken again after the move.
void VisionBlock::normalise() {
    validate();
    device_table::compact(std::span<VisionEntry>(devices).first(kMaxDevices), VisionEntry{});
    recount();
}

// Rejects a wrong version or short data without touching the block. The enabled and count words
// read below are replaced by validate's recount.
bool VisionBlock::decode_file(ByteSpan data, std::int32_t version) {
    if (version != kSpec.version || data.size() < static_cast<std::size_t>(kSpec.length)) return false;
    enabled = get_le32(data, kEnabledAt);
    count = get_le32(data, kCountAt);
    // Entry i starts at 8 + 864 * i, so entry 14 starts at 12,104.
    for (std::size_t i = 0; i < kEntries; ++i) devices[i] = decode_entry(data.subspan(kEntriesAt + i * kEntrySize, kEntrySize));
    display = decode_entry(data.subspan(kDisplayAt, kEntrySize));
    validate();
    return true;
}

Bytes VisionBlock::encode_file() const {
    // The buffer starts zero-filled at the full block length, so bytes the entries do not write
    // stay 0.
    Bytes b(static_cast<std::size_t>(kSpec.length), 0);
    put_le32(b, kEnabledAt, enabled);
    put_le32(b, kCountAt, count);
    for (std::size_t i = 0; i < kEntries; ++i)
        encode_entry(MutableByteSpan(b).subspan(kEntriesAt + i * kEntrySize, kEntrySize), devices[i]);
    encode_entry(MutableByteSpan(b).subspan(kDisplayAt, kEntrySize), display);
    return b;
}

// Searches entries 0..7 by address only; excluding is passed to device_table::find as an index to
// leave out.
int VisionBlock::find_device(std::uint32_t ip, int excluding) const {
    return device_table::find(std::span<const VisionEntry>(devices).first(kMaxDevices), ip, 0,
                              device_table::Match::address, excluding);
}

// device_table::put applies validate_device to the entry it stores; recount then brings enabled
// and count in line with the table.
int VisionBlock::put_device(const VisionEntry& d, int index) {
    int slot = device_table::put(std::span<VisionEntry>(devices).first(kMaxDevices), d, index,
                                 device_table::Match::address, validate_device);
    recount();
    return slot;
}

// Clears the slot to defaults through device_table::erase, then recounts; the result is erase's.
bool VisionBlock::delete_device(int index) {
    bool ok = device_table::erase(std::span<VisionEntry>(devices).first(kMaxDevices), index, VisionEntry{});
    recount();
    return ok;
}

// The display entry and each device are validated on copies, so the block itself is not changed.
// The range is clamped to entries 0..7 first, and the piece header receives enabled and count.
Bytes VisionBlock::to_unit_image(std::size_t first, std::size_t n) const {
    n = clamp_range(first, n, kMaxDevices);
    RangedPiece p = begin_ranged_piece(first, n, kUnitRecordSize, enabled, count);
    VisionEntry settings = display;
    validate_display(settings);
    for (std::size_t i = 0; i < n; ++i) {
        VisionEntry d = devices[first + i];
        validate_device(d);
        // The display fields go out from the shared settings; the crawl speed in the device's scale.
        VisionEntry rec = settings;
        // Merges device bits 0x0F with display bits 0x0E, so bit 0x01 can only come from the
        // device.
        rec.flags = d.flags | settings.flags;
        rec.ip = d.ip;
        rec.port = d.port;
        rec.name = d.name;
        rec.udp_port = d.udp_port;
        rec.ip_copy = d.ip_copy;
        rec.fixed52 = d.fixed52;
        rec.location_count = d.location_count;
        rec.locations = d.locations;
        rec.log_on_text1 = d.log_on_text1;
        rec.log_on_text2 = d.log_on_text2;
        rec.text444 = d.text444;
        rec.fixed572 = d.fixed572;
        rec.use_gpi2 = d.use_gpi2;
        rec.use_gpi4 = d.use_gpi4;
        rec.full_screen = d.full_screen;
        rec.background = d.background;
        rec.resolution = d.resolution;
        rec.fixed596 = d.fixed596;
        rec.text608 = d.text608;
        rec.fixed736 = d.fixed736;
        // Display speed 2 becomes 60 for a resolution 1 device and 180 for a resolution 3 device.
        rec.crawl_speed = crawl_speed_to_unit(settings.crawl_speed, d.resolution);
        rec.show_alert_image = d.show_alert_image;
        rec.alert_image_x = d.alert_image_x;
        rec.alert_image_y = d.alert_image_y;
        rec.show_logo = d.show_logo;
        rec.logo_x = d.logo_x;
        rec.logo_y = d.logo_y;

        // Record i of the piece sits at records_at + 864 * i within the piece buffer.
        MutableByteSpan b = MutableByteSpan(p.bytes).subspan(p.records_at + i * kUnitRecordSize, kUnitRecordSize);
        // Numbers go out big-endian here, unlike in the file.
        write_numbers(rec, [b](std::size_t at, std::uint32_t v) { put_be32(b, at, v); });
        put_le32(b, kIpAt, rec.ip);  // addresses as stored
        put_le32(b, kIpCopyAt, rec.ip_copy);
        // Text slots are written at full width: 32 bytes for the name and 128 for the others.
        put_chars(b, kNameAt, 32, rec.name);
        put_chars(b, kText1At, kUnitTextWidth, rec.log_on_text1);
        put_chars(b, kText2At, kUnitTextWidth, rec.log_on_text2);
        put_chars(b, kText3At, kUnitTextWidth, rec.text444);
        put_chars(b, kText608At, kUnitTextWidth, rec.text608);
        // Colour words are byte-reordered before the big-endian write.
        put_be32(b, kBackgroundAt, colour_to_unit(rec.background));
        for (std::size_t k = 0; k < rec.static_colours.size(); ++k)
            put_be32(b, kStaticColoursAt + 4 * k, colour_to_unit(rec.static_colours[k]));
        for (std::size_t k = 0; k < rec.crawl_colours.size(); ++k)
            put_be32(b, kCrawlColoursAt + 4 * k, colour_to_unit(rec.crawl_colours[k]));
    }
    return p.bytes;
}

// Values are stored as the unit sent them, apart from the colour and crawl-speed conversions;
// validate is not called here.
bool VisionBlock::from_unit_image(ByteSpan data, std::size_t first, std::size_t n) {
    n = clamp_range(first, n, kMaxDevices);
    // Returns before any field changes when open_ranged_reply rejects the data.
    auto reply = open_ranged_reply(data, first, n, kUnitRecordSize);
    if (!reply) return false;
    // Only the first piece sets enabled and count; later pieces of the same table leave them
    // alone.
    if (first == 0) {
        enabled = reply->header_value;
        count = reply->record_count;
    }
    for (std::size_t i = 0; i < n; ++i) {
        ByteSpan b = data.subspan(reply->records_at + i * kUnitRecordSize, kUnitRecordSize);
        // Starts from an all-zero entry rather than VisionEntry defaults, so a slot without a
        // valid endpoint is stored zeroed.
        VisionEntry e = zero_entry();
        // The address is little-endian in the record while the port is big-endian, matching
        // to_unit_image.
        const std::uint32_t ip = get_le32(b, kIpAt), port = get_be32(b, kPortAt);
        if (device_table::valid_endpoint(ip, port)) {
            read_numbers(e, [b](std::size_t at) { return get_be32(b, at); });
            e.ip = ip;
            e.ip_copy = get_le32(b, kIpCopyAt);
            e.name = get_unit_text(b, kNameAt, 31);
            e.log_on_text1 = get_unit_text(b, kText1At, 127);
            e.log_on_text2 = get_unit_text(b, kText2At, 127);
            e.text444 = get_unit_text(b, kText3At, 127);
            e.text608 = get_unit_text(b, kText608At, 127);
            e.background = colour_from_unit(get_be32(b, kBackgroundAt));
            for (std::size_t k = 0; k < e.static_colours.size(); ++k)
                e.static_colours[k] = colour_from_unit(get_be32(b, kStaticColoursAt + 4 * k));
            for (std::size_t k = 0; k < e.crawl_colours.size(); ++k)
                e.crawl_colours[k] = colour_from_unit(get_be32(b, kCrawlColoursAt + 4 * k));
            // Converts back with the record's own resolution, before any range check on it.
            e.crawl_speed = crawl_speed_from_unit(e.crawl_speed, e.resolution);
            // Device 0 also carries the shared display settings. Without a device 0 the unit holds
            // none, and the settings already held are kept.
            if (first + i == 0) {
                display = e;
                // Only the address and port are cleared; the display keeps record 0's other device
                // fields.
                display.ip = 0;
                display.port = 0;
            }
        }
        // Every slot in the range is overwritten, whether the endpoint was valid or not.
        devices[first + i] = e;
    }
    return true;
}

bool VisionBlock::load_legacy(ByteSpan dsp, ByteSpan devs) {
    // Both sizes are checked before set_defaults, so a short input leaves the block unchanged.
    if (dsp.size() < kLegacyDisplaySize || devs.size() < kLegacyDevicesSize) return false;
    set_defaults();
    // The display flags at "VISN DSP" offset 136 go into every device's flags, not into the copy.
    const std::uint32_t display_flags = get_le32(dsp, 136);
    // The settings copy holds exactly the 268 legacy display bytes.
    Bytes settings(dsp.begin(), dsp.begin() + kLegacyDisplaySize);
    put_le32(settings, 136, 0);
    auto copy = [](ByteSpan from, std::size_t from_at, std::size_t n, Bytes& to, std::size_t to_at) {
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(from_at), n, to.begin() + static_cast<std::ptrdiff_t>(to_at));
    };
    // There are only eight legacy records, so entries 8..14 keep the defaults set above.
    for (std::size_t i = 0; i < 8; ++i) {
        ByteSpan rec = devs.subspan(i * kLegacyRecordSize, kLegacyRecordSize);
        Bytes e(kEntrySize, 0);
        put_le32(e, kFlagsAt, get_le32(rec, 0) | display_flags);
        copy(rec, 4, 8, e, kIpAt);          // address and port
        copy(rec, 380, 32, e, kNameAt);     // name, text[31]
        copy(rec, 12, 16, e, kUdpPortAt);   // UDP port, address copy, fixed value, location count
        copy(rec, 28, 128, e, kLocationsAt);
        copy(rec, 156, 128, e, kText1At);
        copy(rec, 284, 128, e, kText2At);
        copy(rec, 412, 128, e, kText3At);
        // Record bytes 540..563 close the 564-byte record and fill entry bytes 572..595,
        // resolution included.
        copy(rec, 540, 24, e, kFixed572At);
        // The 268 settings bytes fill entry bytes 596..863, so each device also takes its image
        // and logo fields from the legacy display table.
        copy(settings, 0, kLegacyDisplaySize, e, kFixed596At);
        devices[i] = decode_entry(e);
    }
    // The display entry keeps default values in bytes 0..595 and takes the same 268-byte tail as
    // the devices.
    Bytes d = encode_entry(VisionEntry{});
    copy(settings, 0, kLegacyDisplaySize, d, kFixed596At);
    display = decode_entry(d);
    // Clamps whatever the legacy bytes held, then recounts.
    validate();
    return true;
}

bool VisionBlock::build_from_older_tables(ByteSpan) {
    set_defaults();
    return false;
}

// All 15 entries are scanned, so valid devices in entries 8..14 are listed too, each with its
// index; invalid entries are left out.
nlohmann::ordered_json VisionBlock::to_json() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kEntries; ++i) {
        const VisionEntry& d = devices[i];
        if (!device_table::is_valid(d)) continue;
        list.push_back({{"index", i},
                        {"flags", d.flags},
                        {"ip_address", ip_to_text(d.ip)},
                        {"port", d.port},
                        {"name", d.name},
                        {"udp_port", d.udp_port},
                        {"locations", counted_locations(d.locations)},
                        {"use_gpi2", d.use_gpi2},
                        {"use_gpi4", d.use_gpi4},
                        {"full_screen", d.full_screen},
                        {"background", hex_text(d.background, 8)},
                        {"resolution", d.resolution},
                        {"show_alert_image", d.show_alert_image},
                        {"alert_image_x", d.alert_image_x},
                        {"alert_image_y", d.alert_image_y},
                        {"show_logo", d.show_logo},
                        {"logo_x", d.logo_x},
                        {"logo_y", d.logo_y}});
    }
    // Colour words become 8-digit hex strings, in array order.
    auto colours = [](auto const& words) {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (std::uint32_t w : words) a.push_back(hex_text(w, 8));
        return a;
    };
    // Only the display fields of the display entry are exported, not its device fields.
    nlohmann::ordered_json settings = {{"flags", display.flags},
                                       {"show_static_text", display.show_static_text},
                                       {"static_text_position", display.static_text_position},
                                       {"crawl_position", display.crawl_position},
                                       {"crawl_speed", display.crawl_speed},
                                       {"crawl_repeats", display.crawl_repeats},
                                       {"static_font", display.static_font},
                                       {"static_font_size", display.static_font_size},
                                       {"static_colours", colours(display.static_colours)},
                                       {"crawl_font", display.crawl_font},
                                       {"crawl_font_size", display.crawl_font_size},
                                       {"crawl_colours", colours(display.crawl_colours)}};
    // enabled and count are written as held, not recomputed.
    return {{"enabled", enabled}, {"count", count}, {"devices", std::move(list)}, {"display", std::move(settings)}};
}

}  // namespace ondrel
