/*
 * Reads a firmware package appended to the end of a file. The fixed-size trailer at the very end
 * is decoded first and points at a header, an optional area of message records and a run of file
 * entries. Each part is checked against lengths and checksums named by the trailer and header, and
 * reject empties the package and records why on the first failure. On success read_package returns
 * the entry count, otherwise 0. extract_entry copies one entry into a folder and re-checks it from
 * disk, and select_entries_to_upgrade chooses entries by comparing versions with the unit's.
 */
#include "firmware/firmware_package.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "config/file_io.h"

namespace ondrel::firmware {
namespace {

namespace fs = std::filesystem;

// Adapts a RawFile to PackageSource without owning it, so the file must outlive the source.
class FileSource : public PackageSource {
public:
    explicit FileSource(RawFile& file) : file_(file) {}
    std::int64_t size() const override { return file_.size(); }
    std::int64_t read_at(std::int64_t offset, void* dst, std::size_t n) const override {
        return file_.read_at(offset, dst, n);
    }

private:
    RawFile& file_;
};

// A short read counts as failure, and a negative offset is refused before the source is asked.
bool read_exact(const PackageSource& src, std::int64_t offset, void* dst, std::size_t n) {
    if (offset < 0) return false;
    return src.read_at(offset, dst, n) == static_cast<std::int64_t>(n);
}

// Keeps the decoded trailer but zeroes its file count, clears entries and messages, and returns 0
// so callers can write return reject(...).
int reject(FirmwarePackage& p, std::string why) {
    p.trailer.file_count = 0;
    p.files.clear();
    p.messages.clear();
    p.why = std::move(why);
    return 0;
}

// Sums n bytes from the offset in pieces; false when they are not all there.
bool chunked_sum_of_range(const PackageSource& src, std::int64_t offset, std::uint64_t n, std::uint32_t& sum) {
    // ChunkedSum keeps its chunk position across add calls, so summing through a 16 KiB buffer
    // gives the same value as one call over all the bytes. Large entries are never held in memory
    // whole.
    ChunkedSum cs;
    std::array<std::uint8_t, 16 * 1024> buf;
    while (n > 0) {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, buf.size()));
        if (!read_exact(src, offset, buf.data(), take)) return false;
        cs.add(ByteSpan(buf.data(), take));
        offset += static_cast<std::int64_t>(take);
        n -= take;
    }
    sum = cs.value();
    return true;
}

int read_package_checked(const PackageSource& src, FirmwarePackage& p);

}  // namespace

// Two's complement of the byte total, so the bytes' total plus the result is zero modulo 2^32.
// Example: bytes 1, 2, 3 give 0xFFFFFFFA.
std::uint32_t package_sum(ByteSpan bytes) {
    std::uint32_t s = 0;
    for (std::uint8_t b : bytes) s += b;
    return 0u - s;
}

void ChunkedSum::add(ByteSpan bytes) {
    for (std::uint8_t b : bytes) {
        // The byte that ends a whole chunk is not counted.
        if (position_in_chunk_ != kChecksumChunk - 1) total_ += b;
        position_in_chunk_ = (position_in_chunk_ + 1) % kChecksumChunk;
        // Remembered so value() can drop the last byte of a final partial chunk.
        last_ = b;
    }
}

std::uint32_t ChunkedSum::value() const {
    // A shorter last chunk ends with the last byte fed: it is not counted either.
    const std::uint32_t counted = position_in_chunk_ != 0 ? total_ - last_ : total_;
    return 0u - counted;
}

std::uint32_t chunked_package_sum(ByteSpan data) {
    ChunkedSum s;
    s.add(data);
    return s.value();
}

std::string version_text(std::uint32_t packed) {
    char buf[32];
    // The high 16 bits are the major number and the low 16 the minor, printed with two digits:
    // 0x30000 gives "V3.00", and 0x80009 gives "V8.09".
    std::snprintf(buf, sizeof buf, "V%u.%02u", static_cast<unsigned>(packed >> 16), static_cast<unsigned>(packed & 0xFFFF));
    return buf;
}

