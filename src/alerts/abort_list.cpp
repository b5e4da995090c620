#include "alerts/abort_list.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "config/file_io.h"
#include "config/ip_text.h"

namespace ondrel {
namespace {

// Entry layout (little-endian).
namespace entry_at {
inline constexpr std::size_t kMagic = 0, kIp = 4, kPort = 8, kStatus = 10, kName = 32;
}
// File header layout (little-endian).
namespace header_at {
inline constexpr std::size_t kMagic = 0, kMagic2 = 4, kVersion = 8, kEntrySize = 12, kCount = 14;
}

constexpr char kEntryMagic[4] = {'r', 'D', 'n', 'O'};
constexpr char kFileMagic[4] = {'e', 'T', 'i', 'S'};
constexpr char kFileMagic2[4] = {'r', 'd', 'n', 'O'};
constexpr std::uint32_t kWrittenVersion = 1;
constexpr std::uint32_t kNewestReadableVersion = 3;
// The smallest file taken: the header and one entry.
constexpr std::size_t kMinFileSize = kAbortFileHeaderSize + kAbortEntrySize;

bool has_magic(ByteSpan b, std::size_t off, const char (&magic)[4]) { return std::memcmp(b.data() + off, magic, 4) == 0; }

}  // namespace

AbortEntryBytes encode_abort_entry(const AbortUnit& unit) {
    AbortEntryBytes e{};
    std::memcpy(e.data() + entry_at::kMagic, kEntryMagic, 4);
    put_le32(e, entry_at::kIp, unit.ip);
    put_le16(e, entry_at::kPort, unit.port);
    put_text(e, entry_at::kStatus, kAbortStatusCapacity, unit.status);
    put_text(e, entry_at::kName, kAbortNameCapacity, unit.name);
    return e;
}

AbortUnit decode_abort_entry(const AbortEntryBytes& e) {
    AbortUnit u;
    u.ip = get_le32(e, entry_at::kIp);
    u.port = get_le16(e, entry_at::kPort);
    u.status = get_text(e, entry_at::kStatus, kAbortStatusCapacity);
    u.name = get_text(e, entry_at::kName, kAbortNameCapacity);
    return u;
}

const AbortEntryBytes& empty_abort_entry() {
    static const AbortEntryBytes empty = encode_abort_entry(AbortUnit{});
    return empty;
}

bool abort_entry_valid(const AbortEntryBytes& e) {
    return has_magic(e, entry_at::kMagic, kEntryMagic) && ip_is_valid_device_address(get_le32(e, entry_at::kIp)) &&
           get_le16(e, entry_at::kPort) != 0;
}

AbortList::AbortList() : entries_(kMaxAbortUnits, empty_abort_entry()) {}

void AbortList::clear() {
    std::fill(entries_.begin(), entries_.end(), empty_abort_entry());
    count_ = 0;
}

std::size_t AbortList::recount() {
    std::size_t n = 0;
    while (n < entries_.size() && abort_entry_valid(entries_[n])) ++n;
    std::fill(entries_.begin() + static_cast<std::ptrdiff_t>(n), entries_.end(), empty_abort_entry());
    count_ = n;
    return n;
}

int AbortList::find_address(std::uint32_t ip, int except) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (static_cast<int>(i) != except && unit(i).ip == ip) return static_cast<int>(i);
    return -1;
}

bool AbortList::store_at(std::size_t index, const AbortUnit& u) {
    if (index > count_ || index >= entries_.size()) return false;
    entries_[index] = encode_abort_entry(u);
    if (index == count_) ++count_;
    return true;
}

int AbortList::add(const AbortUnit& u) {
    int index = find_address(u.ip);
    if (index < 0) index = static_cast<int>(count_);
    return store_at(static_cast<std::size_t>(index), u) ? index : -1;
}

bool AbortList::remove(std::size_t index) {
    if (index >= count_) return false;
    const std::size_t last = count_ - 1;
    if (index != last) entries_[index] = entries_[last];
    entries_[last] = empty_abort_entry();
    --count_;
    return true;
}

void AbortList::set_status(std::size_t index, const std::string& status) {
    if (index >= count_) return;
    put_text(entries_[index], entry_at::kStatus, kAbortStatusCapacity, status);
}

Bytes AbortList::encode_file() const {
    Bytes image(kAbortFileHeaderSize + count_ * kAbortEntrySize, 0);
    std::memcpy(image.data() + header_at::kMagic, kFileMagic, 4);
    std::memcpy(image.data() + header_at::kMagic2, kFileMagic2, 4);
    put_le32(image, header_at::kVersion, kWrittenVersion);
    put_le16(image, header_at::kEntrySize, static_cast<std::uint16_t>(kAbortEntrySize));
    put_le16(image, header_at::kCount, static_cast<std::uint16_t>(count_));
    for (std::size_t i = 0; i < count_; ++i)
        std::copy(entries_[i].begin(), entries_[i].end(), image.begin() + static_cast<std::ptrdiff_t>(
                                                              kAbortFileHeaderSize + i * kAbortEntrySize));
    return image;
}

