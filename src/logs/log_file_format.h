// What a log download stores in the site's log file, and the small byte layouts of the log
// requests: the download header, the record separator, the closing marker that tells the next
// download where to resume, the download filters, and the log size and log record replies.
// Everything here is plain text and bytes; the download operation does the talking and the writing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/bytes.h"

namespace ondrel {

// ---- Commands of the event log ----
inline constexpr std::uint32_t kLogSizeCommand = 0x50006;       // text name "ELOGSIZE|"
inline constexpr std::uint32_t kLogQueryCommand = 0x50007;      // old firmware, text name "ELOGQRY|"
inline constexpr std::uint32_t kLogRecordCommand = 0x50008;
inline constexpr std::uint32_t kLogEraseCommand = 0x40015;
inline constexpr std::string_view kLogSizeCommandText = "ELOGSIZE|";
inline constexpr std::string_view kLogQueryCommandText = "ELOGQRY|";
// Units up to this system firmware version deliver coded records (see log_record_decoder.h).
inline constexpr std::uint32_t kLastCodedLogFirmware = 0x6005F;
inline bool has_coded_log_records(std::uint32_t system_firmware_version) {
    return system_firmware_version <= kLastCodedLogFirmware;
}

// ---- Log time stamps: seconds since 2000-01-01 00:00 ----
inline constexpr std::uint32_t kFirstValidLogTimeStamp = 144392400;
inline constexpr std::uint32_t kLastValidLogTimeStamp = 1577941199;
inline constexpr bool is_valid_log_time_stamp(std::uint32_t t) {
    return t >= kFirstValidLogTimeStamp && t <= kLastValidLogTimeStamp;
}

// ---- File names ----
// "<site>.log" and "<site>_com.log"; with no site selected both take "default_ondrel_config".
inline constexpr std::string_view kNoSiteLogName = "default_ondrel_config";
std::string log_file_name(std::string_view site_name);
std::string receive_log_file_name(std::string_view site_name);

// ---- Download filters ----
enum class LogFilterKind { All, AllAlertActivity, AlertRxTx, AlertStatus, SystemStatus };

struct LogFilter {
    std::uint16_t lowest_type = 0;
    std::uint16_t highest_type = 0;
    std::string_view description;  // written into the download header in place of the record count
    bool matches(std::uint16_t type) const { return type >= lowest_type && type <= highest_type; }
};

inline constexpr std::string_view kLogFilterCaption = " Download Filters ";
// The radio items in their order; the item index is the LogFilterKind.
inline constexpr std::array<std::string_view, 5> kLogFilterItems = {
    "All", "All Alert Activity", "Alert RX/TX", "Alert Status", "System Status"};
// The type range of a filter; "All" has none.
std::optional<LogFilter> log_filter(LogFilterKind kind);
// Out-of-range radio indexes read as "All".
LogFilterKind log_filter_kind(int item_index);

// ---- The stored text ----
inline constexpr std::string_view kConfigurationSoftwareVersion = "8.09";
// "\r\n", 80 asterisks, "\r\n": written before every record and at the start of every header.
std::string_view log_separator();

// Major (upper 16 bits) "." minor (lower 16 bits, at least two digits), as the header shows versions.
std::string log_version_text(std::uint32_t packed_version);

struct LogHeaderInfo {
    std::string local_time;                   // the PC's local date and time, already formatted
    std::optional<LogFilter> filter;          // with a filter its description replaces the record count
    unsigned record_count = 0;                // the number of records to fetch
    std::uint32_t firmware_version = 0;       // the unit's system firmware version
    std::optional<std::uint32_t> network_card_version;  // when known
};
// The header a download writes at the end of the log file (beginning with the separator).
std::string log_download_header(const LogHeaderInfo& info);
// The old-firmware download's header: the separator, then " " + time + " Download Encoder/Decoder
// Log, " + count + " Records" + "\r\n".
std::string coded_log_download_header(std::string_view local_time, unsigned record_count);

// ---- Closing marker ----
inline constexpr std::string_view kClosingMarkerTag = "<<LAST LOG = ";
struct ClosingMarker {
    std::uint16_t last_index = 0;     // the last record index asked for
    std::uint32_t time_stamp = 0;     // the time stamp of the last record received
};
// "\r\n<<LAST LOG = IIII, TTTTTTTT>>" (upper-case hexadecimal).
std::string log_closing_marker(const ClosingMarker& marker);
// Reads a marker out of one line; nullopt when the line holds none or its digits are damaged.
std::optional<ClosingMarker> parse_closing_marker(std::string_view line);
// The time stamp the next download resumes after: taken from the last line of the log text
// (a final line break does not start a new line); nullopt when that line holds no marker or the
// time stamp lies outside the valid range.
std::optional<std::uint32_t> resume_time_stamp(std::string_view log_text);
// A download writes the marker when it asked for a record after index 0 (the next index is above
// 1), the total is above 1 and the last time stamp received is above the first valid one.
bool should_write_closing_marker(unsigned next_index, unsigned total, std::uint32_t last_time_stamp);

// A log file whose last line holds no closing marker (a download stopped by the operator or killed):
// the text of the last record stored, taken from the end of the file (the tail passed in), so the next
// download can find that record in the unit's log and resume after it. Download headers are passed
// over; nullopt when the tail ends in a marker or holds no record.
std::optional<std::string> last_stored_record(std::string_view log_tail);

// True when the tail of a log file holds a record of exactly this text (between separators, or last
// before the closing marker or the end): a record the unit gives again is then known as stored.
bool holds_record(std::string_view log_tail, std::string_view text);

// Before a new header is appended the previous marker is cut off. The download reads the last
// closing_marker_tail_length(size) bytes of the file (0: the file is too short to hold a marker)
// and passes them here; the result is the length to which the file is cut, nullopt to leave it.
std::size_t closing_marker_tail_length(std::uint64_t file_size);
std::optional<std::uint64_t> closing_marker_cut(std::uint64_t file_size, std::string_view tail);

// ---- Log size request and reply ----
// No payload when there is neither a time stamp nor a filter; the 4-byte time stamp without a
// filter; with a filter the 10-byte form: time stamp (0 when none), search index, type range.
Bytes log_size_request(std::optional<std::uint32_t> time_stamp, const std::optional<LogFilter>& filter,
                       std::uint16_t search_index = 0);

struct LogSizeReply {
    std::uint16_t total = 0;                  // records in the unit's log
    std::optional<std::uint16_t> next_index;  // bytes 6-7, present in a reply of 8 bytes or more
};
// nullopt for a reply shorter than 4 bytes (the download fails).
std::optional<LogSizeReply> parse_log_size_reply(ByteSpan reply);
// The first index a download fetches: the reply's index when the total is at least 1, the reply
// carried one and a time stamp or filter was sent; otherwise 1; 0 also becomes 1.
std::uint16_t first_log_index(const LogSizeReply& reply, bool sent_time_stamp_or_filter);

// What a filtered download does after each record, given the reply to the follow-up size request
// (time stamp 0, the current index, the filter's range).
struct FilteredStep {
    bool end = false;              // the unit's log shrank: the download ends
    unsigned total = 0;            // the total from here on (may have grown)
    unsigned next_index = 0;       // where the download continues
};
inline constexpr unsigned kLargestLogTotal = 10920;
FilteredStep filtered_download_step(ByteSpan reply, unsigned known_total, unsigned current_index);

// ---- Records that could not be read ----
// The line stored in place of a record the unit did not deliver readably, so that the gap shows in
// the log file: "Log record N could not be read from the Encoder/Decoder" + ": " + reason.
std::string unreadable_record_text(unsigned index, std::string_view reason);
inline constexpr std::string_view kUnreadableRecordsTitle = "Log Download Incomplete";
// The warning after a download that stored such lines.
std::string unreadable_records_message(unsigned count);

// ---- Log record request and reply ----
Bytes log_record_request(std::uint16_t index);

struct LogRecordReply {
    std::uint16_t type = 0;
    std::uint32_t time_stamp = 0;
    std::string text;  // the record's finished text
};
// nullopt for a reply of 11 bytes or less (a failed record). A length field that disagrees with the
// reply is held to the bytes received; the text ends at its first NUL byte.
std::optional<LogRecordReply> parse_log_record_reply(ByteSpan reply);

// The coded record inside an old-firmware reply: the text after the first byte 0x01 (from the start
// when there is none) up to the first byte 0x06 behind it (to the end when there is none).
std::string coded_record_from_reply(ByteSpan reply);

// ---- Messages of the log operations ----
inline constexpr std::string_view kLogDownloadFailedTitle = "Log Download Failed";
inline constexpr std::string_view kLogDownloadFailedText =
    "An error occurred while trying to download the log.\nIf an alert is active download the log after the alert is "
    "finished.";
inline constexpr std::string_view kCodedLogDownloadFailedText = "An error occurred while trying to download the log.";
inline constexpr std::string_view kLogRecordsFailedText = "An error occurred while trying to download the log";
inline constexpr std::string_view kLogFileOpenFailedText =
    "Encountered an error when opening the log file - cannot open the log file.";
inline constexpr std::string_view kLogDownloadAbortedText = "Log Download Aborted by the User";
inline constexpr std::string_view kCodedLogDownloadAbortedText = "Log Download Aborted by the User.";
inline constexpr std::string_view kLogDownloadAbortedTitle = "Log Download Aborted";
inline constexpr std::string_view kLogDownloadBusyText = "... Wait a Moment ...\nDownloading the Encoder/Decoder Log";
inline constexpr std::string_view kUploadBusyText = "... Wait a Moment ...\nUploading Data to the Encoder/Decoder";
inline constexpr unsigned kLogRecordFailureLimit = 100;  // failed record replies in a row
// "There are no new logs available in the Encoder/Decoder Log", with " that match the requested
// log types" when a filter was chosen.
std::string no_new_logs_message(bool filtered);

inline constexpr std::string_view kEraseLogTitle = "Warning - About to Delete the Internal Encoder/Decoder Log";
inline constexpr std::string_view kEraseLogQuestion =
    "WARNING - Deleting the Encoder/Decoder Log will Remove All\nLog Entries from the Encoder/Decoder Non-Volatile "
    "Memory.\nMake Sure that the Log has been Downloaded and Saved Prior\nto Deleting the Log from the "
    "Encoder/Decoder Memory.";
inline constexpr std::string_view kEraseLogFailedTitle = "Erase Log Failed";
inline constexpr std::string_view kEraseLogFailedText = "An error occurred while trying to erase the Encoder/Decoder log";

inline constexpr std::string_view kClearLogTitle = "Warning - About to Erase Log File";
inline constexpr std::string_view kClearLogQuestion =
    "This Operation will clear all data\nfrom the Log file on the hard-drive.\nDo you want to continue?";
inline constexpr std::string_view kSaveLogFilter = "Text File|*.txt|Any File|*.*";
inline constexpr std::string_view kSaveReceiveLogTitle = "Save EAS Receive Log to a File";
inline constexpr std::string_view kSaveLogTitle = "Save Ondrel Log to a File";
inline constexpr std::string_view kPrintReceiveLogTitle = "Ondrel Receive Log,  ";
inline constexpr std::string_view kPrintLogTitle = "Ondrel Log,  ";

}  // namespace ondrel
