/*
 * Checks the helpers that write and read the text log file a log download produces, and those that
 * build and parse the unit's log-size and log-record messages. Header and file-name helpers
 * produce the text written at the start of each download. A closing marker stores a last index and
 * time stamp; resume_time_stamp, last_stored_record, holds_record, closing_marker_tail_length and
 * closing_marker_cut read that text or cut it back. The byte-level tests build requests and
 * replies with bytes() and check big-endian fields, short replies and the index at which a
 * download starts or continues.
 */
#include "logs/log_file_format.h"

#include <gtest/gtest.h>

#include <string>

namespace ondrel {
namespace {

// The rule between entries: every expected header is CRLF, these 80 asterisks, then CRLF.
const std::string kStars(80, '*');

// Keeps only the low 8 bits of each value; every literal passed here lies in 0..255.
Bytes bytes(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// Version words hold the major number in the high 16 bits and the minor in the low 16, with the
// minor printed as two digits: (7<<16)|5 prints as "7.05". Without a filter, the record count goes
// into the title line.
TEST(LogFileFormat, DownloadHeaderWithCountOrFilter) {
    LogHeaderInfo info;
    info.local_time = "1/15/2009 12:34:56 PM";
    info.record_count = 42;
    info.firmware_version = (7u << 16) | 5;
    EXPECT_EQ(log_download_header(info),
              "\r\n" + kStars + "\r\n" +
                  "1/15/2009 12:34:56 PM Download Encoder/Decoder Log, 42 Records\r\n"
                  "Configuration Software Version 8.09\r\n"
                  "EAS Encoder/Decoder Firmware Version 7.05\r\n");

    // Once a filter is set, the expected title drops the record count and the filter's description
    // follows on its own line. The network card version, (2<<16)|13, adds a last line reading
    // "2.13".
    info.filter = log_filter(LogFilterKind::AlertStatus);
    info.network_card_version = (2u << 16) | 13;
    EXPECT_EQ(log_download_header(info),
              "\r\n" + kStars + "\r\n" +
                  "1/15/2009 12:34:56 PM Download Encoder/Decoder Log\r\n"
                  "Alert Playback Status Information Only\r\n"
                  "Configuration Software Version 8.09\r\n"
                  "EAS Encoder/Decoder Firmware Version 7.05\r\n"
                  "Torvel Firmware Version 2.13\r\n");
}

// The coded form puts one space before the time text and writes only the rule and the title line,
// with no version lines.
TEST(LogFileFormat, CodedDownloadHeader) {
    EXPECT_EQ(coded_log_download_header("1/15/2009 12:34:56 PM", 7),
              "\r\n" + kStars + "\r\n" + " 1/15/2009 12:34:56 PM Download Encoder/Decoder Log, 7 Records\r\n");
}

// Each filter is an inclusive range of record types: both ends match and the values one outside do
// not. All yields no filter at all, and out-of-range kind numbers on either side (-1 and 5) fall
// back to All.
TEST(LogFileFormat, Filters) {
    EXPECT_FALSE(log_filter(LogFilterKind::All).has_value());
    struct Row {
        LogFilterKind kind;
        int lowest, highest;
        const char* description;
    };
    const Row rows[] = {
        {LogFilterKind::AllAlertActivity, 60, 69, "All Alert Activity Information"},
        {LogFilterKind::AlertRxTx, 64, 69, "Receive and Transmit Alert Information Only"},
        {LogFilterKind::AlertStatus, 60, 62, "Alert Playback Status Information Only"},
        {LogFilterKind::SystemStatus, 51, 57, "System Activity Information Only"},
    };
    for (const Row& r : rows) {
        auto f = log_filter(r.kind);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->lowest_type, r.lowest);
        EXPECT_EQ(f->highest_type, r.highest);
        EXPECT_EQ(f->description, r.description);
        EXPECT_TRUE(f->matches(static_cast<std::uint16_t>(r.lowest)));
        EXPECT_TRUE(f->matches(static_cast<std::uint16_t>(r.highest)));
        EXPECT_FALSE(f->matches(static_cast<std::uint16_t>(r.lowest - 1)));
        EXPECT_FALSE(f->matches(static_cast<std::uint16_t>(r.highest + 1)));
    }
    EXPECT_EQ(log_filter_kind(3), LogFilterKind::AlertStatus);
    EXPECT_EQ(log_filter_kind(-1), LogFilterKind::All);
    EXPECT_EQ(log_filter_kind(5), LogFilterKind::All);
}

// An empty site name falls back to a fixed default base name; the receive log inserts "_com"
// before ".log" in both cases.
TEST(LogFileFormat, FileNames) {
    EXPECT_EQ(log_file_name("Main Street"), "Main Street.log");
    EXPECT_EQ(receive_log_file_name("Main Street"), "Main Street_com.log");
    EXPECT_EQ(log_file_name(""), "default_ondrel_config.log");
    EXPECT_EQ(receive_log_file_name(""), "default_ondrel_config_com.log");
}

// The marker writes the index as 4 and the time stamp as 8 upper-case hex digits, zero-padded, so
// 0x1A becomes "001A". Parsing rejects a time stamp cut to four digits, a non-hex character and
// empty fields.
TEST(LogFileFormat, ClosingMarkerRoundTrip) {
    std::string marker = log_closing_marker({0x1A, 0x0ABCDEF0});
    EXPECT_EQ(marker, "\r\n<<LAST LOG = 001A, 0ABCDEF0>>");
    auto parsed = parse_closing_marker(marker);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->last_index, 0x1A);
    EXPECT_EQ(parsed->time_stamp, 0x0ABCDEF0u);

