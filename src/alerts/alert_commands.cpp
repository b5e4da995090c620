/*
 * Builds the command code and payload bytes for the encoder, audio, terminal, query, test,
 * character generator and network card audio controls. Each function is a pure mapping from
 * control values to bytes, so callers pair a code from the header with the payload built here and
 * send both. Multi-byte numbers go high byte first, except the output mask in the audio test
 * payload, which goes low byte first.
 */
#include "alerts/alert_commands.h"

#include <algorithm>
#include <cstdio>

namespace ondrel::alert_cmd {
namespace {

void append(Bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }
// High byte first: 0x1234 appends 0x12 then 0x34.
void append_be16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
// Keeps only the low 8 bits, so 258 becomes 2 and -1 becomes 0xFF.
std::uint8_t low_byte(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

constexpr std::uint32_t kInternalCgAddress = 0x03E6;

}  // namespace

// The text followed by one terminating 0x00 byte.
Bytes encode_payload(std::string_view header) {
    Bytes b;
    append(b, header);
    b.push_back(0x00);
    return b;
}

// Only the low 16 bits are sent: section 1 gives 0x00 0x01.
Bytes section_payload(int section) {
    Bytes b;
    append_be16(b, static_cast<unsigned>(section) & 0xFFFFu);
    return b;
}

Bytes record_parameters_payload(int section, int source) {
    return {0x00, low_byte(section), 0x00, low_byte(source), 0x00,
            static_cast<std::uint8_t>(section == kEasSection ? 0xE8 : 0x78)};
}

// Only the exact four-character form matches: "Ch 3" gives 3, while "Ch 7", "Ch 10" and "ch 3"
// give nullopt.
std::optional<int> record_source_code(std::string_view item) {
    if (item == "Mic") return 12;
    if (item.size() == 4 && item.substr(0, 3) == "Ch " && item[3] >= '1' && item[3] <= '6') return item[3] - '0';
    return std::nullopt;
}

Bytes audio_switches_payload(bool on) { return {static_cast<std::uint8_t>(on ? 1 : 0)}; }

// The three FSK tones share one command and differ only in the one-byte selector.
CommandWithPayload calibration_tone_start(Tone tone) {
    switch (tone) {
        case Tone::Att853: return {kTone853, {}};
        case Tone::Att960: return {kTone960, {}};
        case Tone::Fsk1562: return {kFskTone, {0x00}};
        case Tone::Fsk2083: return {kFskTone, {0xFF}};
        case Tone::FskPreamble: return {kFskTone, {0xAB}};
        case Tone::Attention: return {kAttentionTonePlay, {}};
    }
    // A value outside the enum yields code 0 with an empty payload.
    return {};
}

// Codes of 0 or below are left out, and a code above 255 keeps its low byte, so 258 sends
// character 2.
std::string terminal_transmit_text(int start_code, std::string_view text, int end_code) {
    std::string s;
    if (start_code > 0) s += static_cast<char>(start_code & 0xFF);
    s += text;
    if (end_code > 0) s += static_cast<char>(end_code & 0xFF);
    return s;
}

int audio_info_file(int value) { return value >= 0 && value <= 3 ? value : 0; }
// Only 60..64 are folded: 61 sends 60, while 59 and 65 are sent as they are.
int gpi_board_number(int value) { return value < 60 || value > 64 ? value : 60; }

// The item is the row of kQueryItems; a row past the table gives code 0 and no payload.
CommandWithPayload query_command(std::size_t item, const ServiceInputs& in) {
    switch (item) {
        case 0: return {0x50004, {}};
        case 1: return {0x50005, {}};
        case 2: return {0x60001, {}};
        case 3: return {0x60002, {}};
        case 4: return {0x60005, section_payload(audio_info_file(in.test_value))};
        case 5: {
            Bytes b;
            // The board number as decimal text followed by two spaces: 7 sends "7  ".
            append(b, std::to_string(gpi_board_number(in.test_value)) + "  ");
            return {kGpiBoardQuery, b};
        }
        default: return {};
    }
}

CommandWithPayload test_command(std::size_t item, const ServiceInputs& in) {
    switch (item) {
        case 0: return {3, {}};
        case 1: return {4, {}};
        case 2: return {0x40011, {'y', 'S', 'y', 'Y', 0x1C, 'i', 'N', 'i'}};
        case 3: {
            // The value goes as 4 bytes high first, so -1 sends FF FF FF FF.
            const auto v = static_cast<std::uint32_t>(in.test_value);
            return {0x60006, {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                              static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}};
        }
        case 4: return {0x60007, {}};
        case 5: {
            Bytes b;
            append(b, in.text);
            return {kGpiAesCommand, b};
        }
        case 6: {
            Bytes b{0x00, low_byte(in.test_value)};
            // The text follows only when the value is 8.
            if (in.test_value == 8) append(b, in.text);
            return {kAesBootloaderCommand, b};
        }
        case 7: {
            Bytes b{low_byte(in.start_code), low_byte(in.end_code)};
            // The 16-bit value is inserted only when the start code is 1, between the two codes
            // and the text.
            if (in.start_code == 1) append_be16(b, static_cast<unsigned>(in.test_value) & 0xFFFFu);
            append(b, in.text);
            return {0x6000D, b};
        }
        default: return {};
    }
}

// Rows 5..7, the last three of kTestItems.
bool test_needs_log_on(std::size_t item) { return item >= 5 && item < kTestItems.size(); }

const std::array<std::string, 14>& test_output_items() {
    // The labels are built once, on the first call, and kept for later calls.
    static const std::array<std::string, 14> items = [] {
        std::array<std::string, 14> a;
        char buf[16];
        for (int i = 0; i < 10; ++i) {
            std::snprintf(buf, sizeof buf, "TTL %02d", i + 1);
            a[static_cast<std::size_t>(i)] = buf;
        }
        for (int i = 0; i < 4; ++i) {
            std::snprintf(buf, sizeof buf, "C.C. %02d", i + 1);
            a[static_cast<std::size_t>(10 + i)] = buf;
        }
        return a;
    }();
    return items;
}

std::uint32_t output_mask(const std::vector<int>& checked) {
    std::uint32_t mask = 0;
    for (int n : checked)
        if (n >= 0 && n < 32) mask |= 1u << n;
    return mask;
}

Bytes audio_test_start_payload(int message, std::uint32_t mask) {
    // Message 0..3 is sent as 1..4; only the low 16 bits of the mask go, low byte first.
    return {low_byte(message + 1), static_cast<std::uint8_t>(mask & 0xFF), static_cast<std::uint8_t>((mask >> 8) & 0xFF),
            0x00};
}
Bytes audio_test_stop_payload() { return Bytes(4, 0x00); }

Bytes cg_test_start_payload(CgMode mode, bool attention_tone, CgTarget target, std::uint32_t mask,
                            std::string_view text) {
    unsigned mode_word = static_cast<unsigned>(mode);
    // Caption (2) with the tone and target All gives 0xC2.
    if (attention_tone) mode_word += 0x80;
    if (target != CgTarget::ExternalOnly) mode_word += 0x40;
    // Mode, output mask, the internal generator's address (or 0), no hub sites.
    Bytes b(12, 0x00);
    put_be16(b, 0, static_cast<std::uint16_t>(mode_word));
    put_be16(b, 2, static_cast<std::uint16_t>(mask & 0xFFFFu));
    // Without InternalOnly the address field stays 0.
    if (target == CgTarget::InternalOnly) put_be32(b, 4, kInternalCgAddress);
    switch (mode) {
        case CgMode::AlignmentPage: b.push_back(0x00); break;
        // The caption text is cut to 25 characters, while crawl text is appended as given.
        case CgMode::Caption: append(b, text.substr(0, kCaptionTextLimit)); break;
        case CgMode::Crawl: append(b, text); break;
    }
    return b;
}
Bytes cg_test_stop_payload() { return Bytes(14, 0x00); }

int nic_audio_file(const NicAudioItem& item, int value) {
    // A value outside the item's range becomes its fallback: "Get Audio Length" with 7 sends file
    // 1.
    return value >= item.first_file && value <= item.last_file ? value : item.fallback_file;
}

Bytes nic_audio_payload(int file) { return {0x00, 0x00, 0x00, low_byte(file)}; }

std::string nic_audio_line(const NicAudioItem& item, int shown_value, std::int32_t reply_code) {
    // The reply code is shown unsigned, so -1 prints as 4294967295.
    return std::string(item.label) + "File = " + std::to_string(shown_value) +
           "; Status = " + std::to_string(static_cast<std::uint32_t>(reply_code));
}

}  // namespace ondrel::alert_cmd
