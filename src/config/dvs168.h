// The DVS-168 servers block: up to 16 head-end recipients of alerts (EAC servers of the "SA DNCS" kind,
// FTP delivery, the EAS text protocol, a Mediaroom protocol adapter, DCM splicers).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.h"
#include "config/device_table.h"

namespace ondrel {

struct Dvs168Server {
    // Protocol and option flags.
    static constexpr std::uint32_t kMediaroom = 0x01;         // "Mediaroom Protocol Adapter"
    static constexpr std::uint32_t kUseEasDuration = 0x02;    // "Use the EAS Duration"
    static constexpr std::uint32_t kFtp = 0x04;               // "FTP Alert Audio & Text" (with bit 3)
    static constexpr std::uint32_t kTextWithEan = 0x08;       // "Include text file with an EAN"
    static constexpr std::uint32_t kNoEomAbort = 0x10;        // "Disable EOM Abort messages"
    static constexpr std::uint32_t kDcmSplicer = 0x20000000;  // "DCM Splicer"
    static constexpr std::uint32_t kEasText = 0x40000000;     // "EAS Text Protocol"
    static constexpr std::uint32_t kExtended = 0x80000000;    // keeps the texts at 344 and 408
    static constexpr std::uint32_t kFlagMask = 0xE000001F;
    static constexpr std::uint32_t kDefaultPort = 4098;
    static constexpr std::uint32_t kFixedValue = 8000;

    std::uint32_t flags = 0;
    std::uint32_t ip = 0;  // network order
    std::uint32_t port = kDefaultPort;
    // EAS text protocol: the unit's token number 1..9; every other protocol: a copy of the address.
    std::uint32_t token_or_address = 0;
    std::uint32_t fixed_value = kFixedValue;
    std::uint32_t location_count = 1;
    LocationList locations{};
    std::string ftp_user;         // text[127]
    std::string ftp_password;     // text[63]
    std::string extended_short;   // text[31] at 344, kept only with kExtended
    std::string name;             // text[31]
    std::string extended_long;    // text[127] at 408, kept only with kExtended

    friend bool operator==(const Dvs168Server&, const Dvs168Server&) = default;
};

template <>
struct DeviceEntryForm<Dvs168Server> {
    static constexpr std::size_t kFileSize = 536;
    static constexpr device_table::Match kMatch = device_table::Match::address_and_port;
    static Dvs168Server decode(ByteSpan b);
    static void encode(MutableByteSpan b, const Dvs168Server& s);
    static void validate(Dvs168Server& s);
};

class Dvs168Block : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("s168", "SaDv"), 1, 8584, 8584, "dvs168"};
    static constexpr std::size_t kMaxServers = 16;
    static constexpr std::size_t kEntrySize = DeviceEntryForm<Dvs168Server>::kFileSize;
    static constexpr std::size_t kUnitRecordSize = 568;
    static constexpr std::size_t kMaxUnitServers = 8;
    static constexpr std::size_t kLegacySize = kMaxServers * kEntrySize;  // "DVS-168" section, 8,576 bytes

    std::uint32_t enabled = 0;
    std::uint32_t count = 0;
    std::array<Dvs168Server, kMaxServers> servers{};

    Dvs168Block() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;
    void after_load() override { normalise(); }

    // Validated, servers moved to the front in order, recounted.
    void normalise();
    void recount();
    // An invalid server gets the defaults; otherwise every field is forced into its range.
    static void validate_server(Dvs168Server& s);

    int find_server(std::uint32_t ip, std::uint32_t port, int excluding = -1) const;
    // At index 0..15, else over the server with the same address and port, else the first free slot.
    // -1 when the server is not valid or all 16 are taken.
    int put_server(const Dvs168Server& s, int index = -1);
    bool delete_server(int index);
    // Every server with this address and port (every server for 255.255.255.255); the number removed.
    int delete_servers(std::uint32_t ip, std::uint32_t port);

    // The servers the unit takes in its EAC table: valid, flag bits 29..31 clear, in order, at most 8.
    std::vector<int> unit_server_list() const;
    // The unit image of positions first .. first + n - 1 of the unit server list (a ranged table piece).
    Bytes to_unit_image(std::size_t first, std::size_t n) const;
    // Reads servers first .. first + n - 1 (first below 16) from a unit reply; for the first piece the
    // header gives enabled and the list length (kept in count until the next recount). False when short.
    bool from_unit_image(ByteSpan data, std::size_t first, std::size_t n);

    // The "DVS-168" section of a legacy file: the 16 entries without the header; false when short.
    bool load_legacy(ByteSpan section);

    // Files below version 6.90. A server from an older device entry of type 0 or 8 (the first kind:
    // "SA DNCS", type 8 with flags 0x09) or type 5 (the second kind: EAS text protocol, token 1) and one
    // server entry it selects; nullopt for other types. The device's port is its value at 4, option bit 1
    // comes from bit 2 of its byte 20 and its name from offset 992; the FTP texts are passed in.
    static std::optional<Dvs168Server> server_from_older_device(const OlderDevice& device, std::uint32_t server_ip,
                                                               const LocationList& locations,
                                                               std::string_view ftp_user = {},
                                                               std::string_view ftp_password = {});
    // Adds a converted server (over the same address and port, else into the first free slot);
    // -1 when the table is full or the server is not valid.
    int add_converted_server(const Dvs168Server& s) { return put_server(s); }
    // Adds one server for every server entry the device selects, until 16. Returns the number added.
    int add_older_device(const OlderDevice& device, const OlderServerList& servers, std::string_view ftp_user = {},
                         std::string_view ftp_password = {});

    friend bool operator==(const Dvs168Block& a, const Dvs168Block& b) {
        return a.enabled == b.enabled && a.count == b.count && a.servers == b.servers;
    }

private:
    using Table = DeviceTable<Dvs168Server, kMaxServers>;
    Table table() { return {enabled, count, servers}; }
};

}  // namespace ondrel
