// The SCTE-18 block's file form and its recipients: validation, the device-table edits and settings
// groups. Descriptors, the unit image, the older device tables and the listing have files of their own.
#include "config/scte18.h"

#include <cstring>

#include "config/scte18_internal.h"
#include "config/unit_text.h"

namespace ondrel {
namespace {

using namespace scte18_detail;

// The file form's header {enabled, count}, then the entries.
constexpr std::size_t kCountAt = 4, kEntriesAt = 8;

// Recipient entry (1,572 bytes).
constexpr std::size_t kFlagsAt = 0, kIpAt = 4, kPortAt = 8, kPidAt = 10, kMtuAt = 12, kTransportAt = 14,
                      kRepeatAt = 15, kOobDetailsAt = 16, kMajorAt = 18, kMinorAt = 20, kOobAudioAt = 22,
                      kDiscontinuityAt = 24, kTwiceAt = 25, kNoStartTimeAt = 26, kNoCrawlAt = 27, kDurationAt = 28,
                      kStartupAt = 29, kGroupAt = 30, kLocationCountAt = 31, kLocationsAt = 32,
                      kExceptionCountAt = 160, kExceptionsAt = 162, kDescriptorCountAt = 450, kDescriptorsAt = 452,
                      kNameAt = 1540;
// Each exception is three 16-bit values (kind, a, b), so the 48 exceptions fill the 288 bytes from
// 162 to 450, where the descriptor count begins.
constexpr std::size_t kExceptionSize = 6;

}  // namespace

// Reads one entry field by field at the fixed offsets above, little-endian, up to the name's end
// at 1,571, so callers pass a whole entry. Counts are taken as stored, and descriptors are copied
// raw; only validation checks them.
Scte18Recipient DeviceEntryForm<Scte18Recipient>::decode(ByteSpan b) {
    Scte18Recipient r;
    r.flags = get_le32(b, kFlagsAt);
    r.ip = get_le32(b, kIpAt);
    r.port = get_le16(b, kPortAt);
    r.pid = get_le16(b, kPidAt);
    r.mtu = get_le16(b, kMtuAt);
    r.transport = b[kTransportAt];
    r.repeat_rate = b[kRepeatAt];
    r.oob_details_source = get_le16(b, kOobDetailsAt);
    r.details_major = get_le16(b, kMajorAt);
    r.details_minor = get_le16(b, kMinorAt);
    r.oob_audio_source = get_le16(b, kOobAudioAt);
    r.discontinuity = b[kDiscontinuityAt];
    r.send_twice = b[kTwiceAt];
    r.exclude_start_time = b[kNoStartTimeAt];
    r.exclude_crawl_text = b[kNoCrawlAt];
    r.duration_from_audio = b[kDurationAt];
    r.startup_repeats = b[kStartupAt];
    r.settings_group = b[kGroupAt];
    r.location_count = b[kLocationCountAt];
    for (std::size_t i = 0; i < r.locations.size(); ++i) r.locations[i] = get_le32(b, kLocationsAt + 4 * i);
    r.exception_count = get_le16(b, kExceptionCountAt);
    for (std::size_t i = 0; i < r.exceptions.size(); ++i) {
        std::size_t at = kExceptionsAt + i * kExceptionSize;
        r.exceptions[i] = {get_le16(b, at), get_le16(b, at + 2), get_le16(b, at + 4)};
    }
    r.descriptor_count = get_le16(b, kDescriptorCountAt);
    // The four 272-byte descriptor slots run from 452 to 1,540, where the 31-character name
    // begins.
    for (std::size_t i = 0; i < r.descriptors.size(); ++i)
        std::memcpy(r.descriptors[i].raw.data(), b.data() + kDescriptorsAt + i * Scte18Descriptor::kSize,
                    Scte18Descriptor::kSize);
    r.name = get_text(b, kNameAt, 31);
    return r;
}

// Mirrors decode at the same offsets. It corrects nothing, so the values written are only as valid
// as the caller made them.
void DeviceEntryForm<Scte18Recipient>::encode(MutableByteSpan b, const Scte18Recipient& r) {
    put_le32(b, kFlagsAt, r.flags);
    put_le32(b, kIpAt, r.ip);
    put_le16(b, kPortAt, r.port);
    put_le16(b, kPidAt, r.pid);
    put_le16(b, kMtuAt, r.mtu);
    b[kTransportAt] = r.transport;
    b[kRepeatAt] = r.repeat_rate;
    put_le16(b, kOobDetailsAt, r.oob_details_source);
    put_le16(b, kMajorAt, r.details_major);
    put_le16(b, kMinorAt, r.details_minor);
    put_le16(b, kOobAudioAt, r.oob_audio_source);
    b[kDiscontinuityAt] = r.discontinuity;
    b[kTwiceAt] = r.send_twice;
    b[kNoStartTimeAt] = r.exclude_start_time;
    b[kNoCrawlAt] = r.exclude_crawl_text;
    b[kDurationAt] = r.duration_from_audio;
    b[kStartupAt] = r.startup_repeats;
    b[kGroupAt] = r.settings_group;
    b[kLocationCountAt] = r.location_count;
    for (std::size_t i = 0; i < r.locations.size(); ++i) put_le32(b, kLocationsAt + 4 * i, r.locations[i]);
    put_le16(b, kExceptionCountAt, r.exception_count);
    for (std::size_t i = 0; i < r.exceptions.size(); ++i) {
        std::size_t at = kExceptionsAt + i * kExceptionSize;
        put_le16(b, at, r.exceptions[i].kind);
        put_le16(b, at + 2, r.exceptions[i].a);
        put_le16(b, at + 4, r.exceptions[i].b);
    }
    put_le16(b, kDescriptorCountAt, r.descriptor_count);
    for (std::size_t i = 0; i < r.descriptors.size(); ++i)
        std::memcpy(b.data() + kDescriptorsAt + i * Scte18Descriptor::kSize, r.descriptors[i].raw.data(),
                    Scte18Descriptor::kSize);
    put_text(b, kNameAt, 31, r.name);
}

// The device table calls this for each entry, so table-wide validation and single edits apply the
// same rules.
void DeviceEntryForm<Scte18Recipient>::validate(Scte18Recipient& r) { Scte18Block::validate_recipient(r); }

// An entry the device table rejects is wiped back to the defaults rather than repaired. Otherwise
// each field is pulled into range on its own: for example, a PID of 0 or 9000 becomes 8188, an MTU
// of 200 becomes 1500, and a repeat rate of 75 becomes 0.
void Scte18Block::validate_recipient(Scte18Recipient& r) {
    if (!device_table::is_valid(r)) {
        r = Scte18Recipient{};
        return;
    }
    r.flags &= Scte18Recipient::kFlagMask;
    if (r.pid < 1 || r.pid > 8191) r.pid = Scte18Recipient::kDefaultPid;
    if (r.mtu < 260 || r.mtu > 1500) r.mtu = Scte18Recipient::kDefaultMtu;
    if (r.transport > Scte18Recipient::kDocsis) r.transport = Scte18Recipient::kUdpMpeg;
    if (r.repeat_rate > 60) r.repeat_rate = 0;
    // TCP raw drops both discontinuity and double sending, while DOCSIS drops only discontinuity.
    if (r.transport == Scte18Recipient::kTcpRaw) {
        r.discontinuity = 0;
        r.send_twice = 0;
    } else if (r.transport == Scte18Recipient::kDocsis) {
        r.discontinuity = 0;
    }
    // Only the low three bits are kept, so 9 becomes 1.
    r.startup_repeats &= 7;
    if (r.settings_group >= 32) r.settings_group = 0;
    r.location_count = static_cast<std::uint8_t>(recount_locations(r.locations, false));
    // Exceptions are kept packed, so the count covers exactly the first entries.
    std::size_t n = 0;
    // The write index n never passes the slot being read, so in-place compaction overwrites only
    // slots already visited. For example, kinds {1, 0, 2, 7} end up as slots 0 and 1 with a count
    // of 2, and the out-of-band entry gets b = 0.
    for (const Scte18Exception& e : r.exceptions) {
        if (!e.recognised()) continue;
        Scte18Exception kept = e;
        if (kept.kind == Scte18Exception::kOutOfBand) kept.b = 0;
        r.exceptions[n++] = kept;
    }
    std::fill(r.exceptions.begin() + static_cast<std::ptrdiff_t>(n), r.exceptions.end(), Scte18Exception{});
    r.exception_count = static_cast<std::uint16_t>(n);
    // The Vecima flag is derived afresh. It is set only when the first kept slot is a Vecima
    // descriptor with at least 20 payload bytes, so a flag taken from the file or from a settings
    // group cannot outlive its descriptor.
    r.descriptor_count = static_cast<std::uint16_t>(validate_scte18_descriptors(r.descriptors));
    if (r.descriptor_count > 0 && r.descriptors[0].is_vecima())
        r.flags |= Scte18Recipient::kFlagVecima;
    else
        r.flags &= ~Scte18Recipient::kFlagVecima;
    // Cut to fit the 31-character text field at 1,540.
    if (r.name.size() > 31) r.name.resize(31);
}

// converted_ is cleared as well, so a reset block is not marked for rewriting.
void Scte18Block::set_defaults() {
    enabled = 0;
    count = 0;
    recipients.fill(Scte18Recipient{});
    converted_ = false;
}

// These three forward to the DeviceTable that table() builds from enabled, count and recipients.
void Scte18Block::recount() { table().recount(); }
void Scte18Block::validate() { table().validate(); }
void Scte18Block::normalise() { table().normalise(); }

// Runs after the file is read. read_config_file clears changed just before this call, so a
// version-1 conversion sets it here, and the next save writes the version-2 layout. Clearing
// converted_ makes this happen only once.
void Scte18Block::after_load() {
    normalise();
    if (converted_) changed = true;
    converted_ = false;
}

// Version 2 needs the full 8-byte header plus 64 × 1,572 = 100,616 bytes.
bool Scte18Block::decode_file(ByteSpan data, std::int32_t version) {
    converted_ = false;
    if (version == 2) {
        if (data.size() < static_cast<std::size_t>(kSpec.length)) return false;
        table().decode_file(data);
        return true;
    }
    if (version == 1) {
        // Version 1 needs 8 + 64 × 964 = 61,704 bytes, the block's shortest length.
        if (data.size() < kEntriesAt + kMaxRecipients * kV1EntrySize) return false;
        // Version 1 entries carry no descriptors; only the first 62 recipients are taken over.
        const std::size_t kept = std::min<std::size_t>(get_le32(data, kCountAt), kV1Kept);
        // Of the 644 bytes copied, only offsets 0..449 survive, because the descriptor area from
        // 450 to 1,540 is then zeroed. The old 32-byte name at 932..963 moves to 1,540.
        constexpr std::size_t kOldKept = 644, kOldNameAt = 932;
        for (std::size_t i = 0; i < kMaxRecipients; ++i) {
            if (i >= kept) {
                recipients[i] = zero_recipient();
                continue;
            }
            ByteSpan old = data.subspan(kEntriesAt + i * kV1EntrySize, kV1EntrySize);
            // A zeroed full-size buffer lets decode read a complete 1,572-byte entry.
            Bytes entry(kEntrySize, 0);
            std::copy_n(old.begin(), kOldKept, entry.begin());
            std::fill(entry.begin() + kDescriptorCountAt, entry.begin() + kNameAt, 0);
            std::copy_n(old.begin() + kOldNameAt, 32, entry.begin() + kNameAt);
            recipients[i] = DeviceEntryForm<Scte18Recipient>::decode(entry);
        }
        // The converted entries are validated so that they obey the current rules.
        validate();
        converted_ = true;
        return true;
    }
    // Other versions are rejected; read_config_file then counts the block as damaged and resets
    // it.
    return false;
}

Bytes Scte18Block::encode_file() const {
    return Table::encode_file(enabled, count, recipients, static_cast<std::size_t>(kSpec.length));
}

// The section holds the 64 entries without the 8-byte header.
bool Scte18Block::load_legacy(ByteSpan section) { return table().decode_entries(section); }

int Scte18Block::find_recipient(std::uint32_t ip, std::uint16_t port, int excluding) const {
    return Table::find(recipients, ip, port, excluding);
}
int Scte18Block::put_recipient(const Scte18Recipient& r, int index) { return table().put(r, index); }
bool Scte18Block::delete_recipient(int index) { return table().erase(index); }
int Scte18Block::delete_recipients(std::uint32_t ip, std::uint16_t port) { return table().erase_matching(ip, port); }

// Only groups 1..31 apply, because 0 is the value validation falls back to. Address, port,
// locations, location count, name and the group itself stay per recipient, and invalid entries are
// skipped. Each member is revalidated, so its Vecima flag and counts are recomputed. Every valid
// member is counted even if its values were already equal.
int Scte18Block::apply_settings_group(const Scte18Recipient& s, std::uint8_t group) {
    if (group < 1 || group > 31) return 0;
    int changed_count = 0;
    for (Scte18Recipient& r : recipients) {
        if (r.settings_group != group || !device_table::is_valid(r)) continue;
        r.flags = s.flags;
        r.pid = s.pid;
        r.mtu = s.mtu;
        r.transport = s.transport;
        r.repeat_rate = s.repeat_rate;
        r.oob_details_source = s.oob_details_source;
        r.details_major = s.details_major;
        r.details_minor = s.details_minor;
        r.oob_audio_source = s.oob_audio_source;
        r.discontinuity = s.discontinuity;
        r.send_twice = s.send_twice;
        r.exclude_start_time = s.exclude_start_time;
        r.exclude_crawl_text = s.exclude_crawl_text;
        r.duration_from_audio = s.duration_from_audio;
        r.startup_repeats = s.startup_repeats;
        r.exception_count = s.exception_count;
        r.exceptions = s.exceptions;
        r.descriptor_count = s.descriptor_count;
        r.descriptors = s.descriptors;
        validate_recipient(r);
        ++changed_count;
    }
    return changed_count;
}

}  // namespace ondrel
