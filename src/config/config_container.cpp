/*
 * Reads and writes the tagged-block configuration file through a handle. Opening checks the
 * 32-byte header, and find_block walks the chain of 16-byte block headers once, caching it until
 * the next write. read_block and write_block then move one block's data: a replacement is written
 * in place when it fits the stored length, refused when it is longer, and appended when no block
 * of that tag is stored. update_config_file edits a copy of the whole file and renames it over the
 * original only on success, and close_config_file syncs a written file before resetting the
 * handle.
 */
#include "config/config_container.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ondrel {
namespace {

constexpr std::size_t kPiece = 4096;

// Reads in pieces of at most 4096 bytes; any short piece fails the whole read and leaves dst
// partly filled.
bool read_exact(const RawFile& f, std::int64_t offset, std::uint8_t* dst, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
        std::size_t piece = std::min(kPiece, n - done);
        if (f.read_at(offset + static_cast<std::int64_t>(done), dst + done, piece) != static_cast<std::int64_t>(piece))
            return false;
        done += piece;
    }
    return true;
}

// Stops at the first failed piece; the pieces already written stay in the file.
bool write_pieces(RawFile& f, std::int64_t offset, const std::uint8_t* src, std::size_t n) {
    bool ok = true;
    for (std::size_t done = 0; done < n;) {
        std::size_t piece = std::min(kPiece, n - done);
        ok = f.write_at(offset + static_cast<std::int64_t>(done), src + done, piece);
        if (!ok) break;
        done += piece;
    }
    return ok;
}

}  // namespace

// The format version goes at 24 and the block count, 17, at 28; readers compare the first 24 bytes
// of a file against this image.
Bytes ConfigFileHeader::encode() {
    Bytes b(kSize, 0);
    put_text(b, 0, 23, kBanner);
    put_le32(b, 24, static_cast<std::uint32_t>(kFormatVersion));
    put_le32(b, 28, static_cast<std::uint32_t>(kBlockCount));
    return b;
}

BlockHeader BlockHeader::decode(ByteSpan b) {
    BlockHeader h;
    h.tag = {get_le32(b, 0), get_le32(b, 4)};
    h.version = get_le32s(b, 8);
    h.length = get_le32s(b, 12);
    return h;
}

Bytes BlockHeader::encode() const {
    Bytes b(kSize, 0);
    put_le32(b, 0, tag.first);
    put_le32(b, 4, tag.second);
    put_le32(b, 8, static_cast<std::uint32_t>(version));
    put_le32(b, 12, static_cast<std::uint32_t>(length));
    return b;
}

void ConfigFileHandle::clear() {
    file.close();
    data_position = 0;
    version = 0;
    file_size = 0;
    block_count = 0;
    written = false;
    chain.clear();
    chain_read = false;
}

namespace {

bool accept_header(ConfigFileHandle& h) {
    std::int64_t size = h.file.size();
    Bytes header(ConfigFileHeader::kSize, 0);
    bool accepted = false;
    // Files of 64 bytes or fewer are refused here even with a valid header, and
    // is_header_only_config_file covers them; a refusal clears the handle and so closes the file.
    if (size > 64 && read_exact(h.file, 0, header.data(), header.size())) {
        Bytes expected = ConfigFileHeader::encode();
        bool banner_ok = std::equal(header.begin(), header.begin() + 24, expected.begin());
        std::int32_t version = get_le32s(header, 24);
        std::int32_t count = get_le32s(header, 28);
        if (banner_ok && version >= ConfigFileHeader::kFormatVersion && count > 0) {
            h.data_position = 32;
            h.version = version;
            h.file_size = size;
            h.block_count = count;
            accepted = true;
        }
    }
    if (!accepted) h.clear();
    return accepted;
}

}  // namespace

bool open_for_update(const std::string& path, ConfigFileHandle& h) {
    h.clear();
    if (!file_exists(path) || !h.file.open(path, RawFile::Mode::ReadWrite)) return false;
    return accept_header(h);
}