// b must hold kPackageTrailerSize bytes; nothing here checks the length. Fields are little-endian,
// and the two counts are read signed.
PackageTrailer PackageTrailer::decode(ByteSpan b) {
    PackageTrailer t;
    t.magic_ok = std::equal(kPackageMagic.begin(), kPackageMagic.end(), b.begin() + trailer_at::kMagic);
    t.header_offset = get_le32(b, trailer_at::kHeaderOffset);
    t.package_length = get_le32(b, trailer_at::kPackageLength);
    t.message_count = get_le32s(b, trailer_at::kMessageCount);
    t.message_offset = get_le32(b, trailer_at::kMessageOffset);
    t.message_size = get_le32(b, trailer_at::kMessageSize);
    t.message_sum = get_le32(b, trailer_at::kMessageSum);
    t.file_count = get_le32s(b, trailer_at::kFileCount);
    t.file_offset = get_le32(b, trailer_at::kFileOffset);
    t.data_size = get_le32(b, trailer_at::kDataSize);
    t.data_checksum_total = get_le32(b, trailer_at::kDataChecksumTotal);
    t.trailer_sum = get_le32(b, trailer_at::kTrailerSum);
    return t;
}

int FirmwarePackage::find_entry(std::string_view tag) const {
    // Only the first kSearchedEntries entries are searched, and the first match wins; -1 when none
    // matches.
    std::size_t n = std::min(files.size(), kSearchedEntries);
    for (std::size_t i = 0; i < n; ++i)
        if (files[i].tag_text() == tag) return static_cast<int>(i);
    return -1;
}

const SeMessageDescription* FirmwarePackage::message(std::int32_t type) const {
    // Returns the first message of that type, or nullptr.
    for (const auto& m : messages)
        if (m.type == type) return &m;
    return nullptr;
}

// Returns -1 for a negative offset, 0 at or past the end, and otherwise up to n bytes, fewer near
// the end.
std::int64_t MemorySource::read_at(std::int64_t offset, void* dst, std::size_t n) const {
    if (offset < 0) return -1;
    if (static_cast<std::uint64_t>(offset) >= bytes_.size()) return 0;
    std::size_t take = std::min(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.begin() + offset, take, static_cast<std::uint8_t*>(dst));
    return static_cast<std::int64_t>(take);
}

int read_package(const PackageSource& src, FirmwarePackage& p) {
    // An allocation failure while reading becomes an ordinary rejection with a reason instead of
    // an escaping exception.
    try {
        return read_package_checked(src, p);
    } catch (const std::bad_alloc&) {
        return reject(p, "there is not enough memory to read the package");
    }
}