namespace {

std::string entries_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

const std::uint8_t* entry_in(ByteSpan image, std::size_t index) {
    return image.data() + kAbortFileHeaderSize + index * kAbortEntrySize;
}

AbortEntryBytes entry_bytes(ByteSpan image, std::size_t index) {
    AbortEntryBytes e;
    std::copy(entry_in(image, index), entry_in(image, index) + kAbortEntrySize, e.begin());
    return e;
}

// An unused slot: no address. Slots like it may pad a list; they hold no unit.
bool blank(const AbortEntryBytes& e) { return get_le32(e, entry_at::kIp) == 0; }

// Why an entry fails the validity test.
std::string fault_of(const AbortEntryBytes& e) {
    if (!has_magic(e, entry_at::kMagic, kEntryMagic)) return "it does not begin with \"rDnO\"";
    const std::uint32_t ip = get_le32(e, entry_at::kIp);
    if (ip == 0) return "its address is 0";
    if (!ip_is_valid_device_address(ip)) return "its address is " + ip_to_text(ip);
    return "its port is 0";
}

}  // namespace

std::size_t AbortList::decode_file(ByteSpan image) {
    clear();
    reading_ = {};
    const std::size_t held =
        image.size() >= kAbortFileHeaderSize ? (image.size() - kAbortFileHeaderSize) / kAbortEntrySize : 0;
    auto refuse = [&](const std::string& why) -> std::size_t {
        reading_.whole = false;
        reading_.not_read = held;
        reading_.problem = why + (held ? ": none of the " + entries_text(held) + " it holds were read" : "");
        return 0;
    };
    if (image.size() < kAbortFileHeaderSize)
        return refuse("it is " + std::to_string(image.size()) + " bytes long, shorter than its header");
    const std::uint32_t version = get_le32(image, header_at::kVersion);
    const std::size_t header_count = get_le16(image, header_at::kCount);
    const std::size_t entry_size = get_le16(image, header_at::kEntrySize);
    if (!has_magic(image, header_at::kMagic, kFileMagic) || !has_magic(image, header_at::kMagic2, kFileMagic2))
        return refuse("its header is not that of an Encoder/Decoder list");
    if (version < 1 || version > kNewestReadableVersion)
        return refuse("its format version is " + std::to_string(version) + "; versions 1 to " +
                      std::to_string(kNewestReadableVersion) + " are read");
    if (entry_size != kAbortEntrySize)
        return refuse("its entries are " + std::to_string(entry_size) + " bytes long, not 64");
    // A list written empty is a header that lists no entries.
    if (header_count == 0) return held == 0 ? 0 : refuse("its header lists no entries");
    if (image.size() < kMinFileSize) return refuse("its header lists " + entries_text(header_count) + " but it holds none");

    const std::size_t n = std::min({header_count, held, kMaxAbortUnits});
    for (std::size_t i = 0; i < n; ++i) std::copy(entry_in(image, i), entry_in(image, i) + kAbortEntrySize, entries_[i].begin());
    recount();

    std::vector<std::string> problems;
    // Reading ends at the first invalid entry, as the units read the list; behind it may lie units that are then lost.
    bool units_behind = false;
    for (std::size_t i = count_; i < n; ++i) units_behind = units_behind || !blank(entry_bytes(image, i));
    if (units_behind) {
        for (std::size_t i = count_ + 1; i < n; ++i)
            if (abort_entry_valid(entry_bytes(image, i))) reading_.readable_behind.push_back(entry_bytes(image, i));
        problems.push_back("entry " + std::to_string(count_ + 1) + " is damaged (" + fault_of(entry_bytes(image, count_)) +
                           "): it and the " + entries_text(n - count_ - 1) + " behind it were not read");
        reading_.not_read += n - count_;
    }
    if (header_count > held) {
        problems.push_back("its header lists " + entries_text(header_count) + " but it holds only " + std::to_string(held));
        reading_.not_read += std::min(header_count, kMaxAbortUnits) - std::min(held, kMaxAbortUnits);
    }
    const std::size_t named = std::min(header_count, held);
    if (named > kMaxAbortUnits) {
        problems.push_back("it lists " + entries_text(named) + "; the list holds " + std::to_string(kMaxAbortUnits) +
                           ": the " + std::to_string(named - kMaxAbortUnits) + " behind them were not read");
        reading_.not_read += named - kMaxAbortUnits;
    }
    std::size_t unlisted = 0;
    for (std::size_t i = header_count; i < held; ++i) unlisted += !blank(entry_bytes(image, i));
    if (unlisted) {
        problems.push_back("it holds " + entries_text(unlisted) + " behind the " + std::to_string(header_count) +
                           " its header lists, not read");
        reading_.not_read += unlisted;
    }
    for (const std::string& p : problems) reading_.problem += (reading_.problem.empty() ? "" : "; ") + p;
    reading_.whole = problems.empty();
    return n;
}

std::size_t AbortList::read_file(const std::string& path) {
    std::string content;
    // The list holds at most 1,024 entries: nothing behind them is read.
    if (!read_file_head(path, content,
                        static_cast<std::int64_t>(kAbortFileHeaderSize + kMaxAbortUnits * kAbortEntrySize))) {
        clear();
        reading_ = {};
        // Whatever is there and cannot be read (not a file, no permission) is not an empty list.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
            reading_.whole = false;
            reading_.problem = "it cannot be read";
        }
        return 0;
    }
    return decode_file(ByteSpan(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

bool AbortList::write_file(const std::string& path) const {
    const Bytes image = encode_file();
    return write_file_atomically(path, image.data(), image.size());
}

}  // namespace ondrel
