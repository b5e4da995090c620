/*
 * Holds the SNMP trap settings and eight server slots, and converts them between three layouts:
 * the little-endian 112-byte file record, the big-endian unit image behind an 8-byte header, and
 * the older TRVLMAIN and DVS DEVS sections. Every inbound path ends in validate, which resets
 * unusable server entries to the default entry and recounts the servers. An entry counts as free
 * when its address is 0. put_server can leave gaps between entries, while compact and normalise
 * move the used entries to the front in their existing order.
 */
#include "config/snmp.h"

#include <algorithm>

#include "config/ip_text.h"

namespace ondrel {
namespace {

// The record has a 16-byte header of four 32-bit words followed by eight 12-byte server entries:
// 16 + 8 × 12 = 112 bytes, which is kRecordSize.
constexpr std::size_t kEnabledAt = 0, kReservedAt = 4, kOptionsAt = 8, kCountAt = 12, kServersAt = 16,
                      kServerSize = 12;
// Inside a server entry; 10..11 are reserved and zero.
constexpr std::size_t kKindsAt = 0, kAddressAt = 4, kPortAt = 8;
// The SNMP settings of an older "TRVLMAIN" section.
constexpr std::size_t kLegacyAt = 80, kLegacyEnableAt = 0, kLegacyOptionsAt = 8, kLegacyMaskAt = 12,
                      kLegacyMask2At = 16, kLegacyLength = 48;

}  // namespace

void SnmpServer::validate() {
    // Kinds bits outside the mask are dropped. An entry that is still unusable is replaced whole,
    // with address 0, default kinds and port 162, so find_if and recount treat it as a free slot.
    kinds &= kKindsMask;
    if (!usable()) *this = SnmpServer{};
}

void SnmpBlock::set_defaults() {
    enabled = 0;
    reserved = 0;
    options = 0;
    server_count = 0;
    servers.fill(SnmpServer{});
}

void SnmpBlock::recount() {
    // Counts entries with a nonzero address wherever they sit, so the count can be right while
    // gaps remain. The count read from a file or image is replaced by this recount.
    server_count = static_cast<std::uint32_t>(
        std::count_if(servers.begin(), servers.end(), [](const SnmpServer& s) { return s.address != 0; }));
}

void SnmpBlock::validate() {
    options &= kOptionsMask;
    for (SnmpServer& s : servers) s.validate();
    recount();
}

bool SnmpBlock::decode_file(ByteSpan data, std::int32_t version) {
    // Only record version 1 is accepted. On a wrong version or a short record the block is left
    // unchanged and false is returned.
    if (version != 1 || data.size() < kRecordSize) return false;
    enabled = get_le32(data, kEnabledAt);
    reserved = get_le32(data, kReservedAt);
    options = get_le32(data, kOptionsAt);
    server_count = get_le32(data, kCountAt);
    for (std::size_t i = 0; i < servers.size(); ++i) {
        std::size_t at = kServersAt + i * kServerSize;
        servers[i].kinds = get_le32(data, at + kKindsAt);
        servers[i].address = get_le32(data, at + kAddressAt);
        servers[i].port = get_le16(data, at + kPortAt);
    }
    validate();
    return true;
}

Bytes SnmpBlock::encode_file() const {
    Bytes b(kRecordSize, 0);
    put_le32(b, kEnabledAt, enabled);
    put_le32(b, kReservedAt, reserved);
    put_le32(b, kOptionsAt, options);
    put_le32(b, kCountAt, server_count);
    for (std::size_t i = 0; i < servers.size(); ++i) {
        std::size_t at = kServersAt + i * kServerSize;
        put_le32(b, at + kKindsAt, servers[i].kinds);
        put_le32(b, at + kAddressAt, servers[i].address);
        put_le16(b, at + kPortAt, servers[i].port);
    }
    return b;
}

// The excluding index lets a caller check whether another slot already holds this address and port
// before overwriting an entry. For example, find_server(a, p, 3) ignores slot 3.
int SnmpBlock::find_server(std::uint32_t address, std::uint16_t port, int excluding) const {
    for (int i = 0; i < kServerCount; ++i) {
        const SnmpServer& s = servers[static_cast<std::size_t>(i)];
        if (i != excluding && s.address == address && s.port == port) return i;
    }
    return -1;
}

// An unusable server is refused before anything is written, so validate here only masks the kinds.
int SnmpBlock::put_server(SnmpServer server, int index) {
    if (!server.usable()) return -1;
    server.validate();
    // With no valid index, a matching address and port are reused so that no duplicate is stored.
    // Otherwise the first slot with address 0 is used. The slots are not compacted, so that free
    // slot may sit between used ones.
    if (index < 0 || index >= kServerCount) {
        index = find_server(server.address, server.port);
        if (index < 0) {
            auto free = std::find_if(servers.begin(), servers.end(), [](const SnmpServer& s) { return s.address == 0; });
            index = free == servers.end() ? -1 : static_cast<int>(free - servers.begin());
        }
        if (index < 0) return -1;
    }
    servers[static_cast<std::size_t>(index)] = server;
    recount();
    return index;
}

void SnmpBlock::compact() {
    // stable_partition keeps the order of the used entries. For example, [A, 0, B, 0, …] becomes
    // [A, B, 0, …], with a count of 2. Indices held by callers shift after this call.
    std::stable_partition(servers.begin(), servers.end(), [](const SnmpServer& s) { return s.address != 0; });
    recount();
}

void SnmpBlock::normalise() {
    validate();
    compact();
}

void SnmpBlock::delete_server(std::uint32_t address, std::uint16_t port) {
    if (address == 0xFFFFFFFFu) {
        servers.fill(SnmpServer{});
    } else {
        int i = find_server(address, port);
        if (i >= 0) servers[static_cast<std::size_t>(i)] = SnmpServer{};
    }
    compact();
}

void SnmpBlock::delete_server(int index) {
    // An out-of-range index deletes nothing, but the slots are still compacted.
    if (index >= 0 && index < kServerCount) servers[static_cast<std::size_t>(index)] = SnmpServer{};
    compact();
}

Bytes SnmpBlock::to_unit_image() const {
    // The method works on a validated copy so that it can stay const. The reserved word is always
    // sent as 0.
    SnmpBlock v = *this;
    v.validate();
    Bytes b(kImageHeaderSize + kRecordSize, 0);
    b[3] = static_cast<std::uint8_t>(kRecordSize);
    MutableByteSpan d = MutableByteSpan(b).subspan(kImageHeaderSize);
    put_be32(d, kEnabledAt, v.enabled);
    put_be32(d, kReservedAt, 0);
    put_be32(d, kOptionsAt, v.options);
    put_be32(d, kCountAt, v.server_count);
    for (std::size_t i = 0; i < v.servers.size(); ++i) {
        std::size_t at = kServersAt + i * kServerSize;
        put_be32(d, at + kKindsAt, v.servers[i].kinds);
        // The address is written little-endian here and read little-endian in from_unit_image,
        // unlike the big-endian fields around it, so its stored value round-trips unchanged.
        put_le32(d, at + kAddressAt, v.servers[i].address);
        put_be16(d, at + kPortAt, v.servers[i].port);
    }
    return b;
}

bool SnmpBlock::from_unit_image(ByteSpan d) {
    if (d.size() < kRecordSize) return false;
    set_defaults();
    // Only the low byte of the big-endian enabled word is taken, which is byte 3.
    enabled = d[3];
    reserved = get_be32(d, kReservedAt);
    options = get_be32(d, kOptionsAt);
    // The count is clamped to 8, and only that many entries are read. For example, a count of 20
    // reads 8 entries, and a count of 2 leaves slots 2..7 at the defaults set above.
    std::uint32_t count = std::min<std::uint32_t>(get_be32(d, kCountAt), kServerCount);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = kServersAt + i * kServerSize;
        servers[i].kinds = get_be32(d, at + kKindsAt);
        servers[i].address = get_le32(d, at + kAddressAt);
        servers[i].port = get_be16(d, at + kPortAt);
    }
    validate();
    return true;
}

