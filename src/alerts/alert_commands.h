// The commands of the encoder controls and the service tools, with their payloads byte for byte
// (multi-byte numbers big-endian).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"
#include "link/command_codes.h"

namespace ondrel::alert_cmd {

// ---- Encoder, abort and reset ----
inline constexpr CommandCode kBootLoader = 0x10001;
inline constexpr CommandCode kEncode = 0x10002;
inline constexpr CommandCode kReset = 0x10003;
inline constexpr CommandCode kAbort = 0x10004;
// ---- Audio ----
inline constexpr CommandCode kAttentionToneStop = 0x20001;
inline constexpr CommandCode kAttentionTonePlay = 0x20002;
inline constexpr CommandCode kRecordStart = 0x20003;
inline constexpr CommandCode kRecordParameters = 0x20004;
inline constexpr CommandCode kRecordStop = 0x20005;
inline constexpr CommandCode kPlaySection = 0x20007;
inline constexpr CommandCode kPlayStop = 0x20008;
inline constexpr CommandCode kFskTone = 0x20009;
inline constexpr CommandCode kTone853 = 0x2000A;
inline constexpr CommandCode kTone960 = 0x2000B;
inline constexpr CommandCode kCalibrationToneStop = 0x2000C;
inline constexpr CommandCode kNicAudioPlay = 0x20014;
inline constexpr CommandCode kAflashInit = 0x2001F;
inline constexpr CommandCode kAflashFirstInit = 0x20020;
inline constexpr CommandCode kAudioSwitches = 0x30005;
// ---- Service tests ----
inline constexpr CommandCode kGpiBoardQuery = 0x30006;
inline constexpr CommandCode kGpiAesCommand = 0x30007;
inline constexpr CommandCode kAesBootloaderCommand = 0x30008;
inline constexpr CommandCode kAudioTest = 0x3000C;
inline constexpr CommandCode kCgTest = 0x3000D;
inline constexpr CommandCode kNicAudioLength = 0xC000C;
inline constexpr CommandCode kNicAudioBuffer = 0xC000D;

// The header (or "NNNN") and one 0x00 byte.
Bytes encode_payload(std::string_view header);
// A section number (1 "EAS" .. 4 "User 3") in 2 bytes.
Bytes section_payload(int section);
inline constexpr int kEasSection = 1;
// 0x00, section, 0x00, source, 0x00, then 0xE8 for the EAS section or 0x78 for a user section.
Bytes record_parameters_payload(int section, int source);
// "Mic" is source 12, "Ch 1".."Ch 6" are 1..6; nullopt for anything else.
std::optional<int> record_source_code(std::string_view item);
Bytes audio_switches_payload(bool on);

// The tones of the Audio tab's list, in its order.
enum class Tone { Att853, Att960, Fsk1562, Fsk2083, Attention, FskPreamble };
inline constexpr std::array<std::string_view, 6> kToneItems = {"ATT 853Hz",      "ATT 960Hz",      "FSK 1562.5Hz",
                                                               "FSK 2083.3Hz",   "Attention Tone", "FSK Preamble"};
struct CommandWithPayload {
    CommandCode code = 0;
    Bytes payload;
};
// The command that starts a calibration tone (not the attention tone, which has its own pair).
CommandWithPayload calibration_tone_start(Tone tone);

// ---- Terminal ----
// The start code (when above 0), the text, the end code (when above 0).
std::string terminal_transmit_text(int start_code, std::string_view text, int end_code);

// ---- Query and test tables ----
inline constexpr std::array<std::string_view, 6> kQueryItems = {"Salvect Version",   "CG Version",
                                                                "AFLASH Bad Blocks", "AFLASH Read Map",
                                                                "Audio File Info",   "Query GPI Board"};
inline constexpr std::array<std::string_view, 8> kTestItems = {
    "Force Bad Blocks",       "Restore Bad Blocks",    "INIT CFG FILE",       "Force Clock Correction",
    "Force Auto-RWT",         "Exp GPI AES Command",   "AES Bootloader Command", "Test File Wrap"};

// What the service page's controls hold when a query or test is built.
struct ServiceInputs {
    int test_value = 0;  // spnTest
    std::string text;    // edTerm
    int start_code = 1;  // spnStartCode
    int end_code = 4;    // spnEndCode
};
CommandWithPayload query_command(std::size_t item, const ServiceInputs& in);
CommandWithPayload test_command(std::size_t item, const ServiceInputs& in);
// The last three tests change the unit and go with a session.
bool test_needs_log_on(std::size_t item);
// The file the "Audio File Info" query asks for: the value when 0..3, else 0.
int audio_info_file(int value);
// The GPI board number sent: the value when below 60 or above 64, else 60.
int gpi_board_number(int value);

// ---- Audio and character generator tests ----
inline constexpr std::array<std::string_view, 4> kAudioTestMessages = {"Attention Tone", "FSK Preamble", "EAS Audio",
                                                                       "Tune-To Audio"};
// "TTL 01".."TTL 10", "C.C. 01".."C.C. 04".
const std::array<std::string, 14>& test_output_items();
// Bit n set when entry n is checked (at most 32 entries).
std::uint32_t output_mask(const std::vector<int>& checked);
// message: 0..3 in the order of kAudioTestMessages.
Bytes audio_test_start_payload(int message, std::uint32_t mask);
Bytes audio_test_stop_payload();

enum class CgMode { AlignmentPage = 1, Caption = 2, Crawl = 3 };
inline constexpr std::array<std::string_view, 3> kCgModeItems = {"Alignment Page", "Caption", "Crawl"};
enum class CgTarget { All, InternalOnly, ExternalOnly };
inline constexpr std::array<std::string_view, 3> kCgTargetItems = {"All CGs", "Internal CG Only", "External CGs Only"};
inline constexpr std::size_t kCaptionTextLimit = 25;
inline constexpr std::size_t kCgTextLimit = 1000;
Bytes cg_test_start_payload(CgMode mode, bool attention_tone, CgTarget target, std::uint32_t mask,
                            std::string_view text);
Bytes cg_test_stop_payload();

// ---- Network card audio ----
struct NicAudioItem {
    std::string_view item;
    CommandCode code;
    int first_file, last_file, fallback_file;
    std::string_view label;
};
inline constexpr std::array<NicAudioItem, 3> kNicAudioItems = {{
    {"Play Audio", kNicAudioPlay, 0, 3, 0, "Play NIC Audio File: "},
    {"Get Audio Length", kNicAudioLength, 1, 5, 1, "Query NIC Audio File Length: "},
    {"Get available audio buffer", kNicAudioBuffer, 1, 3, 1, "Query NIC Audio Buffer Available: "},
}};
int nic_audio_file(const NicAudioItem& item, int value);
Bytes nic_audio_payload(int file);
// "Play NIC Audio File: File = 1; Status = 4294967195"
std::string nic_audio_line(const NicAudioItem& item, int shown_value, std::int32_t reply_code);

}  // namespace ondrel::alert_cmd