bool open_for_reading(const std::string& path, ConfigFileHandle& h) {
    h.clear();
    if (!file_exists(path) || !h.file.open(path, RawFile::Mode::ReadOnly)) return false;
    return accept_header(h);
}

bool is_config_file(const std::string& path) {
    ConfigFileHandle h;
    if (!file_exists(path) || !h.file.open(path, RawFile::Mode::ReadOnly)) return false;
    bool ok = accept_header(h);
    h.clear();
    return ok || is_header_only_config_file(path);
}

bool create_config_file(const std::string& path, ConfigFileHandle& h) {
    h.clear();
    if (path.empty() || !h.file.open(path, RawFile::Mode::ReadWriteCreate)) return false;
    Bytes header = ConfigFileHeader::encode();
    // Truncating to the 32-byte header drops whatever an existing file held, so the new file has
    // no blocks although block_count says 17.
    if (!h.file.write_at(0, header.data(), header.size()) || !h.file.truncate(ConfigFileHeader::kSize)) {
        h.clear();
        return false;
    }
    h.version = ConfigFileHeader::kFormatVersion;
    h.file_size = ConfigFileHeader::kSize;
    h.block_count = ConfigFileHeader::kBlockCount;
    return true;
}

bool is_header_only_config_file(const std::string& path) {
    RawFile f;
    if (!f.open(path, RawFile::Mode::ReadOnly)) return false;
    std::int64_t size = f.size();
    Bytes header(ConfigFileHeader::kSize, 0);
    if (size < 32 || size > 64 || f.read_at(0, header.data(), header.size()) != 32) return false;
    Bytes expected = ConfigFileHeader::encode();
    return std::equal(header.begin(), header.begin() + 24, expected.begin()) &&
           get_le32s(header, 24) >= ConfigFileHeader::kFormatVersion && get_le32s(header, 28) > 0;
}

namespace {

// Walks the block headers from offset 32, at most block-count of them, and stops at the first one that
// cannot be read or is damaged (version below 1, length outside 1..1,048,576, data past the end).
void read_chain(ConfigFileHandle& h) {
    h.chain.clear();
    // Marked read before the walk, so a chain cut short by damage is not walked again until the
    // next write.
    h.chain_read = true;
    std::int64_t pos = 32;
    Bytes raw(BlockHeader::kSize, 0);
    for (std::int32_t i = 0; i < h.block_count; ++i) {
        if (h.file.read_at(pos, raw.data(), raw.size()) != static_cast<std::int64_t>(raw.size())) return;
        BlockHeader header = BlockHeader::decode(raw);
        std::int64_t data = pos + static_cast<std::int64_t>(BlockHeader::kSize);
        if (header.version < 1 || header.length < 1 || header.length > BlockHeader::kMaxLength ||
            data + header.length > h.file_size)
            return;
        h.chain.push_back({header, pos});
        // Blocks lie back to back: a header at 32 with length 176 has its data at 48 and the next
        // header at 224.
        pos = data + header.length;
    }
}

}  // namespace

BlockHeader find_block(ConfigFileHandle& h, BlockTag tag, bool before_header) {
    // Reset first so that a miss leaves data_position at 0.
    h.data_position = 0;
    if (!h.is_open() || h.block_count < 1 || tag.empty()) return {};
    if (!h.chain_read) read_chain(h);
    for (const auto& block : h.chain) {
        if (block.header.tag == tag) {
            h.data_position = before_header ? block.header_offset
                                            : block.header_offset + static_cast<std::int64_t>(BlockHeader::kSize);
            return block.header;
        }
    }
    return {};
}

