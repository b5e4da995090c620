// The firmware package: the container of the unit's firmware files that travels appended to the
// application's executable (or stands alone in an upgrade file beside it). Reading and validating
// it (miSeFileSupport), extracting one entry, and choosing which entries an upgrade programs.
//
// Layout, back to front: a 64-byte trailer (the last bytes of the file) names the 16-byte header,
// the message area and the file area; every number is little-endian and every offset absolute.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"

namespace ondrel::firmware {

inline constexpr std::array<std::uint8_t, 8> kPackageMagic = {0x55, 0x78, 0x52, 0xAB, 0x74, 0x65, 0x4E, 0x55};
inline constexpr std::size_t kPackageHeaderSize = 16;
inline constexpr std::size_t kPackageTrailerSize = 64;
inline constexpr std::size_t kMessageHeaderSize = 8;
inline constexpr std::size_t kEntryHeaderSize = 20;
inline constexpr std::size_t kMaxEntries = 8;
// Only the first five entries are ever searched or programmed.
inline constexpr std::size_t kSearchedEntries = 5;
inline constexpr std::size_t kChecksumChunk = 4096;
inline constexpr std::size_t kMinEntryData = 32;
inline constexpr std::size_t kMaxExtraBytes = 32;
inline constexpr std::size_t kMinEntryName = 2;
// The messages are texts shown in a dialog; a message area beyond this is not read.
inline constexpr std::uint32_t kMaxMessageArea = 1024 * 1024;
inline constexpr std::uint16_t kUpgradeTarget = 4;
// Flags bit 0: the extracted file starts with the entry's 4 tag bytes.
inline constexpr std::uint8_t kFlagTagInFront = 0x01;

inline constexpr std::int32_t kMessageBeforeUpgrade = 1;
inline constexpr std::int32_t kMessageAfterUpgrade = 2;

// Offsets in the trailer.
namespace trailer_at {
inline constexpr std::size_t kMagic = 0, kHeaderOffset = 8, kPackageLength = 12, kMessageCount = 28,
                             kMessageOffset = 32, kMessageSize = 36, kMessageSum = 40, kFileCount = 44,
                             kFileOffset = 48, kDataSize = 52, kDataChecksumTotal = 56, kTrailerSum = 60;
}
// Offsets in the header.
namespace header_at {
inline constexpr std::size_t kMagic = 0, kTrailerOffset = 8, kPackageLength = 12;
}
// Offsets in a file entry's header.
namespace entry_at {
inline constexpr std::size_t kTag = 0, kSize = 4, kChecksum = 8, kVersion = 12, kTarget = 14, kFlags = 16,
                             kReserved = 17, kExtraLength = 18, kNameLength = 19;
}

// 0 minus the sum of the bytes, 32 bits: a range plus its package sum adds up to 0.
std::uint32_t package_sum(ByteSpan bytes);

// The chunked package sum of an entry's data: in chunks of 4,096 bytes (the last one may be shorter),
// every byte but each chunk's last is summed. Fed piece by piece, so a file can be checked while it is
// copied; value() is the sum of everything fed so far, taken as the whole data.
class ChunkedSum {
public:
    void add(ByteSpan bytes);
    std::uint32_t value() const;

private:
    std::uint32_t total_ = 0;
    std::size_t position_in_chunk_ = 0;
    std::uint8_t last_ = 0;
};
std::uint32_t chunked_package_sum(ByteSpan data);

// Packed version: major x 65536 + minor; the entries keep major in the high byte, minor in the low.
inline std::uint32_t packed_version(std::uint16_t entry_version) {
    return (static_cast<std::uint32_t>(entry_version >> 8) << 16) | (entry_version & 0xFFu);
}
// "V8.09".
std::string version_text(std::uint32_t packed);

struct PackageTrailer {
    std::uint32_t header_offset = 0;
    std::uint32_t package_length = 0;
    std::int32_t message_count = 0;
    std::uint32_t message_offset = 0;
    std::uint32_t message_size = 0;
    std::uint32_t message_sum = 0;
    std::int32_t file_count = 0;
    std::uint32_t file_offset = 0;
    std::uint32_t data_size = 0;
    std::uint32_t data_checksum_total = 0;
    std::uint32_t trailer_sum = 0;
    bool magic_ok = false;

    static PackageTrailer decode(ByteSpan b);
};

// tSeFileDescription: one entry as read.
struct SeFileDescription {
    std::array<std::uint8_t, 4> tag{};
    std::uint32_t size = 0;
    std::uint32_t checksum = 0;
    std::uint16_t version = 0;
    std::uint16_t target = 0;
    std::uint8_t flags = 0;
    std::uint8_t extra_length = 0;
    std::uint8_t name_length = 0;
    Bytes extra;
    std::uint64_t data_offset = 0;
    std::string name;

