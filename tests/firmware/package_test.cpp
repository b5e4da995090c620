// The firmware package: built with the package maker's builder (broken on purpose where a case needs
// it), read back, located beside the executable, extracted, and the entries an upgrade selects.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <functional>

#include "firmware/firmware_image.h"
#include "firmware/firmware_package.h"
#include "firmware/package_builder.h"
#include "support/temp_folder.h"

namespace ondrel::firmware {
namespace {

// Byte i is seed + 13·i + (i >> 8), cut to 8 bits: seed 1 gives 1, 14, 27, …, and the i >> 8 term
// shifts the run every 256 bytes so it does not repeat with period 256.
Bytes pattern(std::size_t n, std::uint8_t seed = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 8));
    return b;
}

// The data are seeded with the tag's first character, so entries of different tags differ; the
// name defaults to the tag plus ".bin".
PackageEntrySpec entry(const char* tag, std::uint16_t version, std::size_t size, const char* name = nullptr) {
    PackageEntrySpec e;
    e.tag = tag;
    e.version = version;
    e.name = name ? name : std::string(tag) + ".bin";
    e.data = pattern(size, static_cast<std::uint8_t>(tag[0]));
    return e;
}

// Versions are major in the high byte and minor in the low one, so 0x0809 is 8.09.
std::vector<PackageEntrySpec> five_entries() {
    return {entry("FLdr", 0x0300, 100), entry("Eas+", 0x0809, 5000), entry("DSPe", 0x0107, 64),
            entry("fIpS", 0x0809, 4096), entry("Salv", 0x0309, 9000)};
}

