// The tagged-block configuration file: a 32-byte header followed by blocks, each a 16-byte
// header {tag, version, length} and its data. All numbers little-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/bytes.h"
#include "config/file_io.h"

namespace ondrel {

// A block tag: two 32-bit words, each spelling four ASCII letters when written as a hex constant
// (so "MaiN" is 0x4D61694E and is stored with its letters reversed).
struct BlockTag {
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    static constexpr std::uint32_t word(const char (&s)[5]) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
    }
    static constexpr BlockTag of(const char (&a)[5], const char (&b)[5]) { return {word(a), word(b)}; }
    constexpr bool empty() const { return first == 0 && second == 0; }
    friend constexpr bool operator==(const BlockTag&, const BlockTag&) = default;
};

struct ConfigFileHeader {
    static constexpr std::size_t kSize = 32;
    static constexpr std::int32_t kFormatVersion = 0x00060060;
    static constexpr std::int32_t kBlockCount = 17;
    static constexpr std::string_view kBanner = "VeskEncDecConfiguration";

    static Bytes encode();
};

struct BlockHeader {
    static constexpr std::size_t kSize = 16;
    static constexpr std::int32_t kMaxLength = 1048576;
    BlockTag tag;
    std::int32_t version = 0;
    std::int32_t length = 0;

    static BlockHeader decode(ByteSpan b);
    Bytes encode() const;
};

// The in-memory handle record of one open configuration file.
struct ConfigFileHandle {
    RawFile file;
    std::int64_t data_position = 0;
    std::int32_t version = 0;
    std::int64_t file_size = 0;
    std::int32_t block_count = 0;
    bool written = false;  // only a written file is flushed to the disk on close
    // The chain of block headers as the search walks it, read once and dropped on every write,
    // so finding each of the blocks of a file does not walk the chain again.
    struct IndexedBlock {
        BlockHeader header;
        std::int64_t header_offset;
    };
    std::vector<IndexedBlock> chain;
    bool chain_read = false;

    bool is_open() const { return file.is_open(); }
    void clear();
};

// Opens an existing configuration file for reading and writing; fails (record cleared) when the
// file is missing, 64 bytes or shorter, has another banner, a format version below 0x00060060
// or a block count of 0 or less.
bool open_for_update(const std::string& path, ConfigFileHandle& h);
// The same, opened for reading only: for tools that only look at a file (a read-only file opens too).
bool open_for_reading(const std::string& path, ConfigFileHandle& h);
// Creates (or empties) a file holding only the header.
bool create_config_file(const std::string& path, ConfigFileHandle& h);
// Finds a block; returns its header (all zero when not found) and leaves data_position at its
// data, or at its header when before_header is set.
BlockHeader find_block(ConfigFileHandle& h, BlockTag tag, bool before_header = false);
// Reads min(length, longest) bytes of the block into out; returns the block version, or 0 when the
// block is missing, shorter than shortest, or cannot be read.
std::int32_t read_block(std::int32_t shortest, std::int32_t longest, Bytes& out, ConfigFileHandle& h, BlockTag tag);
// Writes a block: with replace, over the stored block of that tag (refused when the stored one is
// shorter), appending when there is none; without replace, at the end of the file.
bool write_block(ByteSpan data, std::int32_t version, bool replace, ConfigFileHandle& h, BlockTag tag);
void close_config_file(ConfigFileHandle& h);
// A temporary file name beside the target, for writing a complete new file that is then renamed over it.
std::string temporary_beside(const std::string& path);
// Renames a completed temporary file over the target; removes it instead when ok is false or the rename fails.
bool commit_temporary(bool ok, const std::string& tmp, const std::string& path);
// Updates an existing configuration file without ever leaving it half-written: the edit runs on a copy
// opened for update, and the copy replaces the file only when the edit succeeded. False when the file is
// not a configuration file, cannot be copied, or the edit fails; edit_ran tells whether the edit was reached.
bool update_config_file(const std::string& path, const std::function<bool(ConfigFileHandle&)>& edit,
                        bool* edit_ran = nullptr);
// True when the file is a configuration file: one that opens as one, or one that holds only the header
// (a configuration file without blocks, every block of it missing). Opens it read-only and closes it again.
bool is_config_file(const std::string& path);
// True for a file of 32 to 64 bytes that starts with a valid header: too short for open_for_update,
// yet a configuration file without blocks.
bool is_header_only_config_file(const std::string& path);

// The longest configuration file the format can describe: the header and 17 blocks (the count every
// file is written with, which bounds the search) of the largest length. Nothing behind it is ever read,
// so a file copied whole is refused beyond it.
inline constexpr std::int64_t kMaxConfigFileBytes =
    ConfigFileHeader::kSize + ConfigFileHeader::kBlockCount * (BlockHeader::kSize + BlockHeader::kMaxLength);

}  // namespace ondrel
