// Command codes of the configuration transfer, and the record sizes of the network card's tables.
#pragma once

#include <cstddef>

#include "link/command_codes.h"

namespace ondrel::xfer {

// Queries (retrieve).
inline constexpr CommandCode kQueryEvent = 0x50008;        // old units, per index
inline constexpr CommandCode kQueryCounty = 0x50009;       // old units, per index
inline constexpr CommandCode kQueryOldSystemConfig = 0x5000A;
inline constexpr CommandCode kQueryOldSystem = 0x5000B;
inline constexpr CommandCode kQueryAudio = 0x5000C;        // both generations
inline constexpr CommandCode kQuerySystem = 0x5000D;       // new units (old units: expansion audio)
// Same value as kQuerySystem: the code means expansion audio only when sent to an old unit, so the
// unit's generation decides which table comes back.
inline constexpr CommandCode kQueryOldExpansionAudio = 0x5000D;
inline constexpr CommandCode kQueryDevices = 0x5000E;
inline constexpr CommandCode kQueryOldCharGen = 0x5000F;
// Same value as kQueryOldCharGen; new units answer it with events.
inline constexpr CommandCode kQueryEvents = 0x5000F;       // new units
inline constexpr CommandCode kQueryCounties = 0x50010;
inline constexpr CommandCode kQueryOldNetwork = 0x50011;
// Same value as kQueryOldNetwork; on new units it returns the users in scrambled pieces.
inline constexpr CommandCode kQueryUsers = 0x50011;        // new units, scrambled pieces
inline constexpr CommandCode kQueryEanText = 0x50012;
inline constexpr CommandCode kQueryTelUser = 0x50013;      // old units, per index

// Card queries use 0xE00xx and card writes 0xD00xx, but a table's low number differs between the
// two. Middleware is queried with 0xE000F and written with 0xD0003, and splicers with 0xE0010 and
// 0xD0005, so neither code can be derived from the other.
inline constexpr CommandCode kCardQueryServers = 0xE0002;
inline constexpr CommandCode kCardQueryIpSwitch = 0xE0003;
inline constexpr CommandCode kCardQuerySnmp = 0xE0004;     // old cards: the short network status
inline constexpr CommandCode kCardQueryAudio = 0xE0007;
inline constexpr CommandCode kCardQueryNetwork = 0xE0008;
inline constexpr CommandCode kCardQueryComms = 0xE0009;
inline constexpr CommandCode kCardQuerySntp = 0xE000A;
inline constexpr CommandCode kCardQueryVision = 0xE000B;
inline constexpr CommandCode kCardQueryScte18 = 0xE000D;
inline constexpr CommandCode kCardQueryMiddleware = 0xE000F;
inline constexpr CommandCode kCardQuerySplicers = 0xE0010;

// Writes (program).
inline constexpr CommandCode kSetUserDefaults = 0x40002;
// Unit writes use the 0x400xx range; kEnableEanTest below is the one program code outside it.
inline constexpr CommandCode kSetClock = 0x40006;
inline constexpr CommandCode kWriteAudio = 0x40009;
inline constexpr CommandCode kWriteSystem = 0x4000A;
inline constexpr CommandCode kWriteDevices = 0x4000B;
inline constexpr CommandCode kWriteEvents = 0x4000C;
inline constexpr CommandCode kWriteCounties = 0x4000D;
inline constexpr CommandCode kWriteUsers = 0x4000F;
inline constexpr CommandCode kCommit = 0x40011;
inline constexpr CommandCode kWriteEanText = 0x40012;
inline constexpr CommandCode kWriteAuxiliary = 0x40013;
inline constexpr CommandCode kEnableEanTest = 0x10013;

inline constexpr CommandCode kCardWriteIpTrio = 0xD0002;
inline constexpr CommandCode kCardWriteMiddleware = 0xD0003;
inline constexpr CommandCode kCardWriteServers = 0xD0004;
inline constexpr CommandCode kCardWriteSplicers = 0xD0005;
inline constexpr CommandCode kCardWriteAudio = 0xD0006;
inline constexpr CommandCode kCardWriteSnmp = 0xD0007;
inline constexpr CommandCode kCardWriteSntp = 0xD0008;
inline constexpr CommandCode kCardWriteNetwork = 0xD0009;
inline constexpr CommandCode kCardWriteIpSwitch = 0xD000B;
inline constexpr CommandCode kCardWriteVision = 0xD000C;
inline constexpr CommandCode kCardWriteComms = 0xD000D;
inline constexpr CommandCode kCardSaveFlash = 0xD000E;
inline constexpr CommandCode kCardWriteScte18 = 0xD000F;
inline constexpr CommandCode kCardScte18Done = 0xD0010;

inline constexpr char kCommitText[] = "ySyY";
inline constexpr std::uint8_t kEanTestOn = 0xA5;
inline constexpr std::uint32_t kUserDefaultsValue = 25;

// Firmware limits.
inline constexpr std::uint32_t kLastOldFirmware = 0x6005F;
inline constexpr std::uint32_t kFirstNewCard = 0x10043;
inline constexpr std::uint32_t kFirstFullCard = 0x20000;

// Per-request pieces of the ranged tables.
inline constexpr std::size_t kVisionPiece = 4, kServerPiece = 4, kIpSwitchPiece = 13, kScte18Piece = 2;
// 1448 = 8 + 8 × 180, so the header counted here takes 8 bytes, ahead of kMaxServersPerKind
// records of kMiddlewareRecordSize.
inline constexpr std::size_t kMiddlewareReadBytes = 1448;  // header + 8 records of 180 bytes

}  // namespace ondrel::xfer
