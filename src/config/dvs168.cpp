/*
 * Converts DVS-168 server entries between the file form (536 bytes, little-endian) and the unit's
 * record (568 bytes, numbers big-endian except the address and token, copied as stored), and
 * implements Dvs168Block on DeviceTable, which brings enabled and count back in line with servers
 * after each change. validate_server is the one rule set used when decoding, storing and sending a
 * server. Servers sent to the unit are a filtered list addressed by list position, while replies
 * are written back by table position. Older files are converted by building one server per usable
 * older device and per server entry its mask selects.
 */
#include "config/dvs168.h"

#include "config/unit_text.h"

namespace ondrel {
namespace {

// Server entry (536 bytes).
constexpr std::size_t kFlagsAt = 0, kIpAt = 4, kPortAt = 8, kTokenAt = 12, kFixedAt = 16, kLocationCountAt = 20,
                      kLocationsAt = 24, kFtpUserAt = 152, kFtpPasswordAt = 280, kExtShortAt = 344, kNameAt = 376,
                      kExtLongAt = 408;

// Unit record (568 bytes).
constexpr std::size_t kUFlagsAt = 0, kUIpAt = 4, kUPortAt = 8, kUNameAt = 12, kUTokenAt = 44, kUFixedAt = 48,
                      kULocationCountAt = 52, kULocationsAt = 56, kUFtpUserAt = 184, kUFtpPasswordAt = 312,
                      kUExtLongAt = 440;
// The FTP user, FTP password and extended long text each get 128 bytes in the unit record,
// although the password is read back to at most 63 characters.
constexpr std::size_t kUTextWidth = 128;

}  // namespace

// Reads fields as stored without checks; DeviceTable::decode_entries validates every entry
// afterwards, so an invalid one becomes the default server.
Dvs168Server DeviceEntryForm<Dvs168Server>::decode(ByteSpan b) {
    Dvs168Server s;
    s.flags = get_le32(b, kFlagsAt);
    s.ip = get_le32(b, kIpAt);
    s.port = get_le32(b, kPortAt);
    s.token_or_address = get_le32(b, kTokenAt);
    s.fixed_value = get_le32(b, kFixedAt);
    s.location_count = get_le32(b, kLocationCountAt);
    for (std::size_t i = 0; i < s.locations.size(); ++i) s.locations[i] = get_le32(b, kLocationsAt + 4 * i);
    s.ftp_user = get_text(b, kFtpUserAt, 127);
    s.ftp_password = get_text(b, kFtpPasswordAt, 63);
    s.extended_short = get_text(b, kExtShortAt, 31);
    s.name = get_text(b, kNameAt, 31);
    s.extended_long = get_text(b, kExtLongAt, 127);
    return s;
}

// Writes fields as held, without validation, into the entry's slice of the zero-filled buffer from
// DeviceTable::encode_file.
void DeviceEntryForm<Dvs168Server>::encode(MutableByteSpan b, const Dvs168Server& s) {
    put_le32(b, kFlagsAt, s.flags);
    put_le32(b, kIpAt, s.ip);
    put_le32(b, kPortAt, s.port);
    put_le32(b, kTokenAt, s.token_or_address);
    put_le32(b, kFixedAt, s.fixed_value);
    put_le32(b, kLocationCountAt, s.location_count);
    for (std::size_t i = 0; i < s.locations.size(); ++i) put_le32(b, kLocationsAt + 4 * i, s.locations[i]);
    put_text(b, kFtpUserAt, 127, s.ftp_user);
    put_text(b, kFtpPasswordAt, 63, s.ftp_password);
    put_text(b, kExtShortAt, 31, s.extended_short);
    put_text(b, kNameAt, 31, s.name);
    put_text(b, kExtLongAt, 127, s.extended_long);
}

// Forwarding to the block makes put and decode apply the same rules as to_unit_image.
void DeviceEntryForm<Dvs168Server>::validate(Dvs168Server& s) { Dvs168Block::validate_server(s); }

namespace {

// Only the low five flag bits go to the unit, the name gets 32 bytes, and extended_short has no
// place in the record.
void encode_unit_record(MutableByteSpan b, const Dvs168Server& s) {
    put_be32(b, kUFlagsAt, s.flags & 0x1Fu);
    put_le32(b, kUIpAt, s.ip);  // as stored
    put_be32(b, kUPortAt, s.port);
    put_chars(b, kUNameAt, 32, s.name);
    put_le32(b, kUTokenAt, s.token_or_address);  // as stored
    put_be32(b, kUFixedAt, s.fixed_value);
    put_be32(b, kULocationCountAt, s.location_count);
    for (std::size_t i = 0; i < s.locations.size(); ++i) put_be32(b, kULocationsAt + 4 * i, s.locations[i]);
    put_chars(b, kUFtpUserAt, kUTextWidth, s.ftp_user);
    put_chars(b, kUFtpPasswordAt, kUTextWidth, s.ftp_password);
    put_chars(b, kUExtLongAt, kUTextWidth, s.extended_long);
}

// A record with an invalid address or port gives a cleared (all zero) server.
Dvs168Server decode_unit_record(ByteSpan b) {
    // The explicit zeros keep these fields zero in the cleared result whatever the type's default
    // initialisers are.
    Dvs168Server s{};
    s.port = 0;
    s.fixed_value = 0;
    s.location_count = 0;
    // Only the address and port are checked; read_unit_piece stores the result without validation,
    // so flags, token and location count stay as the unit sent them.
    std::uint32_t ip = get_le32(b, kUIpAt), port = get_be32(b, kUPortAt);
    if (!device_table::valid_endpoint(ip, port)) return s;
    s.flags = get_be32(b, kUFlagsAt) & 0x1Fu;  // the EAC table holds only these
    s.ip = ip;
    s.port = port;
    s.name = get_unit_text(b, kUNameAt, 31);
    s.token_or_address = get_le32(b, kUTokenAt);
    s.fixed_value = get_be32(b, kUFixedAt);
    s.location_count = get_be32(b, kULocationCountAt);
    for (std::size_t i = 0; i < s.locations.size(); ++i) s.locations[i] = get_be32(b, kULocationsAt + 4 * i);
    s.ftp_user = get_unit_text(b, kUFtpUserAt, 127);
    s.ftp_password = get_unit_text(b, kUFtpPasswordAt, 63);
    s.extended_long = get_unit_text(b, kUExtLongAt, 127);
    return s;
}

// Truncates by bytes, so a multi-byte character at the limit can be split.
void cut(std::string& s, std::size_t n) {
    if (s.size() > n) s.resize(n);
}

}  // namespace

void Dvs168Block::set_defaults() {
    enabled = 0;
    count = 0;
    servers.fill(Dvs168Server{});
}

// Example: an EAS-text server with token 12 gets token 1; a DNCS server's token becomes its
// address; locations {0, 13001, …} count 1 because the first-code-zero rule is off. Extended texts
// survive only while kExtended is set.
void Dvs168Block::validate_server(Dvs168Server& s) {
    if (!device_table::is_valid(s)) {
        s = Dvs168Server{};
        return;
    }
    s.flags &= Dvs168Server::kFlagMask;
    if (s.flags & Dvs168Server::kEasText) {
        if (s.token_or_address < 1 || s.token_or_address > 9) s.token_or_address = 1;
    } else {
        // This also gives the Mediaroom servers built by server_from_older_device, which leave the
        // token unset, their address once validated.
        s.token_or_address = s.ip;
    }
    s.fixed_value = Dvs168Server::kFixedValue;
    s.location_count = recount_locations(s.locations, false);
    cut(s.ftp_user, 127);
    cut(s.ftp_password, 63);
    cut(s.name, 31);
    if (s.flags & Dvs168Server::kExtended) {
        cut(s.extended_short, 31);
        cut(s.extended_long, 127);
    } else {
        s.extended_short.clear();
        s.extended_long.clear();
    }
}

void Dvs168Block::recount() { table().recount(); }
void Dvs168Block::validate() { table().validate(); }
void Dvs168Block::normalise() { table().normalise(); }

// Only the block's own version is read; no other version is converted here, and the record stays
// unchanged on refusal.
bool Dvs168Block::decode_file(ByteSpan data, std::int32_t version) {
    if (version != kSpec.version || data.size() < static_cast<std::size_t>(kSpec.length)) return false;
    table().decode_file(data);
    return true;
}

Bytes Dvs168Block::encode_file() const {
    return Table::encode_file(enabled, count, servers, static_cast<std::size_t>(kSpec.length));
}

// The section holds the entries alone, without the enabled/count header; false when it is short.
bool Dvs168Block::load_legacy(ByteSpan section) { return table().decode_entries(section); }

int Dvs168Block::find_server(std::uint32_t ip, std::uint32_t port, int excluding) const {
    return Table::find(servers, ip, port, excluding);
}
int Dvs168Block::put_server(const Dvs168Server& s, int index) { return table().put(s, index); }
bool Dvs168Block::delete_server(int index) { return table().erase(index); }
int Dvs168Block::delete_servers(std::uint32_t ip, std::uint32_t port) { return table().erase_matching(ip, port); }

// Indices into servers, in table order, of valid servers without the splicer, EAS-text or extended
// flags, at most kMaxUnitServers of them.
std::vector<int> Dvs168Block::unit_server_list() const {
    constexpr std::uint32_t kNotForUnit = Dvs168Server::kDcmSplicer | Dvs168Server::kEasText | Dvs168Server::kExtended;
    std::vector<int> list;
    for (std::size_t i = 0; i < kMaxServers && list.size() < kMaxUnitServers; ++i)
        if (device_table::is_valid(servers[i]) && (servers[i].flags & kNotForUnit) == 0)
            list.push_back(static_cast<int>(i));
    return list;
}

// first and n count positions in the filtered list. Example: list {0, 2, 5}, first 1, n 5 is cut
// to 2, sending servers 2 and 5 at offset 1 × 568 + 8 = 576. Each is validated on a copy, so the
// block is not changed.
Bytes Dvs168Block::to_unit_image(std::size_t first, std::size_t n) const {
    const std::vector<int> list = unit_server_list();
    n = clamp_range(first, n, list.size());
    RangedPiece p = begin_ranged_piece(first, n, kUnitRecordSize, list.empty() ? 0 : 1,
                                       static_cast<std::uint32_t>(list.size()));
    for (std::size_t i = 0; i < n; ++i) {
        Dvs168Server s = servers[static_cast<std::size_t>(list[first + i])];
        validate_server(s);
        encode_unit_record(MutableByteSpan(p.bytes).subspan(p.records_at + i * kUnitRecordSize, kUnitRecordSize), s);
    }
    return p.bytes;
}

// Replies land at table positions first onward, and the first piece's header overwrites enabled
// and count as sent.
bool Dvs168Block::from_unit_image(ByteSpan data, std::size_t first, std::size_t n) {
    return first < kMaxServers && table().read_unit_piece(data, first, n, kUnitRecordSize, decode_unit_record);
}

std::optional<Dvs168Server> Dvs168Block::server_from_older_device(const OlderDevice& device, std::uint32_t server_ip,
                                                                 const LocationList& locations,
                                                                 std::string_view ftp_user,
                                                                 std::string_view ftp_password) {
    // Only types 0, 8 and 5 convert. EAS text gets token 1, Mediaroom leaves it unset, others use
    // the address; option bit 0x04 adds kUseEasDuration.
    Dvs168Server s;
    switch (device.type()) {
        case 0: s.flags = 0; break;                                            // "SA DNCS"
        case 8: s.flags = Dvs168Server::kMediaroom | Dvs168Server::kTextWithEan; break;  // 0x09
        case 5: s.flags = Dvs168Server::kEasText; break;                       // "EAS Text Protocol"
        default: return std::nullopt;
    }
    s.ip = server_ip;
    if (s.flags & Dvs168Server::kEasText)
        s.token_or_address = 1;
    else if (!(s.flags & Dvs168Server::kMediaroom))
        s.token_or_address = server_ip;
    s.port = device.value();
    if (device.options() & 0x04) s.flags |= Dvs168Server::kUseEasDuration;
    s.ftp_user = ftp_user;
    s.ftp_password = ftp_password;
    s.name = device.name();
    s.locations = locations;
    s.location_count = recount_locations(s.locations, false);
    return s;
}

// An unconvertible type fails for every selected entry, so the loop stops at the first. The result
// is the growth of count, so a put that replaces an existing server or is refused adds nothing.
int Dvs168Block::add_older_device(const OlderDevice& device, const OlderServerList& list, std::string_view ftp_user,
                                  std::string_view ftp_password) {
    const std::uint32_t before = count;
    for (std::size_t n : list.selected(device.server_mask())) {
        if (count >= kMaxServers) break;
        auto s = server_from_older_device(device, list.address(n), list.locations(n), ftp_user, ftp_password);
        if (!s) break;
        put_server(*s);
    }
    return static_cast<int>(count - before);
}

// Lists valid servers by table index; the password appears only as whether it is set, and an empty
// location list shows as [0].
nlohmann::ordered_json Dvs168Block::to_json() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < kMaxServers; ++i) {
        const Dvs168Server& s = servers[i];
        if (!device_table::is_valid(s)) continue;
        nlohmann::ordered_json j = {{"index", i},
                                    {"flags", s.flags},
                                    {"ip_address", ip_to_text(s.ip)},
                                    {"port", s.port},
                                    {"name", s.name}};
        if (s.flags & Dvs168Server::kEasText) j["token"] = s.token_or_address;
        j["locations"] = counted_locations(s.locations);
        j["ftp_user"] = s.ftp_user;
        j["ftp_password_set"] = !s.ftp_password.empty();
        if (s.flags & Dvs168Server::kExtended) {
            j["extended_short"] = s.extended_short;
            j["extended_long"] = s.extended_long;
        }
        list.push_back(std::move(j));
    }
    return {{"enabled", enabled}, {"count", count}, {"servers", std::move(list)}};
}

}  // namespace ondrel
