// The stand-in unit as an encoder: the alert it is airing, its tones, playback, recording and audio
// switches, and the service commands (queries, tests, debug commands, audio and character
// generator tests, network card audio). Commands that change the unit's state over a binary frame
// need an open session in the value field (else reply -7); abort, reset, the boot loader and the
// queries go without one.
//
// ENCODE takes "EEE-0SSCCC…+HHMM-" and a 0x00 byte (-2 for anything else); "NNNN" ends the alert.
// The alert airs until its duration has passed, an EOM or ABORT ends it, or the unit is reset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "unit_engine.h"

namespace ondrel::sim {

struct SimAlert {
    std::string header;  // as sent, without the 0x00
    std::string aired_header;  // the whole header the unit sent ("ZCZC-…")
    std::string event;
    std::vector<std::uint32_t> locations;
    int duration_minutes = 0;
    std::int64_t started_unix = 0;
};

struct SimEncoder {
    std::optional<SimAlert> airing;
    int alerts = 0, eoms = 0, aborts = 0, resets = 0, boot_loader_entries = 0, aflash_inits = 0;
    CommandCode calibration_tone = 0;  // 0: none; else the command that started it
    std::uint8_t fsk_tone = 0;         // the FSK tone's byte while an FSK tone plays
    bool attention_tone = false;
    int playing_section = 0;  // 0: none
    int recording_section = 0;
    int record_source = 0;
    std::uint8_t record_rate = 0;
    bool audio_switches = false;
    bool audio_test = false;
    bool cg_test = false;
    std::string cg_text;
    std::uint32_t clock_correction = 0;
    // The unit's audio files for the network card commands (length by file number 1..5).
    std::vector<std::uint32_t> nic_audio_lengths = {0, 48000, 96000, 0, 12000, 0};
    std::uint32_t nic_audio_buffer = 65536;
    int nic_audio_file = -1;  // the file the network card plays; -1: none
    // Added to the PC clock's seconds: the tests move time on to let an alert expire.
    std::int64_t clock_offset_s = 0;
};

// This unit's encoder state (created on first use).
SimEncoder& encoder_state(UnitEngine& unit);
// The alert on the air now: none once its duration has passed.
const SimAlert* airing_alert(UnitEngine& unit);

}  // namespace ondrel::sim
