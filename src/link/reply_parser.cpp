/*
 * Finds one binary reply frame in a growing receive buffer, reads its reply code and payload, and
 * takes and decodes the replies of text-frame units. parse_binary_reply is called again with the
 * same ReplyParseState each time more bytes arrive. It erases every byte it has finished with, so
 * a frame still being assembled always starts at the front of the buffer. That is why the state
 * holds only the phase and the byte count still needed, never an offset. reply_code_of and
 * reply_payload then read an accepted frame; take_text_reply and decode_text_reply do the same job
 * for text units.
 */
#include "link/reply_parser.h"

#include <algorithm>

#include "config/scrambler.h"
#include "link/frames.h"

namespace ondrel {
namespace {

// The header carries its own check value at kHeaderSum, computed over the header bytes in front of
// that field.
bool header_sum_ok(ByteSpan h) { return get_be32(h, frame_at::kHeaderSum) == check_value(h.first(frame_at::kHeaderSum)); }

// Bits 0..14 identify the request; bit 15 only says how the reply's own payload travels.
bool sequence_matches(std::uint32_t got, std::uint32_t expected) {
    // A request sent with sequence 0 accepts any reply. Otherwise a reply that differs from the
    // request only in the kSequenceScrambled bit still matches.
    return expected == 0 || (got & ~kSequenceScrambled) == (expected & ~kSequenceScrambled);
}

// Gives -1 for a character that is not a hexadecimal digit; decode_text_reply turns that into a 0
// byte.
int hex_value(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// On a false return the phase and needed count stay in state, so the next call with more bytes
// goes on where this one stopped.
bool parse_binary_reply(Bytes& buffer, ReplyParseState& st, Bytes& reply) {
    // Bytes are dropped by moving this offset; the buffer is shortened once at the end.
    std::size_t pos = 0;
    bool accepted = false;
    auto available = [&] { return buffer.size() - pos; };
    while (!accepted && st.phase < ReplyParseState::kDone) {
        if (st.phase == ReplyParseState::kSeek) {
            if (available() < kFrameHeaderSize) break;
            auto from = buffer.begin() + static_cast<std::ptrdiff_t>(pos);
            auto it = std::search(from, buffer.end(), kFrameSignature.begin(), kFrameSignature.end());
            if (it == buffer.end()) {
                // The last three bytes may be the start of a signature.
                pos = buffer.size() - (kFrameSignature.size() - 1);
                break;
            }
            pos = static_cast<std::size_t>(it - buffer.begin());
            st.phase = ReplyParseState::kHeader;
            st.needed = kFrameHeaderSize;
        } else if (st.phase == ReplyParseState::kHeader) {
            if (available() < kFrameHeaderSize) break;
            ByteSpan h(buffer.data() + pos, kFrameHeaderSize);
            if (!header_sum_ok(h)) {
                // A valid header is found by its sum, one byte further on.
                ++pos;
                continue;
            }
            std::uint32_t words = get_be32(h, frame_at::kWords);
            // A word count above the limit, or an empty payload that claims a nonzero payload sum,
            // rejects the whole header. The parser stays in kHeader and tries the bytes after it.
            if (words > kMaxPayloadWords || (words == 0 && get_be32(h, frame_at::kPayloadSum) != 0)) {
                pos += kFrameHeaderSize;
                continue;
            }
            st.words = words;
            // The whole frame must be buffered before its payload sum can be checked; for example,
            // words = 3 needs the header plus 12 bytes.
            st.needed = kFrameHeaderSize + 4u * words;
            st.phase = words ? ReplyParseState::kPayload : ReplyParseState::kComplete;
        } else if (st.phase == ReplyParseState::kPayload) {
            if (available() < st.needed) break;
            ByteSpan packet(buffer.data() + pos, st.needed);
            // The payload sum covers only the bytes behind the header.
            if (get_be32(packet, frame_at::kPayloadSum) != check_value(packet.subspan(kFrameHeaderSize))) {
                // Damaged: drop its header and look for the next signature.
                pos += kFrameHeaderSize;
                st.phase = ReplyParseState::kSeek;
                st.needed = kFrameHeaderSize;
                continue;
            }
            st.phase = ReplyParseState::kComplete;
        } else {  // kComplete
            ByteSpan packet(buffer.data() + pos, st.needed);
            std::uint32_t kind = get_be32(packet, frame_at::kCode);
            // Bytes 6 and 7 must hold fixed values, the sequence must match the request and the
            // reply kind must be one of the two accepted kinds. Anything else is skipped as a
            // whole frame.
            bool ok = packet[6] == 0x11 && packet[7] == 0x43 &&
                      sequence_matches(get_be32(packet, frame_at::kSequence), st.expected_sequence) &&
                      (kind == kReplyKindPlain || kind == kReplyKindAlternate);
            if (ok) {
                reply.assign(packet.begin(), packet.end());
                accepted = true;
                st.phase = ReplyParseState::kDone;
            } else {
                st.phase = ReplyParseState::kSeek;
            }
            // Either way the frame's bytes are done with: an accepted one now sits in reply, and a
            // rejected one is dropped.
            pos += st.needed;
            if (!ok) st.needed = kFrameHeaderSize;
        }
    }
    // Removes everything consumed in this call, including bytes searched past without finding a
    // signature.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(pos));
    return accepted;
}

std::int32_t reply_code_of(ByteSpan reply) {
    // -101 is the same value as kReplyNoReply.
    return reply.size() >= kFrameHeaderSize ? get_be32s(reply, frame_at::kValue) : -101;
}

Bytes reply_payload(ByteSpan reply) {
    if (reply.size() < kFrameHeaderSize) return {};
    // The length is held to the bytes actually present, so a short reply gives only what arrived.
    std::size_t length = std::min<std::size_t>(4u * get_be32(reply, frame_at::kWords), reply.size() - kFrameHeaderSize);
    if (length == 0) return {kAck};
    Bytes payload(reply.begin() + kFrameHeaderSize, reply.begin() + static_cast<std::ptrdiff_t>(kFrameHeaderSize + length));
    std::uint32_t sequence = get_be32(reply, frame_at::kSequence);
    // Only the low 16 bits of the sequence word are passed to scramble as its key.
    if (sequence & kSequenceScrambled) scramble(payload, static_cast<std::uint16_t>(sequence));
    return payload;
}

bool take_text_reply(Bytes& buffer, Bytes& reply) {
    auto last_of = [&](std::uint8_t c) {
        auto it = std::find(buffer.rbegin(), buffer.rend(), c);
        // Returns one past the last occurrence, so 0 can mean "not found". For example, in "AB",
        // 0x06, "C" the last ACK gives 3.
        return it == buffer.rend() ? std::size_t{0} : static_cast<std::size_t>(buffer.rend() - it);
    };
    if (std::size_t end = last_of(kAck)) {
        reply.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end));
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end));
        return true;
    }
    // The NAK text is only copied; the buffer keeps it, because an ACK may still follow.
    if (std::size_t end = last_of(kNak)) reply.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end));
    return false;
}

