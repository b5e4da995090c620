// The DVS-168 servers block shares its 16 slots among three kinds that the network card keeps in
// three tables of its own: EAC servers (no kind bit; the block's own unit image), DCM splicers
// (flag bit 29, 624-byte records) and middleware servers (EAS text protocol, flag bit 30,
// 180-byte records). This file holds the splicer and middleware records and the kind lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/bytes.h"
#include "config/dvs168.h"

namespace ondrel {

enum class ServerKind { eac, dcm_splicer, middleware };

inline constexpr std::size_t kDcmRecordSize = 624;
inline constexpr std::size_t kMiddlewareRecordSize = 180;
inline constexpr std::size_t kMaxServersPerKind = 8;

ServerKind server_kind(const Dvs168Server& s);
// Indexes of the valid servers of a kind, in slot order, at most 8.
std::vector<int> server_kind_list(const Dvs168Block& block, ServerKind kind);

// A ranged write piece (8-byte count/offset prefix; the table header when first is 0) with
// positions first .. first + n - 1 of the kind's list. Not for ServerKind::eac (the block's own image).
Bytes server_kind_piece(const Dvs168Block& block, ServerKind kind, std::size_t first, std::size_t n);

// Reads n records of a kind from a ranged reply (header first when first is 0) and puts every valid one
// into the next free slot of the block. Returns false when the data is short; header_count receives
// byte 7 of the header of a first piece.
bool read_server_kind_piece(Dvs168Block& block, ServerKind kind, ByteSpan data, std::size_t first, std::size_t n,
                            std::size_t* header_count = nullptr);

// One record of the kind (the server is validated first); and back (an invalid address or port gives
// nullopt).
void encode_server_kind_record(MutableByteSpan b, ServerKind kind, const Dvs168Server& s);
std::optional<Dvs168Server> decode_server_kind_record(ByteSpan b, ServerKind kind);

std::size_t server_kind_record_size(ServerKind kind);

}  // namespace ondrel