void write(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Reads a package held in memory, giving the same result read_package gives for a file.
int read_bytes(const Bytes& file, FirmwarePackage& p) { return read_package(MemorySource(file), p); }

// The sum runs over chunks of 4096 bytes and leaves out the last byte of each, including a short
// final chunk.
TEST(PackageSums, ChunkedSumSkipsTheLastByteOfEveryChunkWholeOrShort) {
    Bytes counting(100);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
    Bytes two_chunks(8192, 1);
    two_chunks[4095] = 200;
    two_chunks[8191] = 100;
    // Worked out by hand: 0 minus the bytes counted, 32 bits.
    const struct {
        const char* what;
        Bytes data;
        std::uint32_t sum;
    } cases[] = {
        {"100 bytes 0x00..0x63: 0x63 ends the only chunk", counting, 0xFFFFED0Du},  // 0 - 4851
        {"8,180 bytes of 0x01: 4,095 + 4,083 counted", Bytes(8180, 1), 0xFFFFE00Eu},
        {"two whole chunks: bytes 4095 and 8191 not counted", two_chunks, 0u - 8190u},
        {"32 bytes of 0xFF", Bytes(32, 0xFF), 0u - 31u * 255u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chunked_package_sum(c.data), c.sum) << c.what;
        // Fed in odd pieces it gives the same value.
        ChunkedSum pieces;
        // The 1000-byte pieces cross the 4096-byte chunk boundaries (the piece from 4000 holds
        // byte 4095), so ChunkedSum has to carry its place in the chunk from one add to the next.
        for (std::size_t at = 0; at < c.data.size(); at += 1000)
            pieces.add(ByteSpan(c.data).subspan(at, std::min<std::size_t>(1000, c.data.size() - at)));
        EXPECT_EQ(pieces.value(), c.sum) << c.what;
    }
}

// A package laid out byte by byte from the container's description, not by the builder: two entries
// whose checksums were worked out by hand, one message, after 10 bytes of something else.
Bytes independently_written_package() {
    // Appends v as four bytes, least significant first.
    auto le32 = [](Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // A plain 32-bit byte sum, negated, without the chunk rule; it is used for the message area
    // and the trailer.
    auto negated_sum = [](const Bytes& b, std::size_t from, std::size_t to) {
        std::uint32_t s = 0;
        for (std::size_t i = from; i < to; ++i) s += b[i];
        return 0u - s;
    };
    const std::string text = "Before\r\nthe upgrade";
    Bytes boot(100), app(8180, 1);
    for (std::size_t i = 0; i < boot.size(); ++i) boot[i] = static_cast<std::uint8_t>(i);
    const std::string boot_name = "boot.bin", app_name = "ap";  // a 2-character name is allowed
    // The header at 10 is the magic and two u32 values, 16 bytes; the messages start at 26 and
    // take 8 + 19 = 27 bytes, so the files start at 53.
    const std::uint32_t base = 10, header = base, messages = header + 16;
    const std::uint32_t message_size = 8 + static_cast<std::uint32_t>(text.size());
    const std::uint32_t files = messages + message_size;
    // Each entry is a 20-byte descriptor, its name and its data: 20 + 8 + 100 for boot.bin and 20
    // + 2 + 8180 for ap, 8330 bytes, so the trailer starts at 8383 and the length from the header
    // to the trailer's end is 8383 + 64 − 10 = 8437.
    const std::uint32_t file_area = 20 + 8 + 100 + 20 + 2 + 8180;
    const std::uint32_t trailer = files + file_area;
    const std::uint32_t length = trailer + 64 - header;

    // Ten 0xEE bytes before the header, as when the package is appended to other bytes.
    Bytes f(base, 0xEE);
    for (std::uint8_t b : kPackageMagic) f.push_back(b);
    le32(f, trailer);
    le32(f, length);
    le32(f, 1);  // message type
    le32(f, static_cast<std::uint32_t>(text.size()));
    f.insert(f.end(), text.begin(), text.end());
    // The message checksum covers the type, length and text bytes from 26 to 53.
    const std::uint32_t message_sum = negated_sum(f, messages, files);
    auto entry = [&](const char* tag, const Bytes& data, std::uint32_t sum, std::uint16_t version, const std::string& name) {
        f.insert(f.end(), tag, tag + 4);
        le32(f, static_cast<std::uint32_t>(data.size()));
        le32(f, sum);
        f.push_back(static_cast<std::uint8_t>(version));  // u16 little-endian: minor, then major
        f.push_back(static_cast<std::uint8_t>(version >> 8));
        f.push_back(4);  // target
        f.push_back(0);
        f.push_back(0);  // flags
        f.push_back(0);  // reserved
        f.push_back(0);  // no extra bytes
        f.push_back(static_cast<std::uint8_t>(name.size()));
        f.insert(f.end(), name.begin(), name.end());
        f.insert(f.end(), data.begin(), data.end());
    };
    // The two entries' data match the first two PackageSums rows, so their chunked sums are those
    // rows' worked values.
    entry("FLdr", boot, 0xFFFFED0Du, 0x0300, boot_name);
    entry("Eas+", app, 0xFFFFE00Eu, 0x0809, app_name);
    // t is where the 64-byte trailer begins.
    const std::size_t t = f.size();
    for (std::uint8_t b : kPackageMagic) f.push_back(b);
    le32(f, header);
    le32(f, length);
    le32(f, 0);
    le32(f, 0);
    le32(f, 0);
    le32(f, 1);  // messages
    le32(f, messages);
    le32(f, message_size);
    le32(f, message_sum);
    le32(f, 2);  // entries
    le32(f, files);
    le32(f, 100 + 8180);
    // The data checksum total is the sum of the entry checksums, wrapping at 32 bits.
    le32(f, 0xFFFFED0Du + 0xFFFFE00Eu);
    // The trailer's last word is the negated sum of its own first 60 bytes.
    le32(f, negated_sum(f, t, t + 60));
    return f;
}

TEST(PackageReader, APackageWrittenFromTheLayoutIsAccepted) {
    const Bytes file = independently_written_package();
    FirmwarePackage p;
    ASSERT_EQ(read_bytes(file, p), 2) << p.why;
    EXPECT_EQ(p.files[0].name, "boot.bin");
    // packed() puts the major version in the high 16 bits and the minor in the low ones, so 0x0300
    // becomes 0x30000.
    EXPECT_EQ(p.files[0].packed(), 0x30000u);
    EXPECT_EQ(p.files[1].name, "ap");
    EXPECT_EQ(p.files[1].size, 8180u);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Before\r\nthe upgrade");

    testing::TempFolder dir;
    write(dir.file("pkg.dat"), file);
    ASSERT_EQ(read_package_file(dir.file("pkg.dat"), p), 2) << p.why;
    // extract_entry returns the number of data bytes written, here 8180 under the 2-character
    // name.
    EXPECT_EQ(extract_entry(p.path, p.files[1], dir.path() + "out/"), 8180u) << "the 2-character name extracts";
    EXPECT_EQ(read(dir.path() + "out/ap"), Bytes(8180, 1));
}

// One row per package: how it is built or damaged, and what reading it gives.
struct PackageCase {
    const char* what;
    std::function<Bytes()> make;
    int entries;  // the result of reading it
};

// Writes v at offset at of the trailer and then calls reseal_trailer on the result.
Bytes with_trailer_u32(Bytes b, std::size_t at, std::uint32_t v) {
    put_le32(MutableByteSpan(b.data() + b.size() - kPackageTrailerSize, kPackageTrailerSize), at, v);
    reseal_trailer(b);
    return b;
}

// Each row's entries is what reading gives: the number of entries, or 0 for a package that is
// refused.
const PackageCase kPackages[] = {
    {"five entries and two messages", [] { return build_package(five_entries(), demo_package_messages()); }, 5},
    {"an entry whose last chunk is exactly 4096 bytes",
     [] { return build_package({entry("Eas+", 0x0809, 3 * 4096)}, {}); }, 1},
    {"no messages", [] { return build_package(five_entries(), {}); }, 5},
    {"a type 3 message with otherwise correct bytes",
     [] { return build_package(five_entries(), {{1, "before"}, {3, "other"}}); }, 0},
    {"a message shorter than 3 bytes", [] { return build_package(five_entries(), {{1, "ab"}}); }, 0},
    {"no entries", [] { return build_package({}, {}); }, 0},
    {"9 entries",
     [] {
         // Nine entries are refused while the next row's eight are read, so eight is the most a
         // package can hold.
         auto e = five_entries();
         for (int i = 0; i < 4; ++i) e.push_back(entry("Eas+", 0x0809, 40));
         return build_package(e, {});
     },
     0},
    {"8 entries",
     [] {
         auto e = five_entries();
         for (int i = 0; i < 3; ++i) e.push_back(entry("Eas+", 0x0900, 40));
         return build_package(e, {});
     },
     8},
    {"behind 1000 bytes of executable", [] {
         Bytes exe = pattern(1000, 9);
         // The third argument is where the package will start in the whole file, after the 1000
         // executable bytes.
         Bytes p = build_package(five_entries(), demo_package_messages(), exe.size());
         exe.insert(exe.end(), p.begin(), p.end());
         return exe;
     }, 5},
    {"a header whose package length differs from the trailer's",
     [] {
         Bytes b = build_package(five_entries(), {});
         // The header's package length is made one more than the trailer's.
         put_le32(b, header_at::kPackageLength, get_le32(b, header_at::kPackageLength) + 1);
         return b;
     },
     0},
    {"a trailer checksum that does not match",
     [] {
         Bytes b = build_package(five_entries(), {});
         // Flips a bit in the last byte of the trailer.
         b[b.size() - 1] ^= 1;
         return b;
     },
     0},
    {"one flipped data byte", [] {
         Bytes b = build_package(five_entries(), {});
         // 10 bytes before the trailer lie in the last entry's data.
         b[b.size() - kPackageTrailerSize - 10] ^= 0x40;
         return b;
     }, 0},
    {"a flipped message byte", [] {
         Bytes b = build_package(five_entries(), {{1, "before the upgrade"}});
         // Hits the third text byte of the first message, right after the header and that
         // message's own header.
         b[kPackageHeaderSize + kMessageHeaderSize + 2] ^= 1;
         return b;
     }, 0},
    {"an entry with fewer than 32 bytes", [] { return build_package({entry("FLdr", 0x0300, 31)}, {}); }, 0},
    {"an entry name of one character", [] { return build_package({entry("FLdr", 0x0300, 40, "a")}, {}); }, 0},
    {"a wrong checksum total", [] {
         Bytes b = build_package(five_entries(), {});
         return with_trailer_u32(b, trailer_at::kDataChecksumTotal, 12345);
     }, 0},
    {"an entry size beyond the end of the file", [] {
         Bytes b = build_package({entry("FLdr", 0x0300, 40)}, {});
         // With no messages the first descriptor follows the header directly, so this is that
         // entry's size field.
         put_le32(b, kPackageHeaderSize + entry_at::kSize, 0x7FFFFFF0);
         return b;
     }, 0},
    {"a message count of 2 billion", [] {
         Bytes b = build_package(five_entries(), {{1, "before"}});
         return with_trailer_u32(b, trailer_at::kMessageCount, 0x7FFFFFFF);
     }, 0},
    {"a negative message count: no messages", [] {
         Bytes b = build_package(five_entries(), {{1, "before"}});
         // 0xFFFFFFFF is taken as a negative count and read as no messages, so the five entries
         // still come back.
         return with_trailer_u32(b, trailer_at::kMessageCount, 0xFFFFFFFF);
     }, 5},
    {"a message whose length runs past the message area", [] {
         Bytes b = build_package(five_entries(), {{1, "before"}});
         // 50 MB claimed: refused without reading it.
         put_le32(b, kPackageHeaderSize + 4, 50'000'000);
         return b;
     }, 0},
    {"a message area beyond 1 MiB", [] {
         Bytes b = build_package(five_entries(), {{1, "before"}});
         // A message area of 50,000,000 bytes exceeds 1 MiB and is refused.
         return with_trailer_u32(b, trailer_at::kMessageSize, 50'000'000);
     }, 0},
    {"an entry name beginning with a dot", [] { return build_package({entry("FLdr", 0x0300, 40, ".bashrc")}, {}); }, 0},
    {"an entry name with an escape sequence",
     [] { return build_package({entry("FLdr", 0x0300, 40, "x\x1b[2J.bin")}, {}); }, 0},
    {"80 bytes", [] { return pattern(80); }, 0},
};

TEST(PackageReader, BuiltPackages) {
    for (const auto& c : kPackages) {
        FirmwarePackage p;
        const Bytes file = c.make();
        EXPECT_EQ(read_bytes(file, p), c.entries) << c.what << ": " << p.why;
        // A refused package also reports no files in its trailer and gives a reason in why.
        if (c.entries == 0) {
            EXPECT_EQ(p.trailer.file_count, 0) << c.what;
            EXPECT_FALSE(p.why.empty()) << c.what;
        }
    }
}

TEST(PackageReader, DescriptorsCarryWhatWasBuilt) {
    auto entries = five_entries();
    // Salv carries its tag in front and Eas+ three extra bytes, and 333 other bytes come before
    // the package, so data_offset counts from the start of the whole file.
    entries[4].flags = kFlagTagInFront;
    entries[1].extra = Bytes{1, 2, 3};
    Bytes exe = pattern(333);
    Bytes p = build_package(entries, demo_package_messages(), exe.size());
    exe.insert(exe.end(), p.begin(), p.end());
    FirmwarePackage pkg;
    ASSERT_EQ(read_bytes(exe, pkg), 5) << pkg.why;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& f = pkg.files[i];
        EXPECT_EQ(f.tag_text(), entries[i].tag);
        EXPECT_EQ(f.name, entries[i].name);
        EXPECT_EQ(f.version, entries[i].version);
        EXPECT_EQ(f.target, 4);
        EXPECT_EQ(f.extra, entries[i].extra);
        ASSERT_EQ(f.size, entries[i].data.size());
        EXPECT_TRUE(std::equal(entries[i].data.begin(), entries[i].data.end(), exe.begin() + static_cast<std::ptrdiff_t>(f.data_offset)))
            << "entry " << i << " data offset";
    }
    EXPECT_EQ(pkg.files[1].packed(), 0x80009u);
    // 0x80009 is shown as V8.09, the minor number as two digits.
    EXPECT_EQ(version_text(pkg.files[1].packed()), "V8.09");
    ASSERT_EQ(pkg.messages.size(), 2u);
    EXPECT_EQ(pkg.messages[0].type, 1);
    EXPECT_EQ(pkg.messages[0].text.rfind("Varnix Firmware Upgrade - Varnix V8.09 / Torvel V3.09", 0), 0u);
}

TEST(PackageReader, EntriesBeyondTheFifthAndSecondEntriesOfATagAreNeverFound) {
    auto e = five_entries();
    // The package now holds two FLdr entries, and Salv is pushed to index 5.
    e.insert(e.begin() + 1, entry("FLdr", 0x0400, 40, "second_boot.bin"));  // second FLdr, index 1
    e.push_back(entry("XTRA", 0x0100, 40));                                  // index 6
    FirmwarePackage p;
    ASSERT_EQ(read_bytes(build_package(e, {}), p), 7);
    // find_entry looks only at the first five entries and returns the first match.
    EXPECT_EQ(p.find_entry("FLdr"), 0);
    EXPECT_EQ(p.find_entry("Salv"), -1) << "Salv is the sixth entry";
    EXPECT_EQ(p.find_entry("XTRA"), -1);
    UpgradeSelection s = select_entries_to_upgrade(p, {}, false);
    EXPECT_EQ(s.index[0], 0);
    EXPECT_EQ(s.version[0], 0x30000u) << "the first FLdr wins";
    // Of the first five, FLdr, Eas+, DSPe and fIpS are selected; the second FLdr adds nothing.
    EXPECT_EQ(s.count, 4) << "FLdr counted once; Salv beyond the fifth is never selected";
}

class PackageFiles : public ::testing::Test {
protected:
    testing::TempFolder dir;
    std::string exe() { return dir.file("ondrel"); }
    // The executable is 5000 bytes followed by a five-entry package.
    void SetUp() override {
        Bytes program = pattern(5000);
        Bytes p = build_package(five_entries(), {}, program.size());
        program.insert(program.end(), p.begin(), p.end());
        write(exe(), program);
    }
};

// The files are tried in the order ondrel_upgrade_once.dat, ondrel_upgrade.dat,
// ondrel_upgrade_app.dat and then the executable; each write below adds a file that is tried
// before the earlier ones.
TEST_F(PackageFiles, TheFirstUpgradeFileWinsEvenWhenCorrupt) {
    FirmwarePackage p;
    EXPECT_EQ(open_package(dir.path(), exe(), p), 5);
    EXPECT_EQ(p.path, exe());
    EXPECT_FALSE(p.application_forced);

    write(dir.file("ondrel_upgrade_app.dat"), build_package({entry("Eas+", 0x0900, 100)}, {}));
    EXPECT_EQ(open_package(dir.path(), exe(), p), 1);
    // Only ondrel_upgrade_app.dat sets application_forced.
    EXPECT_TRUE(p.application_forced);

    write(dir.file("ondrel_upgrade.dat"), build_package({entry("Eas+", 0x0900, 100), entry("FLdr", 0x0301, 50)}, {}));
    EXPECT_EQ(open_package(dir.path(), exe(), p), 2);
    EXPECT_FALSE(p.application_forced);

    write(dir.file("ondrel_upgrade_once.dat"), pattern(500));
    // 500 pattern bytes are no package, yet being first they give 0 and p.path points at them.
    EXPECT_EQ(open_package(dir.path(), exe(), p), 0) << "a corrupt first choice does not fall back";
    EXPECT_EQ(p.path, dir.file("ondrel_upgrade_once.dat"));

    // The corrupt once file is still found first, so the missing executable does not matter yet.
    EXPECT_EQ(open_package(dir.path(), dir.file("missing"), p), 0);
    std::filesystem::remove(dir.file("ondrel_upgrade_once.dat"));
    std::filesystem::remove(dir.file("ondrel_upgrade.dat"));
    std::filesystem::remove(dir.file("ondrel_upgrade_app.dat"));
    // With none of the files present the result is -1.
    EXPECT_EQ(open_package(dir.path(), dir.file("missing"), p), -1) << "no package file at all";
}

TEST_F(PackageFiles, ExtractingWritesTheDataAndTheTagWhenFlagged) {
    auto entries = five_entries();
    entries[4].flags = kFlagTagInFront;
    write(dir.file("pkg.dat"), build_package(entries, {}));
    FirmwarePackage p;
    ASSERT_EQ(read_package_file(dir.file("pkg.dat"), p), 5);
    const std::string out = dir.path() + "out/";

    // The returned count is the data size, not counting the 4 tag bytes written in front.
    EXPECT_EQ(extract_entry(p.path, p.files[4], out), entries[4].data.size());
    Bytes salv = read(out + "Salv.bin");
    ASSERT_EQ(salv.size(), entries[4].data.size() + 4);
    EXPECT_EQ(std::string(salv.begin(), salv.begin() + 4), "Salv");
    EXPECT_TRUE(std::equal(entries[4].data.begin(), entries[4].data.end(), salv.begin() + 4));

    EXPECT_EQ(extract_entry(p.path, p.files[0], out), 100u);
    EXPECT_EQ(read(out + "FLdr.bin"), entries[0].data);

    // The package changed under the descriptor: the written file fails the check.
    Bytes damaged = read(dir.file("pkg.dat"));
    // The data change after the descriptor was read, so the written file fails the check and 0 is
    // returned.
    damaged[p.files[0].data_offset + 5] ^= 1;
    write(dir.file("pkg.dat"), damaged);
    EXPECT_EQ(extract_entry(p.path, p.files[0], out), 0u);

    // Names that would leave the folder, hide or move the terminal are refused.
    SeFileDescription evil = p.files[1];
    for (const char* name : {"../escape.bin", "a/b.bin", "..", "c:\\x.bin", ".bashrc", "a\nb"}) {
        evil.name = name;
        // name_length is kept in step with the name for each case.
        evil.name_length = static_cast<std::uint8_t>(evil.name.size());
        EXPECT_EQ(extract_entry(p.path, evil, out), 0u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "escape.bin"));
    EXPECT_FALSE(std::filesystem::exists(out + ".bashrc"));
}

TEST_F(PackageFiles, ExtractingNeverReplacesAFolderAndReplacesAFileOnlyWhenTold) {
    write(dir.file("pkg.dat"), build_package(five_entries(), {}));
    FirmwarePackage p;
    ASSERT_EQ(read_package_file(dir.file("pkg.dat"), p), 5);
    const std::string out = dir.path() + "out/";
    // A folder has the name FLdr.bin will be extracted to.
    std::filesystem::create_directories(out + "FLdr.bin");  // an empty folder of the entry's name
    write(out + "Eas+.bin", Bytes{1, 2, 3});
    std::string why;
    bool created = true;
    // Neither mode replaces the folder; created stays false.
    for (ExistingFile mode : {ExistingFile::Refuse, ExistingFile::Replace}) {
        EXPECT_EQ(extract_entry(p.path, p.files[0], out, mode, &why, &created), 0u);
        EXPECT_FALSE(created);
        EXPECT_TRUE(std::filesystem::is_directory(out + "FLdr.bin")) << why;
    }
    EXPECT_EQ(extract_entry(p.path, p.files[1], out, ExistingFile::Refuse, &why, &created), 0u);
    EXPECT_NE(why.find("exists already"), std::string::npos) << why;
    EXPECT_EQ(read(out + "Eas+.bin"), (Bytes{1, 2, 3}));
    // Replace overwrites the 3-byte file with Eas+'s 5000 bytes and sets created.
    EXPECT_EQ(extract_entry(p.path, p.files[1], out, ExistingFile::Replace, &why, &created), 5000u) << why;
    EXPECT_TRUE(created);
    EXPECT_EQ(read(out + "Eas+.bin").size(), 5000u);
}

// The unit's versions, the flags, and what is selected: one row each.
struct SelectionCase {
    const char* what;
    // Versions are packed, major in the high 16 bits, minor in the low ones.
    UnitVersions unit;  // boot, DSP, application, FIPS, card
    bool forced, network;
    // Selected versions, in the order boot, DSP, application, FIPS, card; 0 where nothing is
    // taken.
    std::array<std::uint32_t, 5> selected;
    int card_index;
};

// The card is taken when it is older than 3.09 and no more than two major versions behind: 0x20050
// and 0x10009 (3.09 − 2.00) qualify, 0x10008 does not, a card at 0 is never taken, and the network
// upgrade takes any older card.
TEST(UpgradeSelection, Rules) {
    // The package: boot 3.00, application 8.09, DSP 1.07, FIPS 8.09, card 3.09.
    const SelectionCase cases[] = {
        {"a blank unit takes everything but a card with no version", {{0, 0, 0, 0, 0}}, false, false,
         {0x30000, 0x10007, 0x80009, 0x80009, 0}, -1},
        {"an up-to-date unit takes nothing", {{0x30000, 0x10007, 0x80009, 0x80009, 0x30009}}, false, false,
         {0, 0, 0, 0, 0}, -1},
        {"the forced application is taken at the same version", {{0x30000, 0x10007, 0x80009, 0x80009, 0x30009}}, true,
         false, {0, 0, 0x80009, 0, 0x30009}, 4},
        {"a card one major version behind is upgraded", {{0x30000, 0x10007, 0x80009, 0x80009, 0x20050}}, false, false,
         {0, 0, 0, 0, 0x30009}, 4},
        {"a card more than two major versions behind is left alone", {{0x30000, 0x10007, 0x80009, 0x80009, 0x10008}},
         false, false, {0, 0, 0, 0, 0}, -1},
        {"exactly two major versions behind is upgraded", {{0x30000, 0x10007, 0x80009, 0x80009, 0x10009}}, false, false,
         {0, 0, 0, 0, 0x30009}, 4},
        {"the network upgrade takes any older card", {{0x30000, 0x10007, 0x80009, 0x80009, 0x10000}}, false, true,
         {0, 0, 0, 0, 0x30009}, 4},
        {"the network upgrade records the card even when current", {{0x30000, 0x10007, 0x80009, 0x80009, 0x30009}},
         false, true, {0, 0, 0, 0, 0}, 4},
        {"a newer unit is never downgraded", {{0x40000, 0x20000, 0x90000, 0x90000, 0x40000}}, false, false,
         {0, 0, 0, 0, 0}, -1},
    };
    auto entries = five_entries();
    FirmwarePackage p;
    ASSERT_EQ(read_bytes(build_package(entries, {}), p), 5);
    for (const auto& c : cases) {
        // One package serves all rows; only application_forced changes between them.
        p.application_forced = c.forced;
        UpgradeSelection s = select_entries_to_upgrade(p, c.unit, c.network);
        // The selection's order is boot, DSP, application, FIPS, card; the package order differs.
        EXPECT_EQ(s.version, c.selected) << c.what;
        // FLdr, Eas+ and DSPe are package entries 0, 1 and 2 but fill the selection's boot,
        // application and DSP slots 0, 2 and 1.
        EXPECT_EQ(s.index[0], 0) << c.what;
        EXPECT_EQ(s.index[2], 1) << c.what;
        EXPECT_EQ(s.index[1], 2) << c.what;
        EXPECT_EQ(s.index[4], c.card_index) << c.what;
        // count is the number of non-zero selected versions.
        EXPECT_EQ(s.count, static_cast<int>(std::count_if(c.selected.begin(), c.selected.end(), [](auto v) { return v != 0; })))
            << c.what;
    }
}

TEST(DemoPackage, TheApplicationCarriesTheDemoPackage) {
    FirmwarePackage p;
    // The package appended to the built ondrel executable is read with the same reader.
    ASSERT_EQ(read_package_file(std::string(ONDREL_BINARY_DIR) + "/ondrel", p), 5) << p.why;
    const struct {
        const char* tag;
        const char* name;
        std::uint32_t version;
        std::uint32_t size;
    } shipped[] = {{"FLdr", "Quorra_BOOT_V0300.bin", 0x30000, 8180},
                   {"Eas+", "Quorra_APP_V0809.bin", 0x80009, 216904},
                   {"DSPe", "Quorra_DSP_V0107.bin", 0x10007, 108792},
                   {"fIpS", "Quorra_FIPS_V0809.bin", 0x80009, 196588},
                   {"Salv", "app_v0309.bin", 0x30009, 360927}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p.files[i].tag_text(), shipped[i].tag);
        EXPECT_EQ(p.files[i].name, shipped[i].name);
        EXPECT_EQ(p.files[i].packed(), shipped[i].version);
        EXPECT_EQ(p.files[i].size, shipped[i].size);
    }
    // The Salv entry alone among these is checked for its tag in front.
    EXPECT_TRUE(p.files[4].tag_in_front());
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].type, 1);
    EXPECT_EQ(p.messages[1].type, 2);
}