namespace {

int read_package_checked(const PackageSource& src, FirmwarePackage& p) {
    // Everything is cleared first, so a reused package object keeps nothing from an earlier read.
    p.files.clear();
    p.messages.clear();
    p.trailer = PackageTrailer{};
    p.why.clear();
    const std::int64_t file_size = src.size();
    // A file of 80 bytes or less is refused before anything is read.
    if (file_size <= 80) return reject(p, "the file is too short to hold a package");

    std::array<std::uint8_t, kPackageTrailerSize> tb;
    // The trailer is the last kPackageTrailerSize bytes of the file.
    if (!read_exact(src, file_size - static_cast<std::int64_t>(kPackageTrailerSize), tb.data(), tb.size()))
        return reject(p, "the trailer cannot be read");
    p.trailer = PackageTrailer::decode(tb);
    const PackageTrailer& t = p.trailer;
    if (!t.magic_ok) return reject(p, "no package trailer at the end of the file");
    if (t.package_length <= 80) return reject(p, "the package length is too small");
    if (t.file_count < 1 || t.file_count > static_cast<std::int32_t>(kMaxEntries))
        return reject(p, "the entry count " + std::to_string(t.file_count) + " is not 1 to 8");
    if (t.data_size < kMinEntryData) return reject(p, "the total data size is too small");
    // The trailer checksum covers the trailer bytes before its own kTrailerSum field.
    if (package_sum(ByteSpan(tb).first(trailer_at::kTrailerSum)) != t.trailer_sum)
        return reject(p, "the trailer checksum does not match");

    std::array<std::uint8_t, kPackageHeaderSize> hb;
    if (!read_exact(src, t.header_offset, hb.data(), hb.size())) return reject(p, "the header cannot be read");
    if (!std::equal(kPackageMagic.begin(), kPackageMagic.end(), hb.begin() + header_at::kMagic))
        return reject(p, "no package header where the trailer points");
    if (get_le32(hb, header_at::kPackageLength) != t.package_length)
        return reject(p, "the header and the trailer disagree on the package length");
    // The header must name exactly the file position of the trailer, which ties the two together.
    if (static_cast<std::int64_t>(get_le32(hb, header_at::kTrailerOffset)) !=
        file_size - static_cast<std::int64_t>(kPackageTrailerSize))
        return reject(p, "the header does not point at the trailer");

    // Messages are looked at only when the trailer counts some; a count of 0 or below means none.
    if (t.message_count > 0) {
        // The message area must start at or after the end of the package header.
        if (t.message_offset < static_cast<std::uint64_t>(t.header_offset) + kPackageHeaderSize)
            return reject(p, "the message area overlaps the header");
        if (t.message_size < kMessageHeaderSize) return reject(p, "the message area is too small");
        // The records are read only from the area the trailer names, which lies before the trailer and
        // holds texts for a dialog, not megabytes.
        const std::int64_t area_end = static_cast<std::int64_t>(t.message_offset) + t.message_size;
        if (area_end > file_size - static_cast<std::int64_t>(kPackageTrailerSize))
            return reject(p, "the message area runs into the trailer");
        if (t.message_size > kMaxMessageArea)
            return reject(p, "the message area holds " + std::to_string(t.message_size) + " bytes; at most " +
                                 std::to_string(kMaxMessageArea) + " are taken");
        std::int64_t pos = t.message_offset;
        std::uint32_t running = 0;
        std::int32_t accepted = 0;
        // Each record is a fixed header (signed type, then signed length) followed by length text
        // bytes. Only records of the two known types are kept and summed, headers included. Other
        // records are stepped over by their length, but they count against accepted, so any one of
        // them ends in rejection after the loop.
        for (std::int32_t i = 0; i < t.message_count; ++i) {
            std::array<std::uint8_t, kMessageHeaderSize> mh;
            // Running out of the area or a failed read ends the loop early; the count check below
            // then rejects.
            if (pos + static_cast<std::int64_t>(kMessageHeaderSize) > area_end ||
                !read_exact(src, pos, mh.data(), mh.size()))
                break;
            pos += static_cast<std::int64_t>(kMessageHeaderSize);
            SeMessageDescription m;
            m.type = get_le32s(mh, 0);
            m.length = get_le32s(mh, 4);
            if (m.length < 3) return reject(p, "message " + std::to_string(i + 1) + " is shorter than 3 bytes");
            if (m.type == kMessageBeforeUpgrade || m.type == kMessageAfterUpgrade) {
                // The text must come back whole from the message area.
                if (pos + m.length > area_end) return reject(p, "message " + std::to_string(i + 1) + " is cut short");
                m.text.resize(static_cast<std::size_t>(m.length));
                if (!read_exact(src, pos, m.text.data(), m.text.size()))
                    return reject(p, "message " + std::to_string(i + 1) + " is cut short");
                running += package_sum(mh);
                running += package_sum(ByteSpan(reinterpret_cast<const std::uint8_t*>(m.text.data()), m.text.size()));
                p.messages.push_back(std::move(m));
                ++accepted;
            }
            // Advances past the text for skipped records as well, so the next record header is
            // found.
            pos += m.length;
        }
        if (accepted != t.message_count)
            return reject(p, "only " + std::to_string(accepted) + " of " + std::to_string(t.message_count) +
                                 " messages are of a known type");
        if (running != t.message_sum) return reject(p, "the message checksum does not match");
    }

    // Entries follow one another from file_offset: a fixed header, the extra bytes, the name, then
    // size data bytes.
    std::int64_t pos = t.file_offset;
    std::uint32_t total = 0;
    for (std::int32_t i = 0; i < t.file_count; ++i) {
        const std::string which = "entry " + std::to_string(i + 1);
        std::array<std::uint8_t, kEntryHeaderSize> eh;
        if (!read_exact(src, pos, eh.data(), eh.size())) return reject(p, which + ": the header cannot be read");
        pos += static_cast<std::int64_t>(kEntryHeaderSize);
        SeFileDescription f;
        std::copy_n(eh.begin() + entry_at::kTag, 4, f.tag.begin());
        f.size = get_le32(eh, entry_at::kSize);
        f.checksum = get_le32(eh, entry_at::kChecksum);
        f.version = get_le16(eh, entry_at::kVersion);
        f.target = get_le16(eh, entry_at::kTarget);
        f.flags = eh[entry_at::kFlags];
        f.extra_length = eh[entry_at::kExtraLength];
        f.name_length = eh[entry_at::kNameLength];
        // An entry holding fewer than kMinEntryData bytes is refused, as the message states: fewer
        // than 32 data bytes.
        if (f.size < kMinEntryData) return reject(p, which + ": fewer than 32 data bytes");
        if (f.name_length < 2) return reject(p, which + ": the name is shorter than 2 characters");
        if (f.extra_length > kMaxExtraBytes) return reject(p, which + ": more than 32 extra bytes");
        f.extra.resize(f.extra_length);
        // A zero extra length reads nothing and succeeds.
        if (!read_exact(src, pos, f.extra.data(), f.extra.size())) return reject(p, which + ": cut short");
        pos += f.extra_length;
        f.name.resize(f.name_length);
        if (!read_exact(src, pos, f.name.data(), f.name.size())) return reject(p, which + ": cut short");
        pos += f.name_length;
        // The name becomes a file name when the entry is extracted: one rule here and there.
        if (std::string problem = entry_name_problem(f.name); !problem.empty())
            return reject(p, which + " (" + escaped_text(f.name) + "): " + problem);
        // Recorded before the data checks so that extract_entry later copies from exactly this
        // offset.
        f.data_offset = static_cast<std::uint64_t>(pos);
        if (pos + static_cast<std::int64_t>(f.size) > file_size) return reject(p, which + ": the data is cut short");
        std::uint32_t sum = 0;
        // Summed with the chunked rule, the same rule extract_entry applies to the written file.
        if (!chunked_sum_of_range(src, pos, f.size, sum)) return reject(p, which + ": the data is cut short");
        if (sum != f.checksum) return reject(p, which + " (" + escaped_text(f.name) + "): the data checksum does not match");
        pos += f.size;
        // Entry sums are added modulo 2^32, and the total must equal the trailer's
        // data_checksum_total.
        total += sum;
        p.files.push_back(std::move(f));
    }
    if (total != t.data_checksum_total) return reject(p, "the checksum total of the entries does not match");
    return static_cast<int>(p.files.size());
}

}  // namespace

