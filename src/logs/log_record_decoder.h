// The coded log records of units with old firmware, and the lines the log file receives for each.
//
// A coded record is one line of text (character positions from 1):
//   1-17 record time as the unit sends it, 18-20 or 18-21 time zone (3 characters when character 21
//   is a space), 22-23 record type (hex), 24-27 a hex value the decoding does not use, 28.. the data.
// Numbers in the data are groups of hexadecimal digits of a fixed width. Every record kind has its own
// writer; each writes the separator, a headline beginning with the record's time and time zone, and
// the kind's further lines, every line ending in "\r\n".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ondrel {

// Record types of the coded log.
enum LogRecordType : std::uint8_t {
    kLogEasMessage = 0x00,
    kLogEom = 0x01,
    kLogAttentionTone = 0x02,
    kLogAudioMessage = 0x03,
    kLogLiveAudioPatch = 0x04,
    kLogTuneToAudio = 0x05,
    kLogPhoneSessionStarted = 0x18,
    kLogPhoneSessionEnded = 0x19,
    kLogInvalidAudioAbort = 0x1A,
    kLogDspStartup = 0x1C,
    kLogFirmwareUpgraded = 0x1D,
    kLogDigitalEas = 0x1F,
    kLogNetEasMessage = 0x20,  // the network forms carry the sender's IP address in front of their data
    kLogNetEom = 0x21,
    kLogNetAttentionTone = 0x22,
    kLogNetAudioMessage = 0x23,
    kLogEasTimeout = 0x24,
    kLogDeviceDelivery = 0x25,
    kLogDeviceDeliveryLong = 0x26,
};

inline constexpr std::size_t kShortestCodedRecord = 28;

struct LogRecordHead {
    std::string time;      // 17 characters, copied as the unit sends them
    std::string zone;      // 3 or 4 characters
    std::uint8_t type = 0;
    std::uint16_t unused = 0;  // characters 24-27; 0 when they are not hexadecimal
    std::string stamp() const { return time + " " + zone; }
};

// IP addresses below are IP address numbers (first octet in the low byte); 0 means none.
struct EasMessageRecord {
    std::uint16_t status = 0;
    std::uint8_t source = 0;
    bool transmitted = false;
    std::uint32_t ip = 0;
    std::string origination_time;  // 17 characters
    std::string expiration_time;   // 17 characters
    std::string header;            // the EAS header, possibly followed by a custom user message
};

struct EomRecord {
    std::uint8_t source = 0;
    bool transmitted = false;
    std::uint32_t ip = 0;
};

struct AudioRecord {
    enum class Kind { AttentionTone, AudioMessage, LivePatch, TuneTo };
    Kind kind = Kind::AttentionTone;
    std::uint8_t channel = 0;           // tune-to audio: the attention tone duration
    std::uint8_t duration = 0;          // seconds; tune-to audio: the audio message duration
    std::uint32_t ip = 0;
};

struct PhoneSessionRecord {
    bool started = false;
    std::uint16_t user = 0;
    std::uint16_t duration = 0;  // seconds
    std::string start_time;      // 17 characters
    std::string name;            // at most 31 characters, as received
};

struct InvalidAudioAbortRecord {};

struct DspStartupRecord {
    std::uint8_t error_status = 0;
};

struct FirmwareUpgradeRecord {
    std::uint8_t old_major = 0, old_minor = 0, new_major = 0, new_minor = 0;
};

struct DigitalEasRecord {
    std::uint8_t first_status = 0, second_status = 0;
    std::uint32_t first_ip = 0, second_ip = 0;
};

struct EasTimeoutRecord {
    std::uint32_t ip = 0;
    std::uint16_t code = 0;
};

struct DeviceDeliveryRecord {
    std::uint32_t ip = 0;
    // Absent when the record ends before them (a short long-form record): not reported, which must
    // not read as a success.
    std::optional<std::uint8_t> device_kind = 0;
    std::optional<std::uint8_t> result = 0;
    std::uint16_t description_length = 0;  // counts a final character that is not written
    std::string description;
};

using LogRecordBody = std::variant<EasMessageRecord, EomRecord, AudioRecord, PhoneSessionRecord,
                                   InvalidAudioAbortRecord, DspStartupRecord, FirmwareUpgradeRecord,
                                   DigitalEasRecord, EasTimeoutRecord, DeviceDeliveryRecord>;

struct LogRecord {
    LogRecordHead head;
    LogRecordBody body;
};

// nullopt when the record is invalid: shorter than 28 characters, an unknown type, data shorter
// than the type needs, or a number field that is not hexadecimal.
std::optional<LogRecord> parse_log_record(std::string_view coded);

// Appends the record's lines (separator first). A digital EAS forwarding record with an idle status
// appends nothing at all.
void write_log_record(const LogRecord& record, std::string& out);

// Parse and write in one: the text the log file receives, or nullopt for an invalid record (which
// writes nothing and counts as a failed record). A valid record may give an empty text.
std::optional<std::string> decode_log_record(std::string_view coded);

}  // namespace ondrel
