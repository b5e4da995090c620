// The two frame kinds of the unit protocol, byte for byte: text frames (older units, serial and modem
// links only) and binary frames with their 32-byte header; the log-on password block.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/bytes.h"
#include "link/command_codes.h"

namespace ondrel {

inline constexpr std::uint8_t kSoh = 0x01, kEot = 0x04, kAck = 0x06, kNak = 0x15;

inline constexpr std::array<std::uint8_t, 4> kFrameSignature = {0x9A, 0x45, 0x7A, 0x1B};
inline constexpr std::size_t kFrameHeaderSize = 32;
inline constexpr std::size_t kMaxRequestPayload = 8192;
inline constexpr std::size_t kMaxTextPayload = 4096;
inline constexpr std::uint32_t kMaxPayloadWords = 2048;
// Codes from here on address the network card (target byte 0x78 instead of 0x70).
inline constexpr CommandCode kFirstCardTargetCode = 0x90000;
// Bit 15 of the sequence word: the payload is scrambled.
inline constexpr std::uint32_t kSequenceScrambled = 0x8000;

// Offsets of the binary header fields (big-endian 32-bit words).
namespace frame_at {
inline constexpr std::size_t kSignature = 0, kTarget = 4, kSequence = 8, kCode = 12, kValue = 16, kWords = 20,
                             kPayloadSum = 24, kHeaderSum = 28;
}

// The two reply kinds a unit puts in bytes 12..15 of a reply; both are accepted alike.
inline constexpr std::uint32_t kReplyKindPlain = 0x00070000, kReplyKindAlternate = 0x000A0002;

// The 32-bit sum of the bytes, and the check value 0 - sum written into the frames.
std::uint32_t byte_sum(ByteSpan bytes);
inline std::uint32_t check_value(ByteSpan bytes) { return 0u - byte_sum(bytes); }

// The sequence word a frame built at this tick carries.
inline std::uint32_t sequence_word_for(std::uint32_t tick, bool scrambled) {
    return (tick & 0x7FFFu) | (scrambled ? kSequenceScrambled : 0u);
}

// scramble < 0: the text frame of the code (value ignored); 0: a plain binary frame; > 0: a binary
// frame with a scrambled payload. Empty when the payload is too long or, for a text frame, when the
// code has no text name. The sequence word is taken from the tick count (tick_ms() by default).
Bytes build_binary_frame(CommandCode code, ByteSpan payload, std::uint32_t value, int scramble);
Bytes build_binary_frame_at(CommandCode code, ByteSpan payload, std::uint32_t value, int scramble,
                            std::uint32_t tick);
// Empty when the group is above 5, a group above 0 has index 0 or an index without a word, or the
// payload exceeds 4,096 bytes.
Bytes build_text_frame(CommandCode code, ByteSpan payload);
// The payload is the low width bytes of the number, most significant first (width 0: no payload;
// above 4: no frame).
Bytes build_number_frame(CommandCode code, int width, std::uint32_t number, int scramble, std::uint32_t value);
Bytes build_number_frame_at(CommandCode code, int width, std::uint32_t number, int scramble, std::uint32_t value,
                            std::uint32_t tick);

// The sequence word of a binary frame (bytes 8..11); 0 for anything shorter than a header.
std::uint32_t frame_sequence_word(ByteSpan frame);
bool is_binary_frame(ByteSpan frame);

// A reply as a unit sends it: the request's sequence word with bit 15 telling whether this payload
// is scrambled, the reply code in the value field, the payload padded to whole words.
Bytes build_reply_frame(std::uint32_t request_sequence, std::int32_t code, ByteSpan payload, bool scramble,
                        std::uint32_t kind = kReplyKindPlain);

// The log-on password block: 64 bytes, variant tick & 3 in byte 0, the password's characters (at
// most 32) at the positions of the log-on position table, a 0 byte behind a shorter password, and
// the filler (64 bytes; missing bytes are 0) everywhere else.
inline constexpr std::size_t kPasswordBlockSize = 64;
inline constexpr std::size_t kMaxPasswordLength = 32;
Bytes build_password_block(std::string_view password, std::uint32_t tick, ByteSpan filler);
// The filler bytes: 64 bytes of the file at offset (tick & 0x3FFFF), or 64 zero bytes when the file
// is shorter than that.
Bytes password_filler(const std::string& file, std::uint32_t tick);
// The password carried by a block (the unit's side of the same table).
std::string decode_password_block(ByteSpan block);

// Upper-case hexadecimal text of bytes, two digits each ("07F8").
std::string hex_digits(ByteSpan bytes);

}  // namespace ondrel
