/*
 * Checks the alert command builders byte for byte. A parameter table runs `query_command`,
 * `test_command` and `calibration_tone_start` cases, each comparing the command code and the
 * payload as hex digits. Separate tests pin the encoder, recording, terminal, audio-test,
 * character-generator and network-card payloads, plus which tests need a log-on. Each expected
 * value is a literal, so any change to a builder's layout shows up here.
 */
#include "alerts/alert_commands.h"

#include <gtest/gtest.h>

#include "link/frames.h"

namespace ondrel::alert_cmd {
namespace {

// Copies the characters with no terminating zero, so "60  " is exactly four bytes.
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct PayloadCase {
    const char* label;
    CommandWithPayload built;
    CommandCode code;
    Bytes payload;
};
// Lets gtest print a failing case by its label instead of dumping the whole struct.
void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.label; }

// Defaults of text "AB", start 1 and end 4 are what the bootloader and file-wrap cases rely on
// when they pass only a value.
ServiceInputs inputs(int value, std::string text = "AB", int start = 1, int end = 4) {
    return ServiceInputs{value, std::move(text), start, end};
}

class PayloadTable : public testing::TestWithParam<PayloadCase> {};

TEST_P(PayloadTable, BuildsCodeAndBytes) {
    const PayloadCase& c = GetParam();
    EXPECT_EQ(c.built.code, c.code);
    // Comparing hex strings makes a mismatch readable as digits rather than as raw byte vectors.
    EXPECT_EQ(hex_digits(c.built.payload), hex_digits(c.payload));
}

// Values 62 and 70 show the GPI query asking for 60 and 70, space-padded to four characters. Audio
// file 5 is sent as file 0, and bootloader value 8 appends the text while value 7 does not.
INSTANTIATE_TEST_SUITE_P(
    Commands, PayloadTable,
    testing::Values(
        PayloadCase{"gpi_board_62_asks_60", query_command(5, inputs(62)), 0x30006, text_bytes("60  ")},
        PayloadCase{"gpi_board_70_asks_70", query_command(5, inputs(70)), 0x30006, text_bytes("70  ")},
        PayloadCase{"gpi_board_59_asks_59", query_command(5, inputs(59)), 0x30006, text_bytes("59  ")},
        PayloadCase{"audio_file_5_asks_file_0", query_command(4, inputs(5)), 0x60005, {0x00, 0x00}},
        PayloadCase{"audio_file_3", query_command(4, inputs(3)), 0x60005, {0x00, 0x03}},
        PayloadCase{"salvect_version", query_command(0, inputs(0)), 0x50004, {}},
        PayloadCase{"init_cfg_file", test_command(2, inputs(0)), 0x40011, {'y', 'S', 'y', 'Y', 0x1C, 'i', 'N', 'i'}},
        PayloadCase{"clock_correction", test_command(3, inputs(0x1234)), 0x60006, {0x00, 0x00, 0x12, 0x34}},
        PayloadCase{"gpi_aes_text", test_command(5, inputs(0, "XY")), 0x30007, text_bytes("XY")},
        PayloadCase{"aes_bootloader_without_text", test_command(6, inputs(7)), 0x30008, {0x00, 0x07}},
        PayloadCase{"aes_bootloader_8_with_text", test_command(6, inputs(8)), 0x30008, {0x00, 0x08, 'A', 'B'}},
        PayloadCase{"file_wrap_start_1_carries_value", test_command(7, inputs(0x0102, "Z", 1, 4)), 0x6000D,
                    {0x01, 0x04, 0x01, 0x02, 'Z'}},
        PayloadCase{"file_wrap_start_2_no_value", test_command(7, inputs(0x0102, "Z", 2, 4)), 0x6000D,
                    {0x02, 0x04, 'Z'}},
        PayloadCase{"fsk_preamble", calibration_tone_start(Tone::FskPreamble), 0x20009, {0xAB}},
        PayloadCase{"fsk_2083", calibration_tone_start(Tone::Fsk2083), 0x20009, {0xFF}},
        PayloadCase{"att_960", calibration_tone_start(Tone::Att960), 0x2000B, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AlertPayloads, EncoderAndRecordingBytes) {
    // The encoder payload ends with a zero byte after the text, and a section number is sent as
    // two big-endian bytes.
    EXPECT_EQ(hex_digits(encode_payload("NNNN")), "4E4E4E4E00");
    EXPECT_EQ(hex_digits(section_payload(3)), "0003");
    EXPECT_EQ(hex_digits(record_parameters_payload(1, 12)), "0001000C00E8");
    EXPECT_EQ(hex_digits(record_parameters_payload(2, 6)), "000200060078");
    EXPECT_EQ(record_source_code("Mic"), 12);
    EXPECT_EQ(record_source_code("Ch 6"), 6);
    // Only the source names shown map to codes. "Ch 7" gives no code at all.
    EXPECT_EQ(record_source_code("Ch 7"), std::nullopt);
}

TEST(AlertPayloads, OnlyTheLastThreeTestsLogOn) {
    // Every test item from index 5 onward needs a log-on, and none before it. The item's text is
    // printed on failure.
    for (std::size_t i = 0; i < kTestItems.size(); ++i) EXPECT_EQ(test_needs_log_on(i), i >= 5) << kTestItems[i];
}

TEST(AlertPayloads, TerminalTextSkipsZeroCodes) {
    EXPECT_EQ(terminal_transmit_text(0, "", 0), "");
    // A zero start or end code adds nothing. Code 1 is written before the text and code 4 after
    // it, as raw characters.
    EXPECT_EQ(terminal_transmit_text(1, "EAS+|ABORT|", 4), "\001EAS+|ABORT|\004");
    EXPECT_EQ(terminal_transmit_text(0, "AT", 13), "AT\r");
}

TEST(AlertPayloads, AudioTestMasksAndMessages) {
    const std::uint32_t mask = output_mask({0, 9, 13});  // TTL 01, TTL 10, C.C. 04
    // Bits 0, 9 and 13 give 0x0001 + 0x0200 + 0x2000 = 0x2201.
    EXPECT_EQ(mask, 0x2201u);
    EXPECT_EQ(hex_digits(audio_test_start_payload(2, mask)), "03012200");
    EXPECT_EQ(hex_digits(audio_test_stop_payload()), "00000000");
    EXPECT_EQ(test_output_items().front(), "TTL 01");
    EXPECT_EQ(test_output_items().back(), "C.C. 04");
}

TEST(AlertPayloads, CharacterGeneratorTest) {
    const std::string thirty(30, 'x');
    Bytes caption = cg_test_start_payload(CgMode::Caption, false, CgTarget::All, 0x0003, thirty);
    EXPECT_EQ(hex_digits(Bytes(caption.begin(), caption.begin() + 12)), "004200030000000000000000");
    // A caption's 30 characters are cut to 25 behind the 12-byte header. A crawl keeps all 30, and
    // the alignment page ignores its text entirely.
    EXPECT_EQ(caption.size(), 12u + 25u) << "a caption carries at most 25 characters";

    Bytes internal = cg_test_start_payload(CgMode::AlignmentPage, true, CgTarget::InternalOnly, 0x2000, "ignored");
    EXPECT_EQ(hex_digits(internal), "00C12000000003E60000000000");

    Bytes crawl = cg_test_start_payload(CgMode::Crawl, false, CgTarget::ExternalOnly, 0, thirty);
    EXPECT_EQ(hex_digits(Bytes(crawl.begin(), crawl.begin() + 2)), "0003");
    EXPECT_EQ(crawl.size(), 12u + 30u);
    EXPECT_EQ(cg_test_stop_payload(), Bytes(14, 0));
}

TEST(AlertPayloads, NetworkCardAudioFilesAndStatusLine) {
    EXPECT_EQ(nic_audio_file(kNicAudioItems[0], 4), 0);
    EXPECT_EQ(nic_audio_file(kNicAudioItems[1], 5), 5);
    EXPECT_EQ(nic_audio_file(kNicAudioItems[2], 4), 1);
    EXPECT_EQ(hex_digits(nic_audio_payload(3)), "00000003");
    // -101 is printed as an unsigned 32-bit value: 4294967296 - 101 = 4294967195.
    EXPECT_EQ(nic_audio_line(kNicAudioItems[0], 1, -101), "Play NIC Audio File: File = 1; Status = 4294967195");
}

}  // namespace
}  // namespace ondrel::alert_cmd