// The path is recorded even when opening fails. A path shorter than 4 characters is treated as
// unopenable.
int read_package_file(const std::string& path, FirmwarePackage& package) {
    package.path = path;
    RawFile file;
    if (path.size() < 4 || !file.open(path, RawFile::Mode::ReadOnly)) {
        package.trailer = PackageTrailer{};
        package.files.clear();
        package.messages.clear();
        package.why = "the file cannot be opened";
        return 0;
    }
    return read_package(FileSource(file), package);
}

PackageLocation locate_package(const std::string& folder, const std::string& executable) {
    fs::path dir(folder);
    // The first existing name in kUpgradeFiles wins, and only the third (index 2) forces the
    // application. When none exists, the executable itself is taken as the package's holder.
    for (std::size_t i = 0; i < std::size(kUpgradeFiles); ++i) {
        fs::path candidate = dir / kUpgradeFiles[i];
        std::error_code ec;
        if (fs::exists(candidate, ec)) return {candidate.string(), i == 2};
    }
    return {executable, false};
}

// Returns -1 when the chosen path does not exist. Otherwise it returns what read_package_file
// returns: the entry count, or 0 with why set.
int open_package(const std::string& folder, const std::string& executable, FirmwarePackage& package) {
    PackageLocation where = locate_package(folder, executable);
    package.application_forced = where.application_forced;
    package.path = where.path;
    std::error_code ec;
    if (!fs::exists(where.path, ec)) {
        package.files.clear();
        package.messages.clear();
        package.trailer = PackageTrailer{};
        package.why = "no firmware package";
        return -1;
    }
    return read_package_file(where.path, package);
}

