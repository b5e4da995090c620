// Any byte stream, arriving in any pieces, must leave the reply parser and the text reply decoder
// sound: no reading out of bounds, accepted replies whole and self-consistent, the buffer shrinking.
#include <cstdint>
#include <cstdlib>

#include "link/frames.h"
#include "link/reply_parser.h"

using namespace ondrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first bytes choose the expected sequence word and the size of the pieces.
    std::uint32_t expected = data[0] & 1 ? 0 : static_cast<std::uint32_t>(data[1]) << 8 | data[0];
    std::size_t piece = 1 + data[2] % 64;
    ByteSpan stream(data + 3, size - 3);

    Bytes buffer, reply;
    ReplyParseState state;
    state.reset(expected);
    std::size_t fed = 0;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        ByteSpan chunk = stream.subspan(at, std::min(piece, stream.size() - at));
        buffer.insert(buffer.end(), chunk.begin(), chunk.end());
        fed += chunk.size();
        if (buffer.size() > fed) std::abort();
        if (parse_binary_reply(buffer, state, reply)) {
            // A header is recognised by its sum, so its signature bytes are not checked again here.
            if (reply.size() < kFrameHeaderSize) std::abort();
            if (reply.size() != kFrameHeaderSize + 4u * get_be32(reply, frame_at::kWords)) std::abort();
            if (get_be32(reply, frame_at::kHeaderSum) != check_value(ByteSpan(reply).first(28))) std::abort();
            if (reply[6] != 0x11 || reply[7] != 0x43) std::abort();
            Bytes payload = reply_payload(reply);
            if (payload.empty()) std::abort();
            (void)reply_code_of(reply);
            // The next attempt starts afresh on what is left.
            state.reset(expected);
        } else if (state.phase == ReplyParseState::kSeek && buffer.size() >= kFrameHeaderSize) {
            // Seeking stops only when too few bytes are left to hold a header.
            std::abort();
        }
    }

    Bytes text_buffer(stream.begin(), stream.end()), text_reply;
    take_text_reply(text_buffer, text_reply);
    TextReply decoded = decode_text_reply(text_reply);
    if (decoded.code != 0 && decoded.code != -101) std::abort();
    (void)decode_text_reply(stream);
    return 0;
}
