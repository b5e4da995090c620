// The CAP alert record byte for byte, the test header's issue time and the alert-time window.
#include <gtest/gtest.h>

#include "alerts/cap_record.h"

namespace ondrel {
namespace {

Bytes bytes_of(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}
void append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

TEST(CapRecord, ByteExact) {
    CapAlert a;
    a.alert_time = 0x5F5E1000;
    a.english_audio_bytes = 0x00012345;
    a.spanish_audio_bytes = 32000;
    a.must_carry = true;
    a.call_sign = "WXYZ";
    a.header = "ZCZC-EAS-RWT-018097+0015-3441200-CAP SOFT-";
    a.english_text = "Test\r\nline";
    a.spanish_text = "Prueba";
    // The 24-byte fixed part: after four leading bytes come alert_time and the English and Spanish
    // audio lengths as big-endian 32-bit values at offsets 4, 8 and 12 (32000 is 0x00007D00),
    // must_carry at 16, the call-sign length at 17, and 16-bit lengths of header (42), English
    // (10, the CR LF counts as two) and Spanish (6) at 18, 20 and 22.
    Bytes want = bytes_of({0x0A, 0x01, 'A', 'A', 0x5F, 0x5E, 0x10, 0x00, 0x00, 0x01, 0x23, 0x45, 0x00, 0x00, 0x7D,
                           0x00, 1, 4, 0, 42, 0, 10, 0, 6});
    // The variable fields follow end to end, in the same order as their lengths.
    append(want, "WXYZ");
    append(want, a.header);
    append(want, "Test\r\nline");
    append(want, "Prueba");
    EXPECT_EQ(cap_alert_record(a), want);
}

TEST(CapRecord, FieldsLeftOutOrCut) {
    struct Case {
        const char* name;
        std::string call_sign, english, spanish;
        std::size_t call_len, english_len, spanish_len;
    };
    const std::string long_text(2048, 'e');
    // A call sign is kept only at two to eight characters, and a one-character text is dropped; a
    // dropped field gets length 0 and no bytes, while English past 1800 bytes is cut to 1800.
    const Case cases[] = {
        {"one-letter call sign", "W", "ok", "ok", 0, 2, 2},
        {"two-letter call sign", "WX", "ok", "ok", 2, 2, 2},
        {"eight-letter call sign", "CAP_TEST", "ok", "ok", 8, 2, 2},
        {"nine-letter call sign", "CAP_TESTS", "ok", "ok", 0, 2, 2},
        {"one-character texts", "WX", "x", "y", 2, 0, 0},
        {"English over 1800", "WX", long_text, "", 2, 1800, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CapAlert a;
        a.call_sign = k.call_sign;
        a.header = "H";
        a.english_text = k.english;
        a.spanish_text = k.spanish;
        const Bytes r = cap_alert_record(a);
        EXPECT_EQ(r[17], k.call_len);
        EXPECT_EQ(get_be16(r, 20), k.english_len);
        EXPECT_EQ(get_be16(r, 22), k.spanish_len);
        // 24 fixed bytes plus the kept fields; the 1 is the one-character header "H".
        EXPECT_EQ(r.size(), 24 + k.call_len + 1 + k.english_len + k.spanish_len);
    }
}

TEST(CapRecord, LoopedEnglishClaimsADay) {
    CapAlert a;
    a.header = "H";
    a.loop_english = true;
    a.english_audio_bytes = 160000;
    // With loop_english the English length field holds kCapLoopedAudioLength instead of the file
    // size, but only when there is audio to loop.
    EXPECT_EQ(get_be32(cap_alert_record(a), 8), kCapLoopedAudioLength);
    a.english_audio_bytes = 0;  // nothing to loop
    EXPECT_EQ(get_be32(cap_alert_record(a), 8), 0u);
}

TEST(CapRecord, AlertTimeWindow) {
    // An alert_time outside the window becomes 0; checking one second past each end shows that
    // both ends are inclusive.
    EXPECT_EQ(cap_alert_time(1091077199), 0u);  // 2004-07-29 04:59:59
    EXPECT_EQ(cap_alert_time(1091077200), 1091077200u);
    EXPECT_EQ(cap_alert_time(2524626000), 2524626000u);  // 2050-01-01 05:00:00
    EXPECT_EQ(cap_alert_time(2524626001), 0u);
    EXPECT_EQ(cap_start_payload(0x01020304), bytes_of({1, 2, 3, 4}));
}

TEST(CapHeader, IssueTimeDayOfYear) {
    struct Case {
        std::int64_t unix;
        const char* jjjhhmm;
    };
    // Issue time is JJJHHMM, a three-digit day of year followed by hour and minute; a leap day
    // shifts each later date by one, so March 1 is day 61 in a leap year and 60 otherwise.
    const Case cases[] = {
        {1704067200, "0010000"},   // 2024-01-01 00:00
        {1709164740, "0592359"},   // 2024-02-28 23:59
        {1709208000, "0601200"},   // 2024-02-29 12:00, leap day
        {1709251200, "0610000"},   // 2024-03-01: counted from March on
        {1677628800, "0600000"},   // 2023-03-01, not a leap year
        {1735689540, "3662359"},   // 2024-12-31 23:59
        {951825600, "0601200"},    // 2000-02-29 12:00 (2000 is leap)
    };
    for (const Case& k : cases) EXPECT_EQ(eas_issue_time(k.unix), k.jjjhhmm) << k.unix;
    EXPECT_EQ(cap_test_header(1709251200), "ZCZC-EAS-RMT-018000+0015-0610000-CAP SOFT-");
    EXPECT_GE(cap_test_header(0).size(), kCapMinHeaderLength) << "the test header passes the sender's own check";
}

TEST(CapText, LineBreaksAsCrLf) {
    // A lone LF becomes CR LF, and an existing CR LF is not doubled.
    EXPECT_EQ(crlf_lines("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_TRUE(cap_default_english_text().starts_with("English Alert Text ... CAP-EAS"));
    EXPECT_TRUE(cap_default_spanish_text().ends_with("Spanish text is complete."));
}

}  // namespace
}  // namespace ondrel