    std::string tag_text() const { return std::string(tag.begin(), tag.end()); }
    std::uint32_t packed() const { return packed_version(version); }
    bool tag_in_front() const { return (flags & kFlagTagInFront) != 0; }
};

// tSeMessageDescription.
struct SeMessageDescription {
    std::int32_t type = 0;
    std::int32_t length = 0;
    std::string text;
};

// What a package holds, as read. After a rejection file_count in the trailer is 0 and why says what
// failed.
struct FirmwarePackage {
    std::string path;
    PackageTrailer trailer;
    std::vector<SeFileDescription> files;
    std::vector<SeMessageDescription> messages;
    bool application_forced = false;
    std::string why;

    // Index of the first of the first five entries with this tag, or -1.
    int find_entry(std::string_view tag) const;
    const SeMessageDescription* message(std::int32_t type) const;
};

// Positioned reads over whatever holds the package (a file, or bytes in memory for the fuzzer).
class PackageSource {
public:
    virtual ~PackageSource() = default;
    virtual std::int64_t size() const = 0;
    // Count read (short at the end), -1 on error.
    virtual std::int64_t read_at(std::int64_t offset, void* dst, std::size_t n) const = 0;
};

class MemorySource : public PackageSource {
public:
    explicit MemorySource(ByteSpan bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t read_at(std::int64_t offset, void* dst, std::size_t n) const override;

private:
    ByteSpan bytes_;
};

// Reads and validates; the result is the number of entries (1 to 8), or 0 when the package is
// rejected (package.why tells why).
int read_package(const PackageSource& source, FirmwarePackage& package);
// The same over a file, opened for reading with other readers allowed.
int read_package_file(const std::string& path, FirmwarePackage& package);

// Where the package is read from: the first of "ondrel_upgrade_once.dat", "ondrel_upgrade.dat",
// "ondrel_upgrade_app.dat" in the folder, else the executable. The last one forces the application.
struct PackageLocation {
    std::string path;
    bool application_forced = false;
};
inline constexpr const char* kUpgradeFiles[] = {"ondrel_upgrade_once.dat", "ondrel_upgrade.dat", "ondrel_upgrade_app.dat"};
PackageLocation locate_package(const std::string& folder, const std::string& executable);
// Opens the package: entries (1 to 8), 0 when the file is not a valid package, -1 when there is none.
int open_package(const std::string& folder, const std::string& executable, FirmwarePackage& package);

// The rule an entry name must pass, in the reader and when extracting, since it becomes a file name
// in the destination folder: 2 characters or more, no leading dot, no control character, no path
// separator (slash, backslash, colon). Empty when the name passes, else what is wrong with it.
std::string entry_name_problem(std::string_view name);
bool entry_name_is_safe(const std::string& name);
// Text from a package (names, messages, reasons) as it may be shown on a terminal: control
// characters as \xNN, so a package cannot move the cursor or forge lines.
std::string escaped_text(std::string_view text);

// Extracts an entry into the folder under its name; the result is the entry's data size, or 0 on any
// failure (a file that fails the check is left for the caller to delete; why says what failed, created
// whether the output file was made). Names failing the name rule are refused. A file of the entry's
// name is replaced (Replace) or left alone with a failure (Refuse); a folder or other non-file of that
// name is never touched.
enum class ExistingFile { Replace, Refuse };
std::uint32_t extract_entry(const std::string& package_path, const SeFileDescription& entry, const std::string& folder,
                            ExistingFile existing, std::string* why, bool* created);
std::uint32_t extract_entry(const std::string& package_path, const SeFileDescription& entry, const std::string& folder);

// The kinds an upgrade programs, in the order of the board information's version fields.
enum class FirmwareKind { BootLoader = 0, Dsp = 1, Application = 2, Fips = 3, NetworkCard = 4 };
inline constexpr std::size_t kFirmwareKinds = 5;
inline constexpr std::array<const char*, kFirmwareKinds> kKindTags = {"FLdr", "DSPe", "Eas+", "fIpS", "Salv"};
// Flash address each mainboard kind is programmed at (the network card has none).
inline constexpr std::array<std::uint32_t, kFirmwareKinds> kKindFlashAddress = {0x2000, 0x10000, 0x30000, 0x1C0010, 0};
std::optional<FirmwareKind> kind_of_tag(std::string_view tag);

struct UnitVersions {
    std::array<std::uint32_t, kFirmwareKinds> current{};  // packed, 0 when not reported
};
struct UpgradeSelection {
    std::array<int, kFirmwareKinds> index{-1, -1, -1, -1, -1};
    std::array<std::uint32_t, kFirmwareKinds> version{};  // non-zero: to be programmed
    int count = 0;
};
UpgradeSelection select_entries_to_upgrade(const FirmwarePackage& package, const UnitVersions& unit,
                                           bool network_upgrade);

}  // namespace ondrel::firmware
