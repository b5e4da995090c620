/*
 * Maps the servers of a Dvs168Block to and from the fixed-size records of the network card's
 * splicer and middleware tables. server_kind classifies a slot by its flag bits, and
 * server_kind_list collects the slot indexes of one kind. server_kind_piece encodes a window of
 * that list into a ranged piece, with one encode_server_kind_record call per record.
 * read_server_kind_piece runs the other way: it opens a ranged reply, decodes each record and
 * stores it in the first slot without a valid endpoint. The EAC kind is handed to the block's own
 * unit list and unit image instead.
 */
#include "transfer/server_kinds_image.h"

#include <optional>

#include "config/device_table.h"
#include "config/unit_text.h"

namespace ondrel {
namespace {

// Splicer record: the EAC record layout with the whole flag word, then the text at entry offset 344.
constexpr std::size_t kFlagsAt = 0, kIpAt = 4, kPortAt = 8, kNameAt = 12, kTokenAt = 44, kFixedAt = 48,
                      kCountAt = 52, kLocationsAt = 56, kFtpUserAt = 184, kFtpPasswordAt = 312, kExtLongAt = 440,
                      kExtShortAt = 568, kTextWidth = 128;
// Middleware record: flags, address, port, token, name, location count and the 32 locations.
constexpr std::size_t kMwFlagsAt = 0, kMwIpAt = 4, kMwPortAt = 8, kMwTokenAt = 12, kMwNameAt = 16, kMwCountAt = 48,
                      kMwLocationsAt = 52;

}  // namespace

// The middleware bit is tested first, so a server carrying both kind bits counts as middleware;
// one with neither bit counts as EAC.
ServerKind server_kind(const Dvs168Server& s) {
    if (s.flags & Dvs168Server::kEasText) return ServerKind::middleware;
    if (s.flags & Dvs168Server::kDcmSplicer) return ServerKind::dcm_splicer;
    return ServerKind::eac;
}

std::size_t server_kind_record_size(ServerKind kind) {
    switch (kind) {
        case ServerKind::eac: return Dvs168Block::kUnitRecordSize;
        case ServerKind::dcm_splicer: return kDcmRecordSize;
        case ServerKind::middleware: return kMiddlewareRecordSize;
    }
    return 0;
}

std::vector<int> server_kind_list(const Dvs168Block& block, ServerKind kind) {
    if (kind == ServerKind::eac) return block.unit_server_list();
    std::vector<int> list;
    // Walks the slots in order and stops once 8 indexes are collected; extended slots and slots
    // with an invalid address or port never count. Example: splicers in slots 2, 5 and 9 give {2,
    // 5, 9}.
    for (std::size_t i = 0; i < block.servers.size() && list.size() < kMaxServersPerKind; ++i) {
        const Dvs168Server& s = block.servers[i];
        if ((s.flags & Dvs168Server::kExtended) || !device_table::valid_endpoint(s.ip, s.port)) continue;
        if (server_kind(s) == kind) list.push_back(static_cast<int>(i));
    }
    return list;
}

void encode_server_kind_record(MutableByteSpan b, ServerKind kind, const Dvs168Server& server) {
    // validate_server works on this local copy, so the caller's server is left as passed.
    Dvs168Server s = server;
    Dvs168Block::validate_server(s);
    if (kind == ServerKind::middleware) {
        // Middleware layout puts the token before the name. Address and token are little-endian,
        // while flags, port, count and locations are big-endian; 32 locations end at 52 + 4 × 32 =
        // 180, the full record.
        put_be32(b, kMwFlagsAt, s.flags & Dvs168Server::kFlagMask);
        put_le32(b, kMwIpAt, s.ip);
        put_be32(b, kMwPortAt, s.port);
        put_le32(b, kMwTokenAt, s.token_or_address);
        put_chars(b, kMwNameAt, 32, s.name);
        put_be32(b, kMwCountAt, s.location_count);
        for (std::size_t i = 0; i < s.locations.size(); ++i) put_be32(b, kMwLocationsAt + 4 * i, s.locations[i]);
        return;
    }
    // Splicer layout: 32 locations end at 56 + 4 × 32 = 184, where the text fields begin.
    put_be32(b, kFlagsAt, s.flags & Dvs168Server::kFlagMask);
    put_le32(b, kIpAt, s.ip);
    put_be32(b, kPortAt, s.port);
    put_chars(b, kNameAt, 32, s.name);
    put_le32(b, kTokenAt, s.token_or_address);
    put_be32(b, kFixedAt, s.fixed_value);
    put_be32(b, kCountAt, s.location_count);
    for (std::size_t i = 0; i < s.locations.size(); ++i) put_be32(b, kLocationsAt + 4 * i, s.locations[i]);
    put_chars(b, kFtpUserAt, kTextWidth, s.ftp_user);
    put_chars(b, kFtpPasswordAt, kTextWidth, s.ftp_password);
    put_chars(b, kExtLongAt, kTextWidth, s.extended_long);
    put_chars(b, kExtShortAt, 32, s.extended_short);
}

std::optional<Dvs168Server> decode_server_kind_record(ByteSpan b, ServerKind kind) {
    Dvs168Server s;
    if (kind == ServerKind::middleware) {
        s.ip = get_le32(b, kMwIpAt);
        s.port = get_be32(b, kMwPortAt);
        // The endpoint is checked before anything else is read, so a record with an invalid
        // address or port yields nullopt.
        if (!device_table::valid_endpoint(s.ip, s.port)) return std::nullopt;
        // The middleware kind bit is set whatever the record held, so server_kind classifies the
        // result as middleware again.
        s.flags = (get_be32(b, kMwFlagsAt) & Dvs168Server::kFlagMask) | Dvs168Server::kEasText;
        s.token_or_address = get_le32(b, kMwTokenAt);
        s.name = get_unit_text(b, kMwNameAt, 31);
        s.location_count = get_be32(b, kMwCountAt);
        for (std::size_t i = 0; i < s.locations.size(); ++i) s.locations[i] = get_be32(b, kMwLocationsAt + 4 * i);
    } else {
        s.ip = get_le32(b, kIpAt);
        s.port = get_be32(b, kPortAt);
        if (!device_table::valid_endpoint(s.ip, s.port)) return std::nullopt;
        s.flags = get_be32(b, kFlagsAt) & Dvs168Server::kFlagMask;
        // Splicers lose the middleware bit and gain the splicer bit, because server_kind tests the
        // middleware bit first; the EAC case keeps only the low five flag bits.
        if (kind == ServerKind::dcm_splicer) s.flags = (s.flags & ~Dvs168Server::kEasText) | Dvs168Server::kDcmSplicer;
        else s.flags &= 0x1Fu;
        s.name = get_unit_text(b, kNameAt, 31);
        s.token_or_address = get_le32(b, kTokenAt);
        s.fixed_value = get_be32(b, kFixedAt);
        s.location_count = get_be32(b, kCountAt);
        for (std::size_t i = 0; i < s.locations.size(); ++i) s.locations[i] = get_be32(b, kLocationsAt + 4 * i);
        s.ftp_user = get_unit_text(b, kFtpUserAt, 127);
        s.ftp_password = get_unit_text(b, kFtpPasswordAt, 63);
        s.extended_long = get_unit_text(b, kExtLongAt, 127);
        s.extended_short = get_unit_text(b, kExtShortAt, 31);
    }
    Dvs168Block::validate_server(s);
    return s;
}

Bytes server_kind_piece(const Dvs168Block& block, ServerKind kind, std::size_t first, std::size_t n) {
    if (kind == ServerKind::eac) return block.to_unit_image(first, n);
    const std::vector<int> list = server_kind_list(block, kind);
    const std::size_t size = server_kind_record_size(kind);
    // n becomes clamp_range's result for the list length, and only that many records are encoded.
    n = clamp_range(first, n, list.size());
    // After the record size come 1 when the list has entries (0 when it is empty) and then the
    // list length.
    RangedPiece p = begin_ranged_piece(first, n, size, list.empty() ? 0 : 1, static_cast<std::uint32_t>(list.size()));
    // Record i goes at records_at + i × size, and list[first + i] maps the list position back to
    // its block slot.
    for (std::size_t i = 0; i < n; ++i)
        encode_server_kind_record(MutableByteSpan(p.bytes).subspan(p.records_at + i * size, size), kind,
                                  block.servers[static_cast<std::size_t>(list[first + i])]);
    return p.bytes;
}

bool read_server_kind_piece(Dvs168Block& block, ServerKind kind, ByteSpan data, std::size_t first, std::size_t n,
                            std::size_t* header_count) {
    const std::size_t size = server_kind_record_size(kind);
    auto reply = open_ranged_reply(data, first, n, size);
    if (!reply) return false;
    // Only a first piece carries the header, so the count is reported only when first is 0 and a
    // pointer was given.
    if (first == 0 && header_count) *header_count = reply->record_count;
    for (std::size_t i = 0; i < n; ++i) {
        auto s = decode_server_kind_record(data.subspan(reply->records_at + i * size, size), kind);
        // A record with an invalid endpoint is skipped and takes no slot.
        if (!s) continue;
        // Slots are not cleared here. Each record lands in the first slot whose endpoint is
        // invalid; if every slot is valid the record is dropped and the call still returns true.
        for (Dvs168Server& slot : block.servers) {
            if (!device_table::valid_endpoint(slot.ip, slot.port)) {
                slot = *s;
                break;
            }
        }
    }
    return true;
}

}  // namespace ondrel
