// Recognising a unit's reply in the stream of received bytes, using it, and decoding text replies.
#pragma once

#include <cstdint>

#include "config/bytes.h"

namespace ondrel {

// The parse state of one attempt of one exchange; reset before each send.
struct ReplyParseState {
    enum Phase { kSeek = 0, kHeader = 1, kPayload = 2, kComplete = 3, kDone = 4 };
    int phase = kSeek;
    // The request's sequence word; 0 accepts any reply.
    std::uint32_t expected_sequence = 0;
    // Bytes the parser needs buffered before it can go on.
    std::size_t needed = 32;
    std::uint32_t words = 0;

    void reset(std::uint32_t expected) { *this = ReplyParseState{kSeek, expected, 32, 0}; }
};

// Consumes bytes from the front of the buffer; true when one complete reply (header and payload)
// was taken off the front into reply. Bytes behind an accepted reply stay buffered.
bool parse_binary_reply(Bytes& buffer, ReplyParseState& state, Bytes& reply);

// The reply code of a binary reply (bytes 16..19).
std::int32_t reply_code_of(ByteSpan reply);
// The payload of a binary reply (4 x words bytes, padding included), descrambled when the reply says
// so; a reply without payload gives the single byte 0x06.
Bytes reply_payload(ByteSpan reply);

// Text replies. Scans the buffer for the reply of a text-frame unit: true when an ACK is there; the
// reply is then everything through the last ACK, taken off the buffer. Without an ACK but with a NAK,
// the reply is the text through the last NAK (the wait goes on) and false is returned.
bool take_text_reply(Bytes& buffer, Bytes& reply);

struct TextReply {
    std::int32_t code = -101;
    Bytes bytes;
};
// Decodes a text reply: the reply code (0 when 2 or more characters remain, else -101) and the
// bytes the caller gets (the decoded hexadecimal pairs, or the text itself).
TextReply decode_text_reply(ByteSpan text);

}  // namespace ondrel