TextReply decode_text_reply(ByteSpan text) {
    TextReply r;
    auto ack = std::find(text.begin(), text.end(), kAck);
    if (ack == text.end()) return r;  // no reply
    // Text that starts with an ACK is kept whole; otherwise everything from the first ACK on is
    // cut off.
    Bytes t = text.front() == kAck ? Bytes(text.begin(), text.end()) : Bytes(text.begin(), ack);
    // Fewer than two characters keep the code at -101 and hand back the text undecoded.
    if (t.size() < 2) {
        r.bytes = std::move(t);
        return r;
    }
    r.code = 0;
    auto soh = std::find(t.begin(), t.end(), kSoh);
    // Anything up to and including the first SOH is dropped, unless the SOH is the last byte.
    if (soh != t.end() && soh + 1 != t.end()) t.erase(t.begin(), soh + 1);
    Bytes decoded;
    // Each pair becomes one byte: "1A" gives 0x1A, and a pair with a non-hex character gives 0. A
    // lone trailing digit gives its own value.
    for (std::size_t i = 0; i < t.size(); i += 2) {
        if (i + 1 == t.size()) {
            int v = hex_value(t[i]);
            decoded.push_back(static_cast<std::uint8_t>(v < 0 ? 0 : v));
        } else {
            int hi = hex_value(t[i]), lo = hex_value(t[i + 1]);
            decoded.push_back(hi < 0 || lo < 0 ? 0 : static_cast<std::uint8_t>(hi * 16 + lo));
        }
    }
    r.bytes = decoded.empty() ? std::move(t) : std::move(decoded);
    return r;
}

}  // namespace ondrel