std::string entry_name_problem(std::string_view name) {
    // Refuses a name shorter than kMinEntryName, a leading dot, control bytes (below 0x20 or
    // 0x7F), and '/', '\\' or ':'. An empty result means the name passed.
    if (name.size() < kMinEntryName) return "the name is shorter than 2 characters";
    if (name.front() == '.') return "the name begins with a dot";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "the name holds a control character";
        if (c == '/' || c == '\\' || c == ':') return "the name holds a path separator";
    }
    return {};
}

bool entry_name_is_safe(const std::string& name) { return entry_name_problem(name).empty(); }

// Control bytes become \xNN with two uppercase digits, so a tab becomes \x09. All other bytes,
// non-ASCII ones included, pass unchanged.
std::string escaped_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", static_cast<unsigned>(u));
            out += b;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::uint32_t extract_entry(const std::string& package_path, const SeFileDescription& entry, const std::string& folder) {
    // Replaces an existing file, and reports no reason and no creation flag.
    return extract_entry(package_path, entry, folder, ExistingFile::Replace, nullptr, nullptr);
}

// Returns the number of data bytes written, or 0 with why set on failure. created becomes true
// once the output file exists and stays true even when a later step fails.
std::uint32_t extract_entry(const std::string& package_path, const SeFileDescription& entry, const std::string& folder,
                            ExistingFile existing, std::string* why, bool* created) {
    if (created) *created = false;
    auto fail = [why](std::string text) -> std::uint32_t {
        if (why) *why = std::move(text);
        return 0;
    };
    std::error_code ec;
    if (package_path.size() < 4 || !fs::exists(package_path, ec)) return fail("the package file is not there");
    // A data offset below 16 or fewer than kMinEntryData bytes marks a descriptor that no
    // successful read_package could have produced.
    if (entry.data_offset < 16 || entry.size < kMinEntryData) return fail("the entry's descriptor is not valid");
    if (std::string problem = entry_name_problem(entry.name); !problem.empty()) return fail(problem);
    fs::create_directories(folder, ec);
    const std::string out_path = (fs::path(folder) / entry.name).string();

    RawFile in;
    if (!in.open(package_path, RawFile::Mode::ReadOnly)) return fail("the package file cannot be opened");
    // Only a file (or a link) of the entry's name is ever replaced; a folder or anything else is left alone.
    const fs::file_status there = fs::symlink_status(out_path, ec);
    if (fs::exists(there)) {
        if (existing == ExistingFile::Refuse) return fail(out_path + " exists already");
        if (!fs::is_regular_file(there) && !fs::is_symlink(there)) return fail(out_path + " exists and is not a file");
        if (!fs::remove(out_path, ec)) return fail(out_path + " cannot be replaced");
    }
    RawFile out;
    // CreateNew runs after any removal, so the file written here is a new one.
    if (!out.open(out_path, RawFile::Mode::CreateNew)) return fail(out_path + " cannot be created");
    if (created) *created = true;
    std::int64_t out_pos = 0;
    // Entries flagged tag_in_front get their 4 tag bytes before the data. data_start then skips
    // them, so the checksum covers the data alone.
    if (entry.tag_in_front()) {
        if (!out.write_at(0, entry.tag.data(), entry.tag.size())) return fail("writing " + out_path + " failed");
        out_pos = 4;
    }
    const std::int64_t data_start = out_pos;
    std::array<std::uint8_t, 4096> buf;
    std::uint64_t copied = 0;
    // A short or failed read ends the copy; the count check below reports it.
    while (copied < entry.size) {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), entry.size - copied));
        std::int64_t got = in.read_at(static_cast<std::int64_t>(entry.data_offset + copied), buf.data(), take);
        if (got <= 0) break;
        if (!out.write_at(out_pos, buf.data(), static_cast<std::size_t>(got))) return fail("writing " + out_path + " failed");
        out_pos += got;
        copied += static_cast<std::uint64_t>(got);
    }
    if (copied != entry.size) return fail("the package holds fewer data bytes than the entry names");
    // Checked from what landed on disk, not from what was meant to be written.
    ChunkedSum sum;
    std::uint64_t checked = 0;
    // The data is read back from the output file and summed with the same chunked rule used when
    // the package was read.
    while (checked < entry.size) {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), entry.size - checked));
        std::int64_t got = out.read_at(data_start + static_cast<std::int64_t>(checked), buf.data(), take);
        if (got <= 0) return fail("reading " + out_path + " back failed");
        sum.add(ByteSpan(buf.data(), static_cast<std::size_t>(got)));
        checked += static_cast<std::uint64_t>(got);
    }
    if (sum.value() != entry.checksum) return fail("the written file fails the entry's checksum");
    return entry.size;
}

