/*
 * Builds the byte images of protocol frames. A text frame is SOH, the text name, the payload as
 * hexadecimal digits with a one-byte check, then EOT. A binary frame is a 32-byte big-endian
 * header followed by the payload padded to whole 4-byte words. The header carries check values for
 * the payload and for itself, and the payload is scrambled in place when bit 15 of the sequence
 * word is set. The sequence word comes from a tick count, and the _at variants take that tick as
 * an argument so their output can be reproduced. Also builds and decodes the log-on password block
 * and reads its filler from a file.
 */
#include "link/frames.h"

#include <algorithm>
#include <fstream>

#include "core/ticks.h"
#include "config/scrambler.h"
#include "link/logon_positions.h"

namespace ondrel {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// High nibble first, so 0x7F appends "7F".
void append_hex(Bytes& out, std::uint8_t b) {
    out.push_back(static_cast<std::uint8_t>(kHexDigits[b >> 4]));
    out.push_back(static_cast<std::uint8_t>(kHexDigits[b & 15]));
}

// Header and padded payload; the sums are filled in over the payload as given.
Bytes assemble(std::uint32_t target, std::uint32_t sequence, std::uint32_t code, std::uint32_t value,
               ByteSpan padded_payload) {
    Bytes f(kFrameHeaderSize + padded_payload.size(), 0);
    std::copy(kFrameSignature.begin(), kFrameSignature.end(), f.begin());
    put_be32(f, frame_at::kTarget, target);
    put_be32(f, frame_at::kSequence, sequence);
    put_be32(f, frame_at::kCode, code);
    put_be32(f, frame_at::kValue, value);
    // The word count is taken from the size as given, so callers pass a payload that is already
    // padded. A 5-byte payload padded to 8 gives 2 words.
    put_be32(f, frame_at::kWords, static_cast<std::uint32_t>(padded_payload.size() / 4));
    std::copy(padded_payload.begin(), padded_payload.end(), f.begin() + kFrameHeaderSize);
    // The sum covers the payload as stored: the scrambled bytes when it is scrambled.
    put_be32(f, frame_at::kPayloadSum, check_value(padded_payload));
    // The header sum covers bytes 0..27, payload sum included, so it must be written last. Added
    // to the byte sum of those 28 bytes, the stored word gives 0 modulo 2^32.
    put_be32(f, frame_at::kHeaderSum, check_value(ByteSpan(f).first(frame_at::kHeaderSum)));
    return f;
}

Bytes padded(ByteSpan payload) {
    Bytes p(payload.begin(), payload.end());
    // Rounds up to a multiple of 4 and zero-fills: 5 becomes 8, while 8 and 0 stay as they are.
    p.resize((p.size() + 3) / 4 * 4, 0);
    return p;
}

}  // namespace

std::uint32_t byte_sum(ByteSpan bytes) {
    std::uint32_t sum = 0;
    // The sum wraps modulo 2^32.
    for (std::uint8_t b : bytes) sum += b;
    return sum;
}

Bytes build_text_frame(CommandCode code, ByteSpan payload) {
    unsigned group = command_group(code), index = command_index(code);
    if (group > 5 || payload.size() > kMaxTextPayload) return {};
    std::string name(group_word(group));
    if (group > 0) {
        std::string_view word = command_word(group, index);
        if (index == 0 || word.empty()) return {};
        name += word;
    }
    Bytes f;
    // The 4 extra bytes are SOH, EOT and the two check digits.
    f.reserve(name.size() + payload.size() * 2 + 4);
    f.push_back(kSoh);
    f.insert(f.end(), name.begin(), name.end());
    for (std::uint8_t b : payload) append_hex(f, b);
    // The check byte is 0xFF minus the low byte of the sum. A payload {0x07} sends "07F8". An
    // empty payload sends no check digits.
    if (!payload.empty()) append_hex(f, static_cast<std::uint8_t>(0xFF - byte_sum(payload)));
    f.push_back(kEot);
    return f;
}

Bytes build_binary_frame_at(CommandCode code, ByteSpan payload, std::uint32_t value, int scramble,
                            std::uint32_t tick) {
    // A text frame ignores value and tick.
    if (scramble < 0) return build_text_frame(code, payload);
    if (payload.size() > kMaxRequestPayload) return {};
    // The sequence word keeps the tick's low 15 bits and puts the scramble flag in bit 15. Tick
    // 0x12345 gives 0x2345, or 0xA345 when scrambled.
    std::uint32_t sequence = sequence_word_for(tick, scramble > 0);
    Bytes body = padded(payload);
    // The scramble key is the low 16 bits of the sequence word written into the header, bit 15
    // included. Replies follow the same rule.
    if (scramble > 0) ondrel::scramble(body, static_cast<std::uint16_t>(sequence));
    // The two target words differ only in their last byte, 0x70 for the unit and 0x78 for card
    // codes.
    std::uint32_t target = code < kFirstCardTargetCode ? 0x11434570u : 0x11434578u;
    return assemble(target, sequence, code, value, body);
}