bool SnmpBlock::load_legacy(ByteSpan trvlmain, ByteSpan dvs_devs) {
    set_defaults();
    // The defaults are set before the length check, so a short TRVLMAIN leaves an empty, disabled
    // block.
    if (trvlmain.size() < kLegacyAt + kLegacyLength) return false;
    ByteSpan s = trvlmain.subspan(kLegacyAt, kLegacyLength);
    if (get_le32(s, kLegacyEnableAt) != 0) {
        enabled = 1;
        std::uint32_t value = get_le32(s, kLegacyOptionsAt);
        options = value & kOptionsMask;
        std::uint64_t mask = static_cast<std::uint64_t>(get_le32(s, kLegacyMaskAt)) + get_le32(s, kLegacyMask2At);
        std::size_t taken = 0;
        // Each selected entry of DVS DEVS contributes its first 4 bytes as the address. Entries
        // past the end of DVS DEVS, or with address 0, are skipped, and the loop stops once 8
        // servers are taken. All taken servers share the options' kinds bits and port 162.
        for (std::size_t n = 0; n < 64 && taken < servers.size(); ++n) {
            if ((mask >> n & 1) == 0 || (n + 1) * kLegacyServerSize > dvs_devs.size()) continue;
            std::uint32_t address = get_le32(dvs_devs, n * kLegacyServerSize);
            if (address == 0) continue;
            servers[taken++] = SnmpServer{value & SnmpServer::kKindsMask, address, SnmpServer::kDefaultPort};
        }
    }
    validate();
    return true;
}

nlohmann::ordered_json SnmpBlock::to_json() const {
    // Only entries with an address are listed, so gaps do not appear in the JSON, and each address
    // is shown as text.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SnmpServer& s : servers)
        if (s.address != 0)
            list.push_back({{"kinds", s.kinds}, {"address", ip_to_text(s.address)}, {"port", s.port}});
    return {{"enabled", enabled},
            {"options", options},
            {"server_count", server_count},
            {"servers", list}};
}

}  // namespace ondrel
