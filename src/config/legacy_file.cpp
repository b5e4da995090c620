/*
 * Opens legacy configuration files read-only, checks their header, and finds named sections by
 * walking the section entries that follow it. open_legacy must succeed first. find_section then
 * walks the entries once, on first use, and keeps them in the handle, and read_section reads a
 * section's leading bytes through that lookup. Any failed check clears the handle, which also
 * closes the file.
 */
#include "config/legacy_file.h"

#include <algorithm>
#include <climits>

namespace ondrel {

void LegacyFileHandle::clear() {
    file.close();
    data_position = 0;
    version = 0;
    file_size = 0;
    section_count = 0;
    sections.clear();
    sections_read = false;
}

// Major goes in the high 16 bits and minor in the low 16, so versions compare as plain numbers:
// 6.90 gives 393306. Any packed value above INT32_MAX is held at INT32_MAX.
std::int32_t legacy_version(std::uint16_t major, std::uint16_t minor) {
    const std::uint32_t packed = (static_cast<std::uint32_t>(major) << 16) | minor;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(packed, INT32_MAX));
}

bool open_legacy(const std::string& path, LegacyFileHandle& h) {
    h.clear();
    if (!file_exists(path) || !h.file.open(path, RawFile::Mode::ReadOnly)) return false;
    std::int64_t size = h.file.size();
    Bytes header(LegacyFileHandle::kHeaderSize, 0);
    // Files of 96 bytes or less are refused before the header is read.
    if (size <= 96 || h.file.read_at(0, header.data(), header.size()) != static_cast<std::int64_t>(header.size())) {
        h.clear();
        return false;
    }
    bool banner_ok = false;
    for (std::string_view banner : kLegacyBanners) {
        // The first header byte holds the banner's length and the banner text follows it. A match
        // with any one of kLegacyBanners is enough.
        if (header[0] == banner.size() &&
            std::equal(banner.begin(), banner.end(), header.begin() + 1,
                       [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }))
            banner_ok = true;
    }
    std::uint16_t major = get_le16(header, 40);
    std::uint16_t minor = get_le16(header, 42);
    std::int32_t count = get_le32s(header, 44);
    // At least two sections and major version 6 or later are required.
    if (!banner_ok || count <= 1 || major < 6) {
        h.clear();
        return false;
    }
    h.data_position = LegacyFileHandle::kHeaderSize;
    h.version = legacy_version(major, minor);
    h.file_size = size;
    h.section_count = count;
    return true;
}

namespace {

// Walks the section entries from offset 48, at most section-count of them (and no more than
// kMaxSections), and stops at the first one that cannot be read or is damaged.
void read_sections(LegacyFileHandle& h) {
    h.sections.clear();
    // The walk is marked done before it starts, so one that stops early is not repeated, and later
    // lookups see only the sections found so far.
    h.sections_read = true;
    std::int64_t pos = LegacyFileHandle::kHeaderSize;
    Bytes entry(12, 0);
    const std::int32_t walked = std::min(h.section_count, LegacyFileHandle::kMaxSections);
    for (std::int32_t i = 0; i < walked; ++i) {
        if (h.file.read_at(pos, entry.data(), entry.size()) != 12) return;
        std::int32_t length = get_le32s(entry, 0);
        std::int32_t kind = get_le32s(entry, 4);
        std::int32_t name_length = get_le32s(entry, 8);
        // Kind is checked to be in 1..255 but is not kept.
        if (length < 1 || length > LegacyFileHandle::kMaxSection || kind < 1 || kind > 255 || name_length < 1 ||
            name_length > 255)
            return;
        pos += 12;
        // Name and data must both fit in the file before a section is added. A section cut off by
        // the end of the file is dropped, along with every section after it.
        if (pos + name_length + length > h.file_size) return;
        LegacySection section;
        section.name.resize(static_cast<std::size_t>(name_length));
        if (h.file.read_at(pos, section.name.data(), section.name.size()) != name_length) return;
        pos += name_length;
        section.data_position = pos;
        section.length = length;
        h.sections.push_back(std::move(section));
        pos += length;
    }
}

}  // namespace

std::int32_t find_section(LegacyFileHandle& h, std::string_view name) {
    // Reset first, so a miss leaves data_position at 0 and not at an earlier hit.
    h.data_position = 0;
    if (!h.is_open()) return 0;
    if (!h.sections_read) read_sections(h);
    // The first section of the name counts, as a walk from the front finds it.
    for (const LegacySection& s : h.sections) {
        if (s.name == name) {
            h.data_position = s.data_position;
            return s.length;
        }
    }
    return 0;
}

bool read_section(std::string_view name, std::size_t length, Bytes& out, LegacyFileHandle& h) {
    out.clear();
    if (!h.is_open() || h.section_count <= 0 || name.empty()) return false;
    std::int32_t available = find_section(h, name);
    // The section may be longer than the request; only its first length bytes are read.
    if (available <= 0 || static_cast<std::size_t>(available) < length) return false;
    out.resize(length);
    for (std::size_t done = 0; done < length;) {
        // Reads in pieces of at most 4096 bytes. Any short piece empties out and fails the whole
        // call.
        std::size_t piece = std::min<std::size_t>(4096, length - done);
        if (h.file.read_at(h.data_position + static_cast<std::int64_t>(done), out.data() + done, piece) !=
            static_cast<std::int64_t>(piece)) {
            out.clear();
            return false;
        }
        done += piece;
    }
    return true;
}

void close_legacy(LegacyFileHandle& h) { h.clear(); }

}  // namespace ondrel
