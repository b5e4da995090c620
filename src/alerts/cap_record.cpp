/*
 * Builds the CAP alert record and start payload, the EAS issue time and test header, and
 * line-break conversion for the texts. cap_alert_time turns a clock reading into the time stored
 * in the record and in cap_start_payload, so both name the alert the same way. cap_test_header
 * uses eas_issue_time to stamp the test header, and crlf_lines prepares texts before they enter a
 * CapAlert.
 */
#include "alerts/cap_record.h"

#include <algorithm>
#include <cstdio>

#include "transfer/unit_clock.h"

namespace ondrel {
namespace {

constexpr std::int64_t kAlertTimeFirst = kUnitEpochUnixSeconds + 144392400;  // 2004-07-29 05:00:00
constexpr std::int64_t kAlertTimeLast = kUnitEpochUnixSeconds + 1577941200;  // 2050-01-01 05:00:00

// A text of 0 or 1 characters is sent as empty; anything longer keeps at most kCapTextMax
// characters.
std::string record_text(const std::string& text) {
    return text.size() < 2 ? std::string() : text.substr(0, kCapTextMax);
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::uint32_t cap_alert_time(std::int64_t unix_seconds) {
    // Outside the window the alert time is 0; inside it the seconds themselves are kept, which fit
    // in 32 bits.
    if (unix_seconds < kAlertTimeFirst || unix_seconds > kAlertTimeLast) return 0;
    return static_cast<std::uint32_t>(unix_seconds);
}

Bytes cap_alert_record(const CapAlert& a) {
    // A call sign outside 2..8 characters is sent empty, with length 0 at byte 17.
    const std::string call_sign = a.call_sign.size() >= 2 && a.call_sign.size() <= 8 ? a.call_sign : std::string();
    // Cut so its length fits the 16-bit field at byte 18.
    const std::string header = a.header.substr(0, 0xFFFF);
    const std::string english = record_text(a.english_text);
    const std::string spanish = record_text(a.spanish_text);
    // 24 fixed bytes, then call sign, header, English and Spanish texts; a 4-character call sign,
    // 50-character header and empty texts make 78 bytes.
    Bytes r(24, 0);
    r[0] = 0x0A;
    r[1] = 0x01;
    r[2] = 'A';
    r[3] = 'A';
    put_be32(r, 4, a.alert_time);
    // A looped English clip claims kCapLoopedAudioLength, but only when there is English audio at
    // all.
    put_be32(r, 8, a.loop_english && a.english_audio_bytes > 0 ? kCapLoopedAudioLength : a.english_audio_bytes);
    put_be32(r, 12, a.spanish_audio_bytes);
    r[16] = a.must_carry ? 1 : 0;
    r[17] = static_cast<std::uint8_t>(call_sign.size());
    put_be16(r, 18, static_cast<std::uint16_t>(header.size()));
    put_be16(r, 20, static_cast<std::uint16_t>(english.size()));
    put_be16(r, 22, static_cast<std::uint16_t>(spanish.size()));
    for (const std::string* part : {&call_sign, &header, &english, &spanish}) r.insert(r.end(), part->begin(), part->end());
    return r;
}

Bytes cap_start_payload(std::uint32_t alert_time) {
    Bytes b(4);
    put_be32(b, 0, alert_time);
    return b;
}

std::string eas_issue_time(std::int64_t unix_seconds) {
    const CivilTime t = civil_from_unix(unix_seconds);
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // The leap day counts from March on.
    const int day = kDaysBefore[t.month - 1] + t.day + (t.month > 2 && leap(t.year) ? 1 : 0);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d%02d%02d", day, t.hour, t.minute);
    return buf;
}

std::string cap_test_header(std::int64_t unix_seconds) {
    return "ZCZC-EAS-RMT-018000+0015-" + eas_issue_time(unix_seconds) + "-CAP SOFT-";
}

std::string cap_default_english_text() {
    return "English Alert Text ... CAP-EAS Alert Text derived from the elements of a CAP message.  Warning - a girl "
           "was kidnapped around 8:00AM this morning close to 10th and Meridean.  Be on the lookout for a kidnapped "
           "girl.  A lime-green Dodge mini-van was seen driving away from the scene with a red bumper and a scratch "
           "on the driver side door.  The greater Indianapolis area is under an Amber Alert until 9:00PM tonight.  "
           "Be on the lookout for any suspicious activity ... English text complete.";
}

std::string cap_default_spanish_text() {
    return "No Hablo Ingles ... This is the Spanish alert text derived from the CAP info block marked as Spanish "
           "language.  Advertencia - una nina fue secuestrada alrededor de las 8:00 horas de estapor la manana cerca "
           "de 10 y Meridean. Este atento a una nina secuestrada. The Spanish Amber alert will be in effect until "
           "9:00 PM tonight - please report suspicious activity. This has been the Spanish version of the CAP alert "
           "for all of those that cannot read English...  Spanish text is complete.";
}

std::string crlf_lines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An LF that already follows CR is left alone, so "a\nb\r\nc" becomes "a\r\nb\r\nc"; a
        // lone CR is kept as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace ondrel
