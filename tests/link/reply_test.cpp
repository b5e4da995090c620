// Recognising replies in a received byte stream, text replies, and the reply code messages.
#include <gtest/gtest.h>

#include "link/frames.h"
#include "link/reply_codes.h"
#include "link/reply_parser.h"

namespace ondrel {
namespace {

// Appends b to a copy of a and returns it, so frames and noise can be chained with +.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Runs the parser over the buffer as it grows, one chunk at a time, as the exchange does.
struct Receiver {
    // Grows the buffer with each chunk; parse_binary_reply takes bytes out of it, keeps its
    // progress in state between calls, and fills reply once a whole frame has been found.
    Bytes buffer;
    ReplyParseState state;
    Bytes reply;
    explicit Receiver(std::uint32_t expected) { state.reset(expected); }
    bool feed(const Bytes& chunk) {
        buffer.insert(buffer.end(), chunk.begin(), chunk.end());
        return parse_binary_reply(buffer, state, reply);
    }
};

// A plain, unscrambled reply with sequence 0x1234, code 7 and five payload bytes, so its payload
// is padded to eight bytes.
const Bytes kReply = build_reply_frame(0x1234, 7, Bytes{1, 2, 3, 4, 5}, false);

TEST(ReplyParser, FindsAReplyBehindNoiseAndDeliversItWhole) {
    Receiver r(0x1234);
    // The noise, and a lone first two signature bytes inside it, are skipped. The reply is taken
    // out whole and the buffer is left empty.
    EXPECT_TRUE(r.feed(Bytes(100, 0x55) + Bytes{0x9A, 0x45} + kReply));
    EXPECT_EQ(r.reply, kReply);
    EXPECT_EQ(r.state.phase, ReplyParseState::kDone);
    EXPECT_TRUE(r.buffer.empty());
    EXPECT_EQ(reply_code_of(r.reply), 7);
    EXPECT_EQ(reply_payload(r.reply), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST(ReplyParser, ByteByByteArrivalGivesTheSameReply) {
    Receiver r(0x1234);
    Bytes stream = Bytes(37, 0x11) + kReply;
    bool got = false;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        // The parser reports a reply only on the last byte of the stream, never earlier.
        got = r.feed(Bytes{stream[i]});
        EXPECT_EQ(got, i + 1 == stream.size()) << i;
    }
    EXPECT_EQ(r.reply, kReply);
}

TEST(ReplyParser, NoiseEndingInAPartialSignatureKeepsThoseThreeBytes) {
    Receiver r(0);
    // Only the three bytes that could still begin a signature are kept, and the parser stays in
    // kSeek.
    EXPECT_FALSE(r.feed(Bytes(40, 0x20) + Bytes{0x9A, 0x45, 0x7A}));
    EXPECT_EQ(r.buffer, (Bytes{0x9A, 0x45, 0x7A}));
    EXPECT_EQ(r.state.phase, ReplyParseState::kSeek);
    // The rest of the signature and the reply arrive.
    Bytes tail(kReply.begin() + 3, kReply.end());
    EXPECT_TRUE(r.feed(tail));
    EXPECT_EQ(r.reply, kReply);
}

TEST(ReplyParser, WrongSequenceWordIsDroppedAndTheRightOneBehindItAccepted) {
    Bytes stale = build_reply_frame(0x1233, 1, Bytes{9}, false);
    Receiver r(0x1234);
    // The reply with sequence 0x1233 is dropped, and the matching reply behind it is taken.
    EXPECT_TRUE(r.feed(stale + kReply));
    EXPECT_EQ(r.reply, kReply);
    // Expected 0 takes any reply.
    Receiver any(0);
    EXPECT_TRUE(any.feed(stale));
}

TEST(ReplyParser, ScrambledFlagDoesNotTakePartInTheMatch) {
    // A scrambled request (bit 15 set) answered by a plain reply, and the other way round.
    Receiver r(0x8000 | 0x1234);
    EXPECT_TRUE(r.feed(build_reply_frame(0x1234, 1000, {}, false)));
    Receiver s(0x1234);
    Bytes scrambled = build_reply_frame(0x1234, 1, Bytes{1, 2, 3, 4}, true);
    EXPECT_TRUE(s.feed(scrambled));
    // The scrambled payload comes back plain, four bytes and without padding.
    EXPECT_EQ(reply_payload(s.reply), (Bytes{1, 2, 3, 4}));
}

TEST(ReplyParser, ASecondReplyStaysBuffered) {
    Receiver r(0);
    Bytes second = build_reply_frame(0x1234, 2, {}, false);
    // Only the first reply is taken, and the whole second frame stays in the buffer for the next
    // call.
    EXPECT_TRUE(r.feed(kReply + second));
    EXPECT_EQ(r.buffer, second);
}

TEST(ReplyParser, DamagedRepliesAreDroppedAndALaterGoodOneFound) {
    Bytes bad_header = kReply;
    // Flipping a bit inside the header check word breaks the header check.
    bad_header[30] ^= 1;
    Bytes bad_payload = kReply;
    // Flipping a bit in the payload breaks the payload sum.
    bad_payload[33] ^= 1;
    Bytes empty_with_sum = build_reply_frame(0x1234, 1, {}, false);
    // The header claims a payload sum of 5 while it has no payload words; the header check is then
    // recomputed, so the only mismatch left is the payload sum.
    put_be32(empty_with_sum, 24, 5);
    put_be32(empty_with_sum, 28, check_value(ByteSpan(empty_with_sum).first(28)));
    Bytes too_long = build_reply_frame(0x1234, 1, {}, false);
    // The word count is 2049 with the header check recomputed, so the length alone is the fault.
    put_be32(too_long, 20, 2049);
    put_be32(too_long, 28, check_value(ByteSpan(too_long).first(28)));
    Bytes not_a_reply = build_binary_frame_at(0, {}, 0, 0, 0x1234);  // a request: bytes 6..7 are 45 70
    Bytes wrong_kind = kReply;
    // The header check is recomputed, so the word at offset 12 is the only change.
    put_be32(wrong_kind, 12, 0x00070001);
    put_be32(wrong_kind, 28, check_value(ByteSpan(wrong_kind).first(28)));
    for (const Bytes& damaged : {bad_header, bad_payload, empty_with_sum, too_long, not_a_reply, wrong_kind}) {
        Receiver r(0x1234);
        // Each damaged frame is refused without leaving the parser stuck, so the good reply fed
        // next is still found.
        EXPECT_FALSE(r.feed(damaged));
        EXPECT_TRUE(r.feed(kReply));
        EXPECT_EQ(r.reply, kReply);
    }
}

TEST(ReplyParser, BothReplyKindsAreAccepted) {
    Receiver r(0x1234);
    EXPECT_TRUE(r.feed(build_reply_frame(0x1234, 3, {}, false, kReplyKindAlternate)));
}

TEST(ReplyPayload, AReplyWithoutPayloadGivesAck) {
    // A reply without payload is given as a single ACK byte.
    EXPECT_EQ(reply_payload(build_reply_frame(1, 0, {}, false)), Bytes{kAck});
}

TEST(TextReply, TakeThroughTheLastAck) {
    Bytes buffer = text("\x01" "0A0B\x06" "more\x06" "tail");
    Bytes reply;
    // The reply is taken through the last ACK in the buffer, and "tail" is left for later.
    EXPECT_TRUE(take_text_reply(buffer, reply));
    EXPECT_EQ(reply, text("\x01" "0A0B\x06" "more\x06"));
    EXPECT_EQ(buffer, text("tail"));
    Bytes refused = text("x\x15"), nak_reply;
    // A reply ending in NAK returns false, but its bytes are still handed out.
    EXPECT_FALSE(take_text_reply(refused, nak_reply));
    EXPECT_EQ(nak_reply, text("x\x15"));
}

TEST(TextReply, Decoding) {
    struct Case {
        const char* name;
        Bytes in;
        std::int32_t code;
        Bytes out;
    };
    // Code 0 means hex pairs were decoded. -101 means no decodable reply, with the bytes left as
    // shown: a bare ACK stays ACK, and a single character is passed on as it is. In "A\x01" the
    // SOH is the second character of a pair, so the pair decodes to 0.
    const Case cases[] = {
        {"hex pairs behind SOH", text("\x01" "0A0B\x06"), 0, {0x0A, 0x0B}},
        {"lower case and a lone last digit", text("ab7\x06"), 0, {0xAB, 0x07}},
        {"a pair with another character is 0", text("1G22\x06"), 0, {0x00, 0x22}},
        {"cut before the first ACK", text("0102\x06" "FF\x06"), 0, {0x01, 0x02}},
        {"a bare ACK stays", Bytes{kAck}, -101, Bytes{kAck}},
        {"no ACK is no reply", text("0A0B\x15"), -101, {}},
        {"one character is passed on", text("Z\x06"), -101, text("Z")},
        {"SOH as last character stays in the text", text("A\x01\x06"), 0, {0x00}},
        {"empty", {}, -101, {}},
    };
    for (const Case& c : cases) {
        TextReply r = decode_text_reply(c.in);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.bytes, c.out) << c.name;
    }
}

TEST(ReplyCodes, MessagesPerTransport) {
    // Zero and positive codes have no message.
    EXPECT_EQ(reply_code_message(5, LinkKind::Tcp), "");
    EXPECT_EQ(reply_code_message(0, LinkKind::Serial), "");
    // -9 gives the same text as -1, and -2 over TCP gives the same text as -4 over the modem.
    EXPECT_EQ(reply_code_message(-9, LinkKind::Tcp), reply_code_message(-1, LinkKind::Serial));
    EXPECT_EQ(reply_code_message(-1, LinkKind::Tcp),
              "Command Processing Error\n\nEncoder/Decoder encountered an error while processing the command");
    EXPECT_EQ(reply_code_message(-2, LinkKind::Tcp), reply_code_message(-4, LinkKind::Modem));
    EXPECT_EQ(reply_code_message(-6, LinkKind::Tcp).rfind("User Password Error", 0), 0u);
    EXPECT_EQ(reply_code_message(-10, LinkKind::Tcp).rfind("Error - No User Sessions Avaliable", 0), 0u);
    EXPECT_EQ(reply_code_message(-11, LinkKind::Modem),
              "User Interface Error\n\nThe user does not have permission to use the MODEM interface");
    EXPECT_EQ(reply_code_message(-8, LinkKind::Tcp),
              "Interface Permissions Error\n\nThe requested command is not allowed from the TCP Port");
    // The same code names the transport in use, so -8 and -100 each give different texts for TCP,
    // serial and modem.
    EXPECT_EQ(reply_code_message(-8, LinkKind::Serial),
              "Interface Permissions Error\n\nThe requested command is not allowed from the serial port");
    EXPECT_EQ(reply_code_message(-100, LinkKind::Tcp).rfind("Error Connecting to the TCP Socket", 0), 0u);
    EXPECT_EQ(reply_code_message(-100, LinkKind::Modem).rfind("Error Connecting to the MODEM Port", 0), 0u);
    EXPECT_EQ(reply_code_message(-100, LinkKind::Serial).rfind("Error Connecting to the COM Port", 0), 0u);
    EXPECT_EQ(reply_code_message(-101, LinkKind::Serial).rfind("No Reply from Encoder/Decoder Error", 0), 0u);
    EXPECT_EQ(reply_code_message(-3, LinkKind::Serial), "Encoder/Decoder Busy Error\n\nThe Encoder/Decoder is busy processing an alert");
}

}  // namespace
}  // namespace ondrel
