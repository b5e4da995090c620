// The SNMP block: the trap switch, general options and up to 8 servers that receive traps, each with
// the kinds of traps it wants.
#pragma once

#include <array>
#include <cstdint>

#include "config/config_block.h"

namespace ondrel {

struct SnmpServer {
    // Trap kinds.
    static constexpr std::uint32_t kHeartbeat = 0x2100, kFaultStatus = 0x4200, kAlertReady = 0x1000,
                                   kEasActivation = 0x0400, kEasLogging = 0x0800;
    static constexpr std::uint32_t kKindsMask = 0x7F00, kDefaultKinds = 0x2700;
    static constexpr std::uint16_t kDefaultPort = 162;

    std::uint32_t kinds = kDefaultKinds;
    std::uint32_t address = 0;  // network order
    std::uint16_t port = kDefaultPort;

    // A server needs an address (not 0 or 255.255.255.255) and a port.
    bool usable() const { return address != 0 && address != 0xFFFFFFFFu && port != 0; }
    // An unusable entry becomes the default entry.
    void validate();
    friend bool operator==(const SnmpServer&, const SnmpServer&) = default;
};

class SnmpBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("ConF", "sNMp"), 1, 112, 112, "snmp"};
    static constexpr std::size_t kRecordSize = 112;
    static constexpr std::size_t kImageHeaderSize = 8;
    static constexpr int kServerCount = 8;
    static constexpr std::uint32_t kOptionsMask = 0xF3;
    static constexpr std::size_t kLegacyServerSize = 256;  // a server entry of "DVS DEVS"

    std::uint32_t enabled = 0;
    std::uint32_t reserved = 0;
    std::uint32_t options = 0;
    std::uint32_t server_count = 0;  // servers with an address (recomputed)
    std::array<SnmpServer, kServerCount> servers{};

    SnmpBlock() { SnmpBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    // The index of the server with that address and port, other than excluding; -1 when none.
    int find_server(std::uint32_t address, std::uint16_t port, int excluding = -1) const;
    // Stores a server at index (0..7), or over the one with the same address and port, or in the first
    // free entry. -1 when the server has no address or port or all 8 entries are taken.
    int put_server(SnmpServer server, int index = -1);
    // Deletes the server with that address and port (address 255.255.255.255 deletes all) or at
    // index; the others move up in order.
    void delete_server(std::uint32_t address, std::uint16_t port);
    void delete_server(int index);
    // Validated, the servers moved to the front in order and counted: the unit reads the first
    // `server_count` entries.
    void normalise();

    // 120 bytes: an 8-byte header (byte 3 = 112) and the record, numbers big-endian.
    Bytes to_unit_image() const;
    // The 112-byte layout without the header; false (record unchanged) when shorter.
    bool from_unit_image(ByteSpan data);
    // Files older than 6.90: the settings at "TRVLMAIN" offset 80 (the whole section is passed) and
    // the servers they select among the 256-byte server entries of "DVS DEVS". Starts from the defaults;
    // false when "TRVLMAIN" is too short.
    bool load_legacy(ByteSpan trvlmain, ByteSpan dvs_devs);

    friend bool operator==(const SnmpBlock& a, const SnmpBlock& b) { return a.encode_file() == b.encode_file(); }

private:
    void recount();
    void compact();
};

}  // namespace ondrel