    EXPECT_FALSE(parse_closing_marker("no marker here").has_value());
    EXPECT_FALSE(parse_closing_marker("<<LAST LOG = 001A, 0ABC>>").has_value());      // digits cut short
    EXPECT_FALSE(parse_closing_marker("<<LAST LOG = 001A, 0ABCDEFG>>").has_value());  // not hexadecimal
    EXPECT_FALSE(parse_closing_marker("<<LAST LOG = >>").has_value());
}

// Only a marker on the final line counts: one trailing CRLF is allowed, but any text after it
// means there is no resume point. The four boundary checks show the accepted range is inclusive at
// both kFirstValidLogTimeStamp and kLastValidLogTimeStamp; a stamp outside it gives no resume
// point.
TEST(LogFileFormat, ResumeTimeStampComesFromTheLastLineOnly) {
    const std::string body = "\r\n" + kStars + "\r\nrecord text";
    const std::uint32_t valid = 300000000;  // 0x11E1A300
    EXPECT_EQ(resume_time_stamp(body + log_closing_marker({5, valid})), valid);
    EXPECT_EQ(resume_time_stamp(body + log_closing_marker({5, valid}) + "\r\n"), valid);
    EXPECT_FALSE(resume_time_stamp(body + log_closing_marker({5, valid}) + "\r\nmore").has_value());
    EXPECT_FALSE(resume_time_stamp(body).has_value());
    EXPECT_FALSE(resume_time_stamp("").has_value());
    // Outside 144392400..1577941199 the marker is ignored and the whole log is fetched.
    EXPECT_FALSE(resume_time_stamp(body + log_closing_marker({5, kFirstValidLogTimeStamp - 1})).has_value());
    EXPECT_FALSE(resume_time_stamp(body + log_closing_marker({5, kLastValidLogTimeStamp + 1})).has_value());
    EXPECT_EQ(resume_time_stamp(body + log_closing_marker({5, kFirstValidLogTimeStamp})), kFirstValidLogTimeStamp);
    EXPECT_EQ(resume_time_stamp(body + log_closing_marker({5, kLastValidLogTimeStamp})), kLastValidLogTimeStamp);
}

// last_stored_record returns the text after the last separator, ignoring an empty trailing record,
// download headers and unreadable-record text. It gives nothing for a header alone or for text
// without separators. Once the tail ends in a closing marker it also gives nothing, even for a
// time stamp that resume_time_stamp would reject.
TEST(LogFileFormat, LastStoredRecordOfAFileWithoutMarker) {
    const std::string sep = std::string(log_separator());
    const std::string header = sep + "12/12/26 10:00 Download Encoder/Decoder Log, 3 Records\r\nConfiguration Software "
                                     "Version 8.09\r\n";
    struct Case {
        const char* what;
        std::string tail;
        std::optional<std::string> last;
    };
    const Case cases[] = {
        {"records after a header", header + sep + "first\r\nline" + sep + "second", "second"},
        {"a separator whose record is missing", header + sep + "first" + sep, "first"},
        {"a header after records", sep + "older" + header, "older"},
        {"a record that could not be read", sep + "read" + sep + unreadable_record_text(7, "No Reply"), "read"},
        {"a header alone", header, std::nullopt},
        {"a closing marker", header + sep + "first\r\n<<LAST LOG = 0002, 23C34600>>", std::nullopt},
        {"a marker out of range still decides", sep + "first\r\n<<LAST LOG = 0002, 00000010>>", std::nullopt},
        {"text without separators", "hand-written notes", std::nullopt},
    };
    for (const Case& k : cases) EXPECT_EQ(last_stored_record(k.tail), k.last) << k.what;
}

// Matching is by whole record: the text must follow a separator and end at the next separator, a
// CRLF, the closing marker or the end. A prefix of a longer record, a clipped text and a different
// time all fail, and text with no separator in front of it never counts.
TEST(LogFileFormat, HoldsRecordMatchesWholeRecordsOnly) {
    const std::string sep = std::string(log_separator());
    const std::string tail = sep + "10:00 Boot-Up\r\nDSP Error" + sep + "10:00 EOM" + "\r\n<<LAST LOG = 0003, 23C34600>>";
    struct Case {
        const char* text;
        bool held;
    };
    for (const Case& k : {Case{"10:00 Boot-Up\r\nDSP Error", true}, Case{"10:00 EOM", true},
                          Case{"10:00 Boot-Up", false},  // the start of a longer record
                          Case{"10:00 EO", false}, Case{"10:01 EOM", false}}) {
        EXPECT_EQ(holds_record(tail, k.text), k.held) << k.text;
    }
    EXPECT_TRUE(holds_record(sep + "last", "last"));
    EXPECT_TRUE(holds_record(sep + "last\r\n", "last"));
    EXPECT_FALSE(holds_record("last", "last"));
}

// The tail length is how many bytes at the end are read to look for the marker: 37 here, 29 for
// the 31-byte marker on its own (the marker without its leading CRLF), and 0 for 28 bytes. The cut
// is an offset into the whole file that keeps the CRLF in front of "<<", which is why the lone
// marker cuts at 2. A body with no marker gives no cut.
TEST(LogFileFormat, ClosingMarkerIsCutBeforeTheNextHeader) {
    const std::string body = "\r\n" + kStars + "\r\nrecord text";
    const std::string file = body + log_closing_marker({5, 300000000});
    std::size_t tail_len = closing_marker_tail_length(file.size());
    EXPECT_EQ(tail_len, 37u);
    auto cut = closing_marker_cut(file.size(), std::string_view(file).substr(file.size() - tail_len));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(file.substr(0, *cut), body + "\r\n");  // the line break in front of the marker stays

    // A file holding just the marker (31 bytes) is read through its last 29 bytes.
    const std::string alone = log_closing_marker({5, 300000000});
    EXPECT_EQ(closing_marker_tail_length(alone.size()), 29u);
    auto cut_alone = closing_marker_cut(alone.size(), std::string_view(alone).substr(alone.size() - 29));
    ASSERT_TRUE(cut_alone.has_value());
    EXPECT_EQ(*cut_alone, 2u);

    EXPECT_EQ(closing_marker_tail_length(28), 0u);
    EXPECT_FALSE(closing_marker_cut(body.size(), std::string_view(body).substr(body.size() - 37)).has_value());
}

// Only (3, 2) with a stamp one above kFirstValidLogTimeStamp passes. Dropping either count to 1,
// or the stamp to exactly kFirstValidLogTimeStamp, blocks the marker.
TEST(LogFileFormat, ClosingMarkerIsWrittenOnlyAfterARealDownload) {
    EXPECT_TRUE(should_write_closing_marker(3, 2, kFirstValidLogTimeStamp + 1));
    EXPECT_FALSE(should_write_closing_marker(1, 5, kFirstValidLogTimeStamp + 1));
    EXPECT_FALSE(should_write_closing_marker(3, 1, kFirstValidLogTimeStamp + 1));
    EXPECT_FALSE(should_write_closing_marker(3, 5, kFirstValidLogTimeStamp));
}

// The request grows with what it carries: nothing for neither, a four-byte big-endian stamp alone,
// or ten bytes once a filter is given. The ten bytes are the stamp (zeros when absent), a two-byte
// field that is 0 unless passed (0x0102 here), then the filter's lowest and highest types as
// 16-bit big-endian values (64 and 69 for AlertRxTx).
TEST(LogFileFormat, SizeRequestForms) {
    auto filter = log_filter(LogFilterKind::AlertRxTx);
    EXPECT_TRUE(log_size_request(std::nullopt, std::nullopt).empty());
    EXPECT_EQ(log_size_request(0x11223344u, std::nullopt), bytes({0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(log_size_request(std::nullopt, filter), bytes({0, 0, 0, 0, 0, 0, 0, 64, 0, 69}));
    EXPECT_EQ(log_size_request(0x11223344u, filter, 0x0102),
              bytes({0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0, 64, 0, 69}));
}

// A size reply needs at least 4 bytes, and its first two are the big-endian total: {0x01, 0x00}
// gives 256. Bytes 6..7 give the next index only in an 8-byte reply. first_log_index uses that
// index only when its flag is true and the index is non-zero; otherwise it returns 1. Here 0x0030
// is 48.
TEST(LogFileFormat, SizeReplyAndFirstIndex) {
    EXPECT_FALSE(parse_log_size_reply(bytes({0, 5, 0})).has_value());
    auto short_reply = parse_log_size_reply(bytes({0, 5, 0, 0}));
    ASSERT_TRUE(short_reply.has_value());
    EXPECT_EQ(short_reply->total, 5);
    EXPECT_FALSE(short_reply->next_index.has_value());
    EXPECT_EQ(first_log_index(*short_reply, true), 1);

    auto full = parse_log_size_reply(bytes({0x01, 0x00, 0, 0, 0, 0, 0x00, 0x30}));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->total, 256);
    EXPECT_EQ(first_log_index(*full, true), 0x30);
    EXPECT_EQ(first_log_index(*full, false), 1);  // nothing was asked after: start at 1
    EXPECT_EQ(first_log_index(*parse_log_size_reply(bytes({0, 9, 0, 0, 0, 0, 0, 0})), true), 1);  // 0 -> 1
}

// The step takes a reply, the known total and the current index. A four-byte reply keeps both
// values. In a full reply, a total of 50 against 100 ends the download but a total of 0 does not,
// and 120 replaces 100. The reply's index is taken only when it is not behind the current one.
TEST(LogFileFormat, FilteredDownloadStep) {
    // Shorter reply: carry on where we are.
    FilteredStep same = filtered_download_step(bytes({0, 50, 0, 0}), 100, 7);
    EXPECT_FALSE(same.end);
    EXPECT_EQ(same.total, 100u);
    EXPECT_EQ(same.next_index, 7u);
    // The unit's log shrank: stop.
    EXPECT_TRUE(filtered_download_step(bytes({0, 50, 0, 0, 0, 0, 0, 60}), 100, 7).end);
    // It grew: the larger total replaces the known one; the next match lies further on.
    FilteredStep grew = filtered_download_step(bytes({0, 120, 0, 0, 0, 0, 0, 60}), 100, 7);
    EXPECT_FALSE(grew.end);
    EXPECT_EQ(grew.total, 120u);
    EXPECT_EQ(grew.next_index, 60u);
    // An index behind the current one is not taken.
    EXPECT_EQ(filtered_download_step(bytes({0, 100, 0, 0, 0, 0, 0, 3}), 100, 7).next_index, 7u);
    // A total of 0 does not end the download.
    EXPECT_FALSE(filtered_download_step(bytes({0, 0, 0, 0, 0, 0, 0, 0}), 100, 7).end);
}

// The length field counts the 8 header bytes too (two of length, two of type, four of big-endian
// time stamp), so a length of 12 leaves the 4 bytes "Text". The first, shorter reply is rejected.
TEST(LogFileFormat, RecordReply) {
    EXPECT_FALSE(parse_log_record_reply(bytes({0, 12, 0, 60, 0x11, 0x22, 0x33, 0x44, 'a', 'b', 'c'})).has_value());
    auto r = parse_log_record_reply(bytes({0, 12, 0, 61, 0x11, 0x22, 0x33, 0x44, 'T', 'e', 'x', 't', 'X', 'Y'}));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->type, 61);
    EXPECT_EQ(r->time_stamp, 0x11223344u);
    EXPECT_EQ(r->text, "Text");  // only the length the record gives
    // A length beyond the reply is held to what arrived; a NUL ends the text.
    auto longer = parse_log_record_reply(bytes({0xFF, 0xFF, 0, 61, 0, 0, 0, 1, 'a', 'b', 'c', 'd', 0, 'z'}));
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(longer->text, "abcd");
    auto tiny = parse_log_record_reply(bytes({0, 2, 0, 61, 0, 0, 0, 1, 'a', 'b', 'c', 'd'}));
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->text, "abcd");
}

// The text runs from after the first 0x01 to the next 0x06. With no 0x01 the whole reply is used,
// and a 0x06 ahead of the 0x01 does not end the text.
TEST(LogFileFormat, CodedRecordIsTakenOutOfItsFraming) {
    EXPECT_EQ(coded_record_from_reply(bytes({'x', 0x01, 'A', 'B', 0x06, 'C'})), "AB");
    EXPECT_EQ(coded_record_from_reply(bytes({'A', 'B'})), "AB");
    EXPECT_EQ(coded_record_from_reply(bytes({0x06, 0x01, 'A', 'B'})), "AB");  // 0x06 before the start
    EXPECT_EQ(coded_record_from_reply(bytes({})), "");
}

// log_version_text splits the word like the headers do: 0x0006005F is 6 and 0x5F, which gives
// "6.95".
TEST(LogFileFormat, Messages) {
    EXPECT_EQ(no_new_logs_message(false), "There are no new logs available in the Encoder/Decoder Log");
    EXPECT_EQ(no_new_logs_message(true),
              "There are no new logs available in the Encoder/Decoder Log that match the requested log types");
    EXPECT_EQ(log_version_text(0x0006005F), "6.95");
    EXPECT_EQ(log_version_text(0x00080001), "8.01");
}

}  // namespace
}  // namespace ondrel
