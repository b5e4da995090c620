/*
 * Converts the IP switch block between its stored file form, the unit's record form and JSON, and
 * keeps its device table consistent. File entries are little-endian throughout. Unit records are
 * big-endian except the address, which keeps its stored byte order. Table edits, counting and
 * normalising go through a DeviceTable view over enabled, count and devices, so those three
 * members always change together. Devices are validated before they go to the unit, and slots that
 * fail device_table::is_valid are left out of the JSON.
 */
#include "config/ip_switch.h"

#include "config/unit_text.h"

namespace ondrel {
namespace {

// Device entry (file and unit record share the offsets).
constexpr std::size_t kReservedAt = 0, kIpAt = 4, kPortAt = 8, kNameAt = 12, kLocationCountAt = 44,
                      kLocationsAt = 48;
// Names are read and kept at up to 31 characters of the 32-byte field.
constexpr std::size_t kNameChars = 31;

}  // namespace

// Reads each field as it stands, with no checking; validate is a separate step.
IpSwitchDevice DeviceEntryForm<IpSwitchDevice>::decode(ByteSpan b) {
    IpSwitchDevice d;
    d.reserved = get_le32(b, kReservedAt);
    d.ip = get_le32(b, kIpAt);
    d.port = get_le32(b, kPortAt);
    d.name = get_text(b, kNameAt, kNameChars);
    d.location_count = get_le32(b, kLocationCountAt);
    for (std::size_t i = 0; i < d.locations.size(); ++i) d.locations[i] = get_le32(b, kLocationsAt + 4 * i);
    return d;
}

void DeviceEntryForm<IpSwitchDevice>::encode(MutableByteSpan b, const IpSwitchDevice& d) {
    put_le32(b, kReservedAt, d.reserved);
    put_le32(b, kIpAt, d.ip);
    put_le32(b, kPortAt, d.port);
    put_text(b, kNameAt, kNameChars, d.name);
    put_le32(b, kLocationCountAt, d.location_count);
    for (std::size_t i = 0; i < d.locations.size(); ++i) put_le32(b, kLocationsAt + 4 * i, d.locations[i]);
}

// File entries are checked by the same rule that validate_device applies to edits.
void DeviceEntryForm<IpSwitchDevice>::validate(IpSwitchDevice& d) { IpSwitchBlock::validate_device(d); }

namespace {

// Port, count and locations are written big-endian for the unit, while the address keeps the
// file's little-endian order. put_chars gives the name the whole 32 bytes.
void encode_unit_record(MutableByteSpan b, const IpSwitchDevice& d) {
    put_be32(b, kReservedAt, d.reserved);
    put_le32(b, kIpAt, d.ip);  // as stored
    put_be32(b, kPortAt, d.port);
    put_chars(b, kNameAt, 32, d.name);
    put_be32(b, kLocationCountAt, d.location_count);
    for (std::size_t i = 0; i < d.locations.size(); ++i) put_be32(b, kLocationsAt + 4 * i, d.locations[i]);
}

// A record whose address or port fails valid_endpoint decodes as an empty default device, so a
// blank unit slot becomes a free slot.
IpSwitchDevice decode_unit_record(ByteSpan b) {
    IpSwitchDevice d;
    std::uint32_t ip = get_le32(b, kIpAt), port = get_be32(b, kPortAt);
    if (!device_table::valid_endpoint(ip, port)) return d;
    d.ip = ip;
    d.port = port;
    d.name = get_unit_text(b, kNameAt, kNameChars);
    // Only the low byte of the count is kept: 0x00000105 gives 5.
    d.location_count = get_be32(b, kLocationCountAt) & 0xFFu;
    for (std::size_t i = 0; i < d.locations.size(); ++i) d.locations[i] = get_be32(b, kLocationsAt + 4 * i);
    return d;
}

}  // namespace

void IpSwitchBlock::set_defaults() {
    enabled = 0;
    count = 0;
    devices.fill(IpSwitchDevice{});
}

// A bad device is reset as a whole, so a slot is either fully empty or fully usable. A kept
// device's location count is recomputed from its list and not taken on trust.
void IpSwitchBlock::validate_device(IpSwitchDevice& d) {
    if (!device_table::is_valid(d)) {
        d = IpSwitchDevice{};
        return;
    }
    d.reserved = 0;
    if (d.name.size() > kNameChars) d.name.resize(kNameChars);
    d.location_count = recount_locations(d.locations, true);
}

void IpSwitchBlock::recount() { table().recount(); }
void IpSwitchBlock::validate() { table().validate(); }
void IpSwitchBlock::normalise() { table().normalise(); }

bool IpSwitchBlock::decode_file(ByteSpan data, std::int32_t version) {
    // The version must be exactly 1 and at least 8808 bytes must be present; otherwise the block
    // is left as it was.
    if (version != kSpec.version || data.size() < static_cast<std::size_t>(kSpec.length)) return false;
    table().decode_file(data);
    return true;
}

Bytes IpSwitchBlock::encode_file() const {
    return Table::encode_file(enabled, count, devices, static_cast<std::size_t>(kSpec.length));
}

int IpSwitchBlock::find_device(std::uint32_t ip, int excluding) const { return Table::find(devices, ip, 0, excluding); }
int IpSwitchBlock::put_device(const IpSwitchDevice& d, int index) { return table().put(d, index); }
bool IpSwitchBlock::delete_device(int index) { return table().erase(index); }

Bytes IpSwitchBlock::to_unit_image(std::size_t first, std::size_t n) const {
    // Clamps n so that first + n stays within the 50 slots before any record is written.
    n = clamp_range(first, n, kMaxDevices);
    RangedPiece p = begin_ranged_piece(first, n, kUnitRecordSize, enabled, count);
    for (std::size_t i = 0; i < n; ++i) {
        // Each device is validated on a copy, so this const method sends checked records without
        // changing the stored table. An invalid device goes out as an all-zero record.
        IpSwitchDevice d = devices[first + i];
        validate_device(d);
        encode_unit_record(MutableByteSpan(p.bytes).subspan(p.records_at + i * kUnitRecordSize, kUnitRecordSize),
                           d);
    }
    return p.bytes;
}

bool IpSwitchBlock::from_unit_image(ByteSpan data, std::size_t first, std::size_t n) {
    return table().read_unit_piece(data, first, n, kUnitRecordSize, decode_unit_record);
}

int IpSwitchBlock::build_from_older_tables(ByteSpan trvlmain, const OlderServerList& servers) {
    // The switch record spans 32 bytes from offset 128, hence the 160-byte minimum.
    constexpr std::size_t kAt = 128;
    if (trvlmain.size() < kAt + 32) return 0;
    const std::uint32_t enable = get_le32(trvlmain, kAt);
    const std::uint32_t legacy_port = get_le32(trvlmain, kAt + 4);
    // The sum is taken in 64 bits so it cannot wrap: 0xFFFFFFFF + 1 stays 0x100000000 and does not
    // become 0, which would read as no selection.
    const std::uint64_t mask =
        static_cast<std::uint64_t>(get_le32(trvlmain, kAt + 16)) + get_le32(trvlmain, kAt + 20);
    if (enable == 0 || mask == 0) return 0;
    const std::uint32_t before = count;
    for (std::size_t n : servers.selected(mask)) {
        if (count >= kMaxDevices) break;
        IpSwitchDevice d;
        d.ip = servers.address(n);
        // A legacy port of 0 or 70000 falls back to 9100.
        d.port = legacy_port >= 1 && legacy_port <= 65535 ? legacy_port : kDefaultPort;
        // The number comes from the count before this device, so the third device added to an
        // empty table is named IP Switch 3.
        d.name = "IP Switch " + std::to_string(count + 1);
        d.locations = servers.locations(n);
        // A device that put_device refuses leaves count unchanged, so it is not counted in the
        // returned total.
        put_device(d);
    }
    const int added = static_cast<int>(count - before);
    // This conversion only ever raises enabled; it never clears it.
    if (added > 0) enabled = 1;
    return added;
}

nlohmann::ordered_json IpSwitchBlock::to_json() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kMaxDevices; ++i) {
        const IpSwitchDevice& d = devices[i];
        // Kept entries report their real slot index, so the indexes in the list can have gaps.
        if (!device_table::is_valid(d)) continue;
        list.push_back({{"index", i},
                        {"ip_address", ip_to_text(d.ip)},
                        {"port", d.port},
                        {"name", d.name},
                        {"locations", counted_locations(d.locations)}});
    }
    return {{"enabled", enabled}, {"count", count}, {"devices", std::move(list)}};
}

}  // namespace ondrel
