// Command frames byte for byte: binary and text frames, number frames, the password block.
#include <gtest/gtest.h>

#include <set>

#include "config/scrambler.h"
#include "link/command_codes.h"
#include "link/frames.h"
#include "link/logon_positions.h"

namespace ondrel {
namespace {

// Copies the text's characters into a Bytes value, so the embedded SOH and EOT stay as single
// bytes.
Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(BinaryFrame, ProbeIsTheHeaderAlone) {
    // The tick 0x12345 masked with 0x7FFF gives the sequence word 0x2345.
    Bytes f = build_binary_frame_at(cmd::kProbe, {}, 0, 0, 0x12345);
    Bytes expected = {0x9A, 0x45, 0x7A, 0x1B, 0x11, 0x43, 0x45, 0x70,  // signature, target
                      0x00, 0x00, 0x23, 0x45,                          // sequence: tick & 0x7FFF
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // code, value
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // words, payload sum
                      0x00, 0x00, 0x00, 0x00};
    // The last word makes the 32-bit sum of all 32 header bytes wrap to zero: it is 0 minus the
    // sum of bytes 0..27. The tests below compare it with check_value over the same bytes.
    std::uint32_t sum = 0;
    for (int i = 0; i < 28; ++i) sum += expected[i];
    put_be32(expected, 28, 0u - sum);
    EXPECT_EQ(f, expected);
    EXPECT_EQ(frame_sequence_word(f), 0x2345u);
}

TEST(BinaryFrame, PayloadIsPaddedToWordsAndTheSumCoversThePadding) {
    // Five payload bytes are padded to two 4-byte words. The word count lands at offset 20, the
    // value 1234 at offset 16, and the payload check at offset 24 is 0 - (1+2+3+4+255) = 0 - 265;
    // the zero padding leaves that sum unchanged.
    Bytes f = build_binary_frame_at(0x50002, Bytes{1, 2, 3, 4, 0xFF}, 1234, 0, 7);
    ASSERT_EQ(f.size(), 32u + 8u);
    EXPECT_EQ(get_be32(f, 20), 2u);
    EXPECT_EQ(get_be32(f, 16), 1234u);
    EXPECT_EQ(Bytes(f.begin() + 32, f.end()), (Bytes{1, 2, 3, 4, 0xFF, 0, 0, 0}));
    EXPECT_EQ(get_be32(f, 24), 0u - (1 + 2 + 3 + 4 + 0xFF));
    EXPECT_EQ(get_be32(f, 28), check_value(ByteSpan(f).first(28)));
}

TEST(BinaryFrame, CardCodesCarryTheirOwnTargetByte) {
    // Codes up to 0x8FFFF put 0x70 in byte 7, and codes from 0x90000 on put 0x78 there.
    EXPECT_EQ(build_binary_frame_at(0x8FFFF, {}, 0, 0, 0)[7], 0x70);
    EXPECT_EQ(build_binary_frame_at(0x90000, {}, 0, 0, 0)[7], 0x78);
    EXPECT_EQ(build_binary_frame_at(0xE0001, {}, 0, 0, 0)[7], 0x78);
}

TEST(BinaryFrame, ScrambledPayloadUsesTheSequenceWordAsSeedBeforeTheSums) {
    Bytes payload = {10, 20, 30, 40, 50, 60};
    // The scramble argument 1 sets bit 15 of the sequence word, so the tick 0x0ABC gives 0x8ABC.
    Bytes f = build_binary_frame_at(0x40011, payload, 0, 1, 0x0ABC);
    std::uint32_t sequence = get_be32(f, 8);
    EXPECT_EQ(sequence, 0x8ABCu);
    Bytes body(f.begin() + 32, f.end());
    // The payload check is taken over the scrambled body, padding included.
    EXPECT_EQ(get_be32(f, 24), check_value(body));
    // Scrambling the received body again with the same 16-bit seed brings back the plain payload
    // and its zero padding.
    scramble(body, static_cast<std::uint16_t>(sequence));
    EXPECT_EQ(body, (Bytes{10, 20, 30, 40, 50, 60, 0, 0}));
}

TEST(BinaryFrame, TooLongPayloadGivesNoFrame) {
    // 8192 payload bytes still give a frame, and one byte more gives an empty result.
    EXPECT_EQ(build_binary_frame_at(0x40011, Bytes(8192, 1), 0, 0, 0).size(), 32u + 8192u);
    EXPECT_TRUE(build_binary_frame_at(0x40011, Bytes(8193, 1), 0, 0, 0).empty());
}

TEST(TextFrame, SpeedCommandWithItsChecksum) {
    // The expected frame is SOH, the command name, the payload as hex digits, then the checksum
    // 0xFF - 0x07 = 0xF8, then EOT.
    Bytes expected = {kSoh};
    for (char c : std::string("SCFG|BAUD|07F8")) expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(kEot);
    EXPECT_EQ(build_text_frame(cmd::kSerialSpeed, Bytes{0x07}), expected);
    // The binary builder gives the same frame when asked for text, the value ignored.
    EXPECT_EQ(build_binary_frame_at(cmd::kSerialSpeed, Bytes{0x07}, 99, -1, 5), expected);
}

TEST(TextFrame, NamesAndRefusals) {
    // A command without a payload gives its name alone, framed by SOH and EOT, and no checksum is
    // appended.
    EXPECT_EQ(build_text_frame(cmd::kProbe, {}), text_bytes("\x01PING\x04"));
    EXPECT_EQ(build_text_frame(cmd::kQueryVersions, {}), text_bytes("\x01SQRY|DSPVER|\x04"));
    EXPECT_EQ(build_text_frame(0x50013, {}), text_bytes("\x01SQRY|TUSERQRY|\x04"));
    EXPECT_EQ(build_text_frame(0x10007, {}), text_bytes("\x01" "EAS+|PLYLAMSG|\x04"));
    // Payload bytes as upper-case digit pairs, checksum (0xFF - sum) & 0xFF.
    EXPECT_EQ(build_text_frame(0x40006, Bytes{0xAB, 0x01}), text_bytes("\x01SCFG|XRTCTIME|AB0153\x04"));
    // These codes have no text form, so an empty frame is returned for each of them.
    for (CommandCode code : {0x60001u, 0x10000u, 0x10005u, 0x20003u, 0x30002u, 0x40002u, 0x50014u, 0x5001Eu})
        EXPECT_TRUE(build_text_frame(code, {}).empty()) << std::hex << code;
    // A text payload is limited to 4096 bytes.
    EXPECT_TRUE(build_text_frame(0x40001, Bytes(4097, 0)).empty());
    EXPECT_FALSE(build_text_frame(0x40001, Bytes(4096, 0)).empty());
}

TEST(CommandNames, RoundTrip) {
    // Each group 1..5 and index 1..19 pair that has a text name parses back to the same code; the
    // pairs without a name are skipped.
    for (unsigned g = 1; g <= 5; ++g)
        for (unsigned i = 1; i < 20; ++i) {
            CommandCode code = make_command(g, i);
            std::string name = command_text_name(code);
            if (name.empty()) continue;
            EXPECT_EQ(command_from_text_name(name), static_cast<std::int64_t>(code)) << name;
        }
    // A name can contain a space.
    EXPECT_EQ(command_text_name(0x50005), "SQRY|TUSR VER|");
    // An unknown name gives -1.
    EXPECT_EQ(command_from_text_name("SQRY|NOPE|"), -1);
}

TEST(NumberFrame, WidthsMostSignificantFirst) {
    auto payload = [](int width) {
        Bytes f = build_number_frame_at(0x30002, width, 0x11223344, 0, 1000, 0);
        // The payload length is read from the word count at offset 20. A refused width is marked
        // with the single byte 0xEE, so it cannot be confused with an empty payload.
        return f.empty() ? Bytes{0xEE} : Bytes(f.begin() + 32, f.begin() + 32 + 4 * get_be32(f, 20));
    };
    // The width picks the value's low bytes, most significant first, padded to a word: width 3 of
    // 0x11223344 gives 22 33 44 00. Width 0 gives no payload, and width 5 gives no frame at all.
    EXPECT_EQ(payload(0), Bytes{});
    EXPECT_EQ(payload(1), (Bytes{0x44, 0, 0, 0}));
    EXPECT_EQ(payload(3), (Bytes{0x22, 0x33, 0x44, 0}));
    EXPECT_EQ(payload(4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(payload(5), Bytes{0xEE});
    // The fifth argument, 1000, is stored as the frame's value at offset 16.
    EXPECT_EQ(get_be32(build_number_frame_at(0x30002, 4, 1, 0, 1000, 0), 16), 1000u);
}

TEST(LogOnPositions, FourRowsOfDistinctPositionsInsideTheBlock) {
    // Each row must hold 32 different positions within 1..63, which leaves byte 0 free.
    for (const auto& row : kLogOnPositions) {
        std::set<int> seen(row.begin(), row.end());
        EXPECT_EQ(seen.size(), 32u);
        EXPECT_GE(*seen.begin(), 1);
        EXPECT_LE(*seen.rbegin(), 63);
    }
}

TEST(PasswordBlock, CharactersAtTheVariantsPositionsAndFillerElsewhere) {
    Bytes filler(64);
    // Each filler byte differs from the password characters and from the terminator zero, so a
    // misplaced byte is caught.
    for (int i = 0; i < 64; ++i) filler[i] = static_cast<std::uint8_t>(0x80 + i);
    for (std::uint32_t tick : {0u, 1u, 2u, 7u}) {
        Bytes block = build_password_block("secret", tick, filler);
        ASSERT_EQ(block.size(), 64u);
        unsigned v = tick & 3;
        // Byte 0 names the row in use: tick & 3, so the tick 7 picks row 3.
        EXPECT_EQ(block[0], v);
        const auto& p = kLogOnPositions[v];
        std::set<int> used;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(block[p[i]], static_cast<std::uint8_t>("secret"[i]));
            used.insert(p[i]);
        }
        // A zero follows the last character, at the row's seventh position.
        EXPECT_EQ(block[p[6]], 0);
        used.insert(p[6]);
        // Every position from 1 to 63 that the row did not use keeps the filler byte of the same
        // index.
        for (int i = 1; i < 64; ++i)
            if (!used.count(i)) {
                EXPECT_EQ(block[i], filler[i]) << i;
            }
        EXPECT_EQ(decode_password_block(block), "secret");
    }
}

TEST(PasswordBlock, LongPasswordsAreCutTo32WithoutTerminator) {
    std::string pw(40, 'x');
    // Forty letters, A to Z and then A to N, fill all 32 positions of the row, so no room is left
    // for a terminator.
    for (int i = 0; i < 40; ++i) pw[i] = static_cast<char>('A' + i % 26);
    Bytes block = build_password_block(pw, 3, Bytes(64, 0));
    EXPECT_EQ(decode_password_block(block), pw.substr(0, 32));
}

TEST(PasswordBlock, FillerComesFromTheFileAtTheTickOffset) {
    const std::string path = ::testing::TempDir() + "filler.bin";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // Each byte of the file equals its own offset & 0xFF, so a byte read out shows where it
        // was read from.
        for (int i = 0; i < 300; ++i) std::fputc(i & 0xFF, f);
        std::fclose(f);
    }
    Bytes f = password_filler(path, 0x40000 + 200);  // offset 200 after the mask
    ASSERT_EQ(f.size(), 64u);
    EXPECT_EQ(f[0], 200);
    // The 64 bytes run from offset 200 through offset 263.
    EXPECT_EQ(f[63], (200 + 63) & 0xFF);
    EXPECT_EQ(password_filler(path, 237), Bytes(64, 0));  // 237 + 64 > 300
    // A missing file also gives 64 zero bytes.
    EXPECT_EQ(password_filler("/nonexistent/file", 0), Bytes(64, 0));
}

}  // namespace
}  // namespace ondrel
