// The IP switch devices block: up to 50 network-attached output devices that the unit switches for
// the locations each one serves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/config_block.h"
#include "config/device_table.h"

namespace ondrel {

struct IpSwitchDevice {
    std::uint32_t reserved = 0;
    std::uint32_t ip = 0;  // network order: first octet in the low byte
    std::uint32_t port = 0;
    std::string name;      // at most 31 characters
    std::uint32_t location_count = 0;
    LocationList locations{};

    friend bool operator==(const IpSwitchDevice&, const IpSwitchDevice&) = default;
};

template <>
struct DeviceEntryForm<IpSwitchDevice> {
    static constexpr std::size_t kFileSize = 176;
    static constexpr device_table::Match kMatch = device_table::Match::address;
    static IpSwitchDevice decode(ByteSpan b);
    static void encode(MutableByteSpan b, const IpSwitchDevice& d);
    static void validate(IpSwitchDevice& d);
};

class IpSwitchBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("OdEv", "IpGp"), 1, 8808, 8808, "ip_switch"};
    static constexpr std::size_t kMaxDevices = 50;
    static constexpr std::size_t kEntrySize = DeviceEntryForm<IpSwitchDevice>::kFileSize;
    static constexpr std::size_t kUnitRecordSize = 176;   // unit record
    static constexpr std::uint32_t kDefaultPort = 9100;   // the editor's and the conversion's port

    std::uint32_t enabled = 0;
    std::uint32_t count = 0;
    std::array<IpSwitchDevice, kMaxDevices> devices{};

    IpSwitchBlock() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    // Every entry validated, the present devices counted; enabled when there is one.
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;
    // The table as the unit and the lists expect it: validated, devices moved to the front, recounted.
    void after_load() override { normalise(); }

    void normalise();
    void recount();
    // A device with an invalid address or port becomes all zero; otherwise its location count is redone.
    static void validate_device(IpSwitchDevice& d);

    // The first device other than `excluding` with this address; -1 when there is none.
    int find_device(std::uint32_t ip, int excluding = -1) const;
    // Stores a device at index 0..49, else over the device with the same address, else in the first free
    // slot. -1 when the address or port is not valid or all 50 slots are taken.
    int put_device(const IpSwitchDevice& d, int index = -1);
    // Clears the device and moves the ones behind it forward; false for an index outside the table.
    bool delete_device(int index);

    // The unit image of devices first .. first + n - 1 (cut at index 49), a ranged table piece.
    Bytes to_unit_image(std::size_t first, std::size_t n) const;
    // Reads devices first .. first + n - 1 from a unit reply (table header when first is 0, then the
    // records); for the first piece the header gives enabled and count. False when the data is short.
    bool from_unit_image(ByteSpan data, std::size_t first, std::size_t n);

    // Files below version 6.90: the record at "TRVLMAIN" offset 128 (enable at 0, port at 4, a server
    // mask = the sum of the 32-bit values at 16 and 20) adds a device for every selected server entry
    // with an address, until 50: "IP Switch <n>", the legacy port when 1..65535 else 9100, the server's
    // locations. `trvlmain` is the whole section (at least 160 bytes). Returns the number added.
    int build_from_older_tables(ByteSpan trvlmain, const OlderServerList& servers);

    friend bool operator==(const IpSwitchBlock& a, const IpSwitchBlock& b) {
        return a.enabled == b.enabled && a.count == b.count && a.devices == b.devices;
    }

private:
    using Table = DeviceTable<IpSwitchDevice, kMaxDevices>;
    Table table() { return {enabled, count, devices}; }
};

}  // namespace ondrel
