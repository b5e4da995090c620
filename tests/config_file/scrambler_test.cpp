// Known answers for the configuration scrambler, worked out by hand from its rule: with p = seed AND
// 1023, each byte b becomes b XOR K[p] XOR K[p + 1024], and p steps on modulo 1,024. The key entries
// used are K[0] = 84, K[1] = C7, K[2] = 82, K[1022] = 84, K[1023] = F4, K[1024] = B4, K[1025] = 66,
// K[1026] = 5B, K[2046] = BA, K[2047] = 02. Round trips alone would pass a scrambler that both sides
// got wrong the same way; these pin the table's halves, the seed's masking and the wrap.
#include <gtest/gtest.h>

#include "config/scrambler.h"

namespace ondrel {
namespace {

TEST(Scrambler, KnownAnswers) {
    struct Case {
        const char* what;
        std::uint16_t seed;
        Bytes plain;
        Bytes scrambled;
    };
    const Case cases[] = {
        // 84^B4, C7^66, 82^5B
        {"seed 0 over zeros gives the two halves' XOR", 0, {0x00, 0x00, 0x00}, {0x30, 0xA1, 0xD9}},
        // 84^BA, F4^02, then back to the first entries: 84^B4
        {"the position wraps from 1023 to 0", 1022, {0x00, 0x00, 0x00}, {0x3E, 0xF6, 0x30}},
        // p = FFFF AND 3FF = 1023: 41^F6, 42^30
        {"only the seed's low 10 bits position", 0xFFFF, {0x41, 0x42}, {0xB7, 0x72}},
        {"seed 1024 is seed 0", 1024, {0x00, 0x00, 0x00}, {0x30, 0xA1, 0xD9}},
    };
    for (const Case& c : cases) {
        Bytes data = c.plain;
        scramble(data, c.seed);
        EXPECT_EQ(data, c.scrambled) << c.what;
        scramble(data, c.seed);
        EXPECT_EQ(data, c.plain) << c.what << ": the same call unscrambles";
    }
}

}  // namespace
}  // namespace ondrel
