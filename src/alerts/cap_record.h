// The CAP-derived alert the unit's network card takes (operation 0x10010): the record with its EAS
// header, call sign and texts, the test header and the default test texts of the CAP debug panel.
#pragma once

#include <cstdint>
#include <string>

#include "config/bytes.h"

namespace ondrel {

inline constexpr std::size_t kCapTextMax = 1800;
// The English length the record claims when the English audio loops (an EAN): a day of seconds.
inline constexpr std::uint32_t kCapLoopedAudioLength = 86400;
inline constexpr std::size_t kCapMinHeaderLength = 42;
inline constexpr std::uint32_t kCapStreamBlock = 4096;
inline constexpr std::uint32_t kCapMinAudioBytes = 32000;
inline constexpr std::uint32_t kCapMaxAudioBytes = 1920000;

struct CapAlert {
    std::uint32_t alert_time = 0;  // seconds since 1970-01-01 UTC, 0 outside the unit's window
    std::uint32_t english_audio_bytes = 0;
    std::uint32_t spanish_audio_bytes = 0;
    bool loop_english = false;  // the record then claims kCapLoopedAudioLength
    bool must_carry = false;
    std::string call_sign;
    std::string header;
    std::string english_text;  // line breaks as CR LF
    std::string spanish_text;
};

// The alert time of a PC clock reading: the time itself inside 2004-07-29 05:00:00 .. 2050-01-01
// 05:00:00 UTC, 0 outside it.
std::uint32_t cap_alert_time(std::int64_t unix_seconds);

// The record bytes: a call sign outside 2..8 characters and texts shorter than 2 are left out, texts
// are cut to 1,800 characters.
Bytes cap_alert_record(const CapAlert& alert);
// The 4 bytes that name the alert in the start command: the record's alert time.
Bytes cap_start_payload(std::uint32_t alert_time);

// Day of the year, hour and minute as the EAS header writes them (JJJHHMM, UTC).
std::string eas_issue_time(std::int64_t unix_seconds);
// The test header: "ZCZC-EAS-RMT-018000+0015-" JJJHHMM "-CAP SOFT-".
std::string cap_test_header(std::int64_t unix_seconds);

std::string cap_default_english_text();
std::string cap_default_spanish_text();

// Line breaks as the unit takes them: every LF not preceded by CR becomes CR LF.
std::string crlf_lines(const std::string& text);

}  // namespace ondrel
