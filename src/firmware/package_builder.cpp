/*
 * Builds and inspects the byte image of a firmware package: a header, a message area, a file area
 * of entries (each a header, its extra bytes, its name, its data) and a trailer of offsets, counts
 * and checksums. build_package lays out the two areas first, then derives absolute offsets from
 * base, then writes the header and the trailer, whose own checksum is computed last over every
 * trailer byte before it. reseal_trailer recomputes just that checksum in place.
 * trailing_package_length finds a package at a file's end by its trailer magic and by its header
 * offset plus length reaching exactly the file size.
 */
#include "firmware/package_builder.h"

#include <algorithm>

#include "firmware/firmware_package.h"

namespace ondrel::firmware {

Bytes build_package(const std::vector<PackageEntrySpec>& entries, const std::vector<PackageMessageSpec>& messages,
                    std::uint64_t base) {
    Bytes message_area;
    for (const auto& m : messages) {
        // Each message has a fixed header holding its type at offset 0 and its text length at
        // offset 4, followed by the text itself with no terminator.
        Bytes h(kMessageHeaderSize);
        put_le32(h, 0, static_cast<std::uint32_t>(m.type));
        put_le32(h, 4, static_cast<std::uint32_t>(m.text.size()));
        message_area.insert(message_area.end(), h.begin(), h.end());
        message_area.insert(message_area.end(), m.text.begin(), m.text.end());
    }
    Bytes file_area;
    std::uint32_t data_size = 0, checksum_total = 0;
    for (const auto& e : entries) {
        Bytes h(kEntryHeaderSize, 0);
        // The tag fills exactly 4 bytes: a shorter tag is zero-padded and a longer one is cut to
        // its first 4 characters.
        for (std::size_t i = 0; i < 4; ++i) h[entry_at::kTag + i] = i < e.tag.size() ? static_cast<std::uint8_t>(e.tag[i]) : 0;
        const std::uint32_t sum = chunked_package_sum(e.data);
        put_le32(h, entry_at::kSize, static_cast<std::uint32_t>(e.data.size()));
        put_le32(h, entry_at::kChecksum, sum);
        put_le16(h, entry_at::kVersion, e.version);
        put_le16(h, entry_at::kTarget, e.target);
        h[entry_at::kFlags] = e.flags;
        h[entry_at::kExtraLength] = static_cast<std::uint8_t>(e.extra.size());
        h[entry_at::kNameLength] = static_cast<std::uint8_t>(e.name.size());
        file_area.insert(file_area.end(), h.begin(), h.end());
        file_area.insert(file_area.end(), e.extra.begin(), e.extra.end());
        file_area.insert(file_area.end(), e.name.begin(), e.name.end());
        file_area.insert(file_area.end(), e.data.begin(), e.data.end());
        // Both totals use unsigned 32-bit sums, so they wrap modulo 2^32 when they grow that
        // large.
        data_size += static_cast<std::uint32_t>(e.data.size());
        checksum_total += sum;
    }
    const std::uint64_t header_at = base;
    const std::uint64_t messages_at = header_at + kPackageHeaderSize;
    const std::uint64_t files_at = messages_at + message_area.size();
    const std::uint64_t trailer_at = files_at + file_area.size();
    // The length runs from header to trailer end and does not depend on base: with no messages or
    // entries it is kPackageHeaderSize + kPackageTrailerSize.
    const auto length = static_cast<std::uint32_t>(trailer_at + kPackageTrailerSize - header_at);

    Bytes out(kPackageHeaderSize, 0);
    std::copy(kPackageMagic.begin(), kPackageMagic.end(), out.begin());
    // Offsets are absolute, base plus the relative position, so the same bytes are only valid at
    // the base they were built for.
    put_le32(out, header_at::kTrailerOffset, static_cast<std::uint32_t>(trailer_at));
    put_le32(out, header_at::kPackageLength, length);
    out.insert(out.end(), message_area.begin(), message_area.end());
    out.insert(out.end(), file_area.begin(), file_area.end());

    Bytes t(kPackageTrailerSize, 0);
    std::copy(kPackageMagic.begin(), kPackageMagic.end(), t.begin());
    put_le32(t, trailer_at::kHeaderOffset, static_cast<std::uint32_t>(header_at));
    put_le32(t, trailer_at::kPackageLength, length);
    put_le32(t, trailer_at::kMessageCount, static_cast<std::uint32_t>(messages.size()));
    put_le32(t, trailer_at::kMessageOffset, static_cast<std::uint32_t>(messages_at));
    put_le32(t, trailer_at::kMessageSize, static_cast<std::uint32_t>(message_area.size()));
    put_le32(t, trailer_at::kMessageSum, package_sum(message_area));
    put_le32(t, trailer_at::kFileCount, static_cast<std::uint32_t>(entries.size()));
    put_le32(t, trailer_at::kFileOffset, static_cast<std::uint32_t>(files_at));
    put_le32(t, trailer_at::kDataSize, data_size);
    put_le32(t, trailer_at::kDataChecksumTotal, checksum_total);
    // The trailer sum is written last, after every field it covers.
    put_le32(t, trailer_at::kTrailerSum, package_sum(ByteSpan(t).first(trailer_at::kTrailerSum)));
    out.insert(out.end(), t.begin(), t.end());
    return out;
}

void reseal_trailer(Bytes& file) {
    // A file shorter than a trailer is left untouched.
    if (file.size() < kPackageTrailerSize) return;
    MutableByteSpan t(file.data() + file.size() - kPackageTrailerSize, kPackageTrailerSize);
    put_le32(t, trailer_at::kTrailerSum, package_sum(ByteSpan(t.data(), trailer_at::kTrailerSum)));
}

std::uint64_t trailing_package_length(ByteSpan tail, std::uint64_t file_size) {
    if (tail.size() < kPackageTrailerSize) return 0;
    ByteSpan t = tail.last(kPackageTrailerSize);
    if (!std::equal(kPackageMagic.begin(), kPackageMagic.end(), t.begin())) return 0;
    std::uint64_t header = get_le32(t, trailer_at::kHeaderOffset);
    std::uint64_t length = get_le32(t, trailer_at::kPackageLength);
    // For example a header offset of 1000 and a length of 500 are accepted only for a 1500-byte
    // file, so the package must end the file.
    if (header + length != file_size) return 0;
    return length;
}

}  // namespace ondrel::firmware