Bytes build_binary_frame(CommandCode code, ByteSpan payload, std::uint32_t value, int scramble) {
    return build_binary_frame_at(code, payload, value, scramble, tick_ms());
}

Bytes build_number_frame_at(CommandCode code, int width, std::uint32_t number, int scramble, std::uint32_t value,
                            std::uint32_t tick) {
    // A width outside 0..4 gives an empty frame before any payload is built.
    if (width < 0 || width > 4) return {};
    Bytes payload;
    // The low width bytes, most significant first: width 2 and 0x12345 give 23 45.
    for (int i = width - 1; i >= 0; --i) payload.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    return build_binary_frame_at(code, payload, value, scramble, tick);
}

Bytes build_number_frame(CommandCode code, int width, std::uint32_t number, int scramble, std::uint32_t value) {
    return build_number_frame_at(code, width, number, scramble, value, tick_ms());
}

bool is_binary_frame(ByteSpan frame) {
    // Only the size and the signature are checked here, not the sums.
    return frame.size() >= kFrameHeaderSize && std::equal(kFrameSignature.begin(), kFrameSignature.end(), frame.begin());
}

std::uint32_t frame_sequence_word(ByteSpan frame) {
    return frame.size() >= kFrameHeaderSize ? get_be32(frame, frame_at::kSequence) : 0;
}

Bytes build_reply_frame(std::uint32_t request_sequence, std::int32_t code, ByteSpan payload, bool scramble,
                        std::uint32_t kind) {
    // An empty payload is never flagged as scrambled, even when scrambling is asked for.
    bool scrambled = scramble && !payload.empty();
    // The request's low 15 bits and upper bits are kept, and bit 15 is set only for this reply's
    // payload.
    std::uint32_t sequence = (request_sequence & ~kSequenceScrambled) | (scrambled ? kSequenceScrambled : 0u);
    Bytes body = padded(payload);
    if (scrambled) ondrel::scramble(body, static_cast<std::uint16_t>(sequence));
    // In a reply the kind goes in the code field and the reply code in the value field.
    return assemble(0x45701143u, sequence, kind, static_cast<std::uint32_t>(code), body);
}

Bytes build_password_block(std::string_view password, std::uint32_t tick, ByteSpan filler) {
    Bytes block(kPasswordBlockSize, 0);
    // A filler shorter than 64 bytes leaves the rest of the block zero.
    std::copy_n(filler.begin(), std::min(filler.size(), block.size()), block.begin());
    unsigned variant = tick & 3u;
    // Byte 0 holds the variant, so decode_password_block can pick the same row of positions.
    block[0] = static_cast<std::uint8_t>(variant);
    std::size_t length = std::min(password.size(), kMaxPasswordLength);
    const auto& positions = kLogOnPositions[variant];
    for (std::size_t i = 0; i < length; ++i) block[positions[i]] = static_cast<std::uint8_t>(password[i]);
    // Only a shorter password gets the 0 terminator. A 32-character one fills every position in
    // its row.
    if (length < kMaxPasswordLength) block[positions[length]] = 0;
    return block;
}

Bytes password_filler(const std::string& file, std::uint32_t tick) {
    Bytes filler(kPasswordBlockSize, 0);
    std::ifstream in(file, std::ios::binary);
    if (!in) return filler;
    // The offset can reach 0x3FFFF, which is 262,143 bytes into the file.
    std::streamoff offset = static_cast<std::streamoff>(tick & 0x3FFFFu);
    in.seekg(0, std::ios::end);
    // A failed tellg returns -1, which also passes this test and gives the zero filler.
    if (in.tellg() < offset + static_cast<std::streamoff>(kPasswordBlockSize)) return filler;
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(filler.data()), static_cast<std::streamsize>(filler.size()));
    // A read that fails zeroes the whole filler, so no partly read bytes are used.
    if (!in) std::fill(filler.begin(), filler.end(), 0);
    return filler;
}

std::string decode_password_block(ByteSpan block) {
    std::string password;
    if (block.size() < kPasswordBlockSize) return password;
    const auto& positions = kLogOnPositions[block[0] & 3u];
    // Reading stops at a 0 byte or after 32 characters. A block shorter than 64 bytes gives an
    // empty password.
    for (std::size_t i = 0; i < kMaxPasswordLength && block[positions[i]] != 0; ++i)
        password.push_back(static_cast<char>(block[positions[i]]));
    return password;
}

std::string hex_digits(ByteSpan bytes) {
    std::string s;
    for (std::uint8_t b : bytes) {
        s.push_back(kHexDigits[b >> 4]);
        s.push_back(kHexDigits[b & 15]);
    }
    return s;
}

}  // namespace ondrel