TEST(PackageMaker, BuildsFromFilesAndReplacesAnAppendedPackage) {
    testing::TempFolder dir;
    write(dir.file("boot.bin"), pattern(300));
    write(dir.file("card.bin"), pattern(5000, 7));
    std::ofstream(dir.file("before.txt")) << "Before the upgrade\r\nsecond line";
    const QString tool = QString(ONDREL_BINARY_DIR) + "/ondrel-make-package";
    // Runs the package maker, waiting at most 30 s, and returns its exit code.
    auto run = [&](QStringList args) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(30000);
        return p.exitCode();
    };
    const QString d = QString::fromStdString(dir.path());
    // An entry is tag:version:name:path, and a trailing :1 puts the tag in front of the data; a
    // message is type:path.
    ASSERT_EQ(run({"--out", d + "pkg.dat", "--entry", "FLdr:3.01:boot_v0301.bin:" + d + "boot.bin", "--entry",
                   "Salv:3.10:card.bin:" + d + "card.bin:1", "--message", "1:" + d + "before.txt"}),
              0);
    FirmwarePackage p;
    ASSERT_EQ(read_package_file(dir.file("pkg.dat"), p), 2) << p.why;
    EXPECT_EQ(p.files[0].packed(), 0x30001u);
    EXPECT_EQ(p.files[1].name, "card.bin");
    EXPECT_TRUE(p.files[1].tag_in_front());
    EXPECT_EQ(p.messages.at(0).text, "Before the upgrade\r\nsecond line");

    // Appending twice leaves one package behind the program's own bytes.
    write(dir.file("prog"), pattern(777));
    ASSERT_EQ(run({"--append-to", d + "prog", "--entry", "FLdr:3.01:b.bin:" + d + "boot.bin"}), 0);
    // The second append replaces the first package, so one Eas+ entry is read.
    ASSERT_EQ(run({"--append-to", d + "prog", "--entry", "Eas+:8.10:a.bin:" + d + "card.bin"}), 0);
    ASSERT_EQ(read_package_file(dir.file("prog"), p), 1) << p.why;
    EXPECT_EQ(p.files[0].tag_text(), "Eas+");
    // 8.10 packs to 0x8000A because the minor part is read as decimal 10.
    EXPECT_EQ(p.files[0].packed(), 0x8000Au) << "8.10: the minor number is decimal";
    // The package starts right after the 777 program bytes, and those bytes are unchanged.
    EXPECT_EQ(p.trailer.header_offset, 777u);
    Bytes prog = read(dir.file("prog"));
    EXPECT_EQ(Bytes(prog.begin(), prog.begin() + 777), pattern(777));

    // An entry file that does not exist ends the tool with status 2.
    EXPECT_EQ(run({"--out", d + "x", "--entry", "FLdr:3.01:b.bin:" + d + "missing"}), 2);
}

}  // namespace
}  // namespace ondrel::firmware