std::optional<FirmwareKind> kind_of_tag(std::string_view tag) {
    for (std::size_t i = 0; i < kFirmwareKinds; ++i)
        if (tag == kKindTags[i]) return static_cast<FirmwareKind>(i);
    return std::nullopt;
}

// An entry is selected when its packed version is strictly higher than the unit's current one for
// that kind. The application is also selected when the package forces it. index names the entry
// standing for each kind: for the first four kinds even when it is not selected, and for the
// network card only as described below. version and count cover selected entries only.
UpgradeSelection select_entries_to_upgrade(const FirmwarePackage& package, const UnitVersions& unit,
                                           bool network_upgrade) {
    UpgradeSelection s;
    const bool forced = package.application_forced;
    std::array<bool, kFirmwareKinds> seen{};
    std::size_t n = std::min(package.files.size(), kSearchedEntries);
    for (std::size_t i = 0; i < n; ++i) {
        auto kind = kind_of_tag(package.files[i].tag_text());
        if (!kind) continue;
        const auto k = static_cast<std::size_t>(*kind);
        // A second entry of a kind is never programmed: the first one found wins, as in find_entry.
        if (seen[k]) continue;
        seen[k] = true;
        const std::uint32_t v = package.files[i].packed();
        const std::uint32_t current = unit.current[k];
        bool selected = false;
        switch (*kind) {
            case FirmwareKind::BootLoader:
            case FirmwareKind::Dsp:
            case FirmwareKind::Fips:
                s.index[k] = static_cast<int>(i);
                selected = v > current;
                break;
            case FirmwareKind::Application:
                s.index[k] = static_cast<int>(i);
                selected = forced || v > current;
                break;
            case FirmwareKind::NetworkCard:
                // With network_upgrade, the card entry is always indexed, and selected when it is
                // newer or forced. Without it, an entry below major 1, or more than 0x20000 above
                // the unit's version, is skipped entirely; otherwise it is indexed only when
                // selected. Example: a unit at 0x30009 keeps 0x50009 but skips 0x5000A.
                if (network_upgrade) {
                    s.index[k] = static_cast<int>(i);
                } else if ((v >> 16) < 1 || v > current + 0x20000u) {
                    // Without the network upgrade, a card more than two major versions behind is left alone.
                    continue;
                }
                selected = forced || v > current;
                if (selected) s.index[k] = static_cast<int>(i);
                break;
        }
        if (selected) {
            s.version[k] = v;
            ++s.count;
        }
    }
    return s;
}

}  // namespace ondrel::firmware