std::int32_t read_block(std::int32_t shortest, std::int32_t longest, Bytes& out, ConfigFileHandle& h, BlockTag tag) {
    out.clear();
    if (!h.is_open() || h.block_count < 1 || tag.empty() || shortest < 1 || shortest > longest) return 0;
    BlockHeader header = find_block(h, tag);
    if (header.length == 0 || header.length < shortest) return 0;
    // With shortest and longest both 176, a 200-byte block reads 176 bytes, while a 100-byte block
    // was already refused with 0.
    out.resize(static_cast<std::size_t>(std::min(header.length, longest)));
    if (!read_exact(h.file, h.data_position, out.data(), out.size())) {
        out.clear();
        return 0;
    }
    return header.version;
}

bool write_block(ByteSpan data, std::int32_t version, bool replace, ConfigFileHandle& h, BlockTag tag) {
    auto length = static_cast<std::int64_t>(data.size());
    if (!h.is_open() || h.block_count < 1 || tag.empty() || length < 4 || length > BlockHeader::kMaxLength)
        return false;
    std::int64_t offset = -1;
    Bytes padded;
    if (replace) {
        BlockHeader stored = find_block(h, tag, true);
        if (stored.length != 0) {
            // A stored block cannot grow in place, since its data runs straight into the next
            // header.
            if (stored.length < length) return false;
            offset = h.data_position;
            // Shorter data keeps the stored length, zero-filled behind it: the next block header stays
            // where the chain expects it, and every reader takes at most its own longest length.
            if (stored.length > length) {
                padded.assign(data.begin(), data.end());
                // A 150-byte write over a 176-byte block becomes 176 bytes with 26 trailing zeros.
                padded.resize(static_cast<std::size_t>(stored.length), 0);
                data = padded;
                length = stored.length;
            }
        }
    }
    bool append = offset < 0;
    // Without replace, or with no stored block of the tag, the block goes at the current end of
    // the file; a negative size ends the write.
    if (append) offset = h.file.size();
    if (offset < 0) return false;
    BlockHeader header{tag, version, static_cast<std::int32_t>(length)};
    Bytes raw = header.encode();
    // The header goes first, so a failing data write still leaves that header written and reports
    // false.
    if (!h.file.write_at(offset, raw.data(), raw.size())) return false;
    h.written = true;
    // Any write drops the cached chain, so the next find_block walks it again.
    h.chain_read = false;
    bool ok = write_pieces(h.file, offset + BlockHeader::kSize, data.data(), data.size());
    // Refreshed after an append because the chain walk rejects any block whose data ends past
    // file_size.
    if (append) h.file_size = h.file.size();
    return ok;
}

// The process id keeps the temporary names of different processes apart.
std::string temporary_beside(const std::string& path) { return path + ".tmp-" + std::to_string(::getpid()); }

bool commit_temporary(bool ok, const std::string& tmp, const std::string& path) {
    // The copy takes the target's mode before the rename puts it in place; on any failure the
    // temporary file is removed.
    ok = ok && take_mode_of(path, tmp) && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool update_config_file(const std::string& path, const std::function<bool(ConfigFileHandle&)>& edit,
                        bool* edit_ran) {
    if (edit_ran) *edit_ran = false;
    std::string current;
    // The whole file is read, capped at kMaxConfigFileBytes. A header-only file passes
    // is_config_file, but its copy fails open_for_update, which needs more than 64 bytes, so the
    // edit is never reached.
    if (!is_config_file(path) || !read_whole_file(path, current, kMaxConfigFileBytes)) return false;
    std::string tmp = temporary_beside(path);
    ConfigFileHandle h;
    if (!write_file_atomically(tmp, current.data(), current.size()) || !open_for_update(tmp, h)) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (edit_ran) *edit_ran = true;
    bool ok = edit(h);
    // Closing before the commit syncs a written copy before it is renamed over the target.
    close_config_file(h);
    return commit_temporary(ok, tmp, path);
}

void close_config_file(ConfigFileHandle& h) {
    // Only a file that received a write is synced; the handle is reset either way.
    if (h.is_open() && h.written) h.file.sync();
    h.clear();
}

}  // namespace ondrel
