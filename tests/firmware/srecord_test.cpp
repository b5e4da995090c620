// S-record files: lines and files, the sector mask, the DSP pair, the commands that send a list, the
// ROM file's records; and srec_cat as the outside peer that writes and reads the same files.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <fstream>

#include "firmware/srecord.h"
#include "support/temp_folder.h"

namespace ondrel::firmware {
namespace {

TEST(SRecordLine, WellFormedAndMalformedLines) {
    const struct {
        const char* line;
        bool ok;
        int type;
        std::uint32_t address;
        std::size_t data;
    } cases[] = {
        {"S00600004844521B", true, 0, 0, 3},
        {"s00600004844521B", false, 0, 0, 0},          // the "S" is upper case
        {"S00600004844521b", true, 0, 0, 3},           // hexadecimal in either case
        {"S00600004844521C", false, 0, 0, 0},          // checksum
        {"S00700004844521B", false, 0, 0, 0},          // count does not match the length
        {"S1130000285F245F2212226A000424290008237C2A", true, 1, 0x0000, 16},
        {"S2070123450102038A", false, 0, 0, 0},        // wrong checksum
        {"S20701234501020389", true, 2, 0x012345, 3},
        {"S30900012345010203", false, 0, 0, 0},        // too short for its count
        {"S5030003F9", true, 5, 3, 0},
        {"S9030000FC", true, 9, 0, 0},
        {"S804030000F8", true, 8, 0x030000, 0},
        {"SA030000FC", false, 0, 0, 0},                // type digit
        {"S903", false, 0, 0, 0},                      // shorter than 6
        {"S9030000FCX", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto r = parse_srecord_line(c.line);
        ASSERT_EQ(r.has_value(), c.ok) << "[" << c.line << "]";
        if (!c.ok) continue;
        EXPECT_EQ(r->type, c.type) << c.line;
        EXPECT_EQ(r->address, c.address) << c.line;
        EXPECT_EQ(r->data.size(), c.data) << c.line;
    }
    EXPECT_EQ(format_srecord(2, 0x012345, Bytes{1, 2, 3}), "S20701234501020389");
    EXPECT_EQ(format_srecord(9, 0, {}), "S9030000FC");
    EXPECT_EQ(format_srecord(2, 0x10000, {}), "S204010000FA");
}

std::vector<std::string> file_of(std::vector<std::string> data_lines) {
    data_lines.insert(data_lines.begin(), "S00600004844521B");
    data_lines.push_back("S804000000FB");
    return data_lines;
}

std::string s2(std::uint32_t address, std::size_t n, std::uint8_t fill = 0xA5) {
    return format_srecord(2, address, Bytes(n, fill));
}

std::vector<std::uint32_t> sector_starts(const SectorMask& m) {
    std::vector<std::uint32_t> out;
    for (std::size_t s = 0; s < kSectorCount; ++s)
        if (m.test(s)) out.push_back(sector_start(s));
    return out;
}

std::string s1(std::uint32_t address, std::size_t n) { return format_srecord(1, address, Bytes(n, 0x5A)); }
std::string s3(std::uint32_t address, std::size_t n) { return format_srecord(3, address, Bytes(n, 0x3C)); }

TEST(SRecordFile, FileRulesAndSectorMask) {
    const FlashFileOptions v2;
    FlashFileOptions oldest;
    oldest.boot_loader = BootLoaderGeneration::E0102OrEarlier;
    FlashFileOptions dsp;
    dsp.program_dsp = true;
    FlashFileOptions sram;
    sram.program_sram = true;
    const struct {
        const char* what;
        std::vector<std::string> lines;
        FlashFileOptions options;
        bool ok;
        std::vector<std::uint32_t> sectors;
    } cases[] = {
        {"three well-formed lines", {"S00600004844521B", s2(0x30000, 16), "S804000000FB"}, v2, false, {}},
        {"a first S1 line", {format_srecord(1, 0x2000, Bytes(4, 1)), s2(0x30000, 16), s2(0x30010, 16), "S804000000FB"},
         v2, false, {}},
        {"a record crossing 0x20000", file_of({s2(0x1FFF0, 32), s2(0x30000, 16)}), v2, true, {0x10000, 0x20000, 0x30000}},
        {"records at the top of the flash, beyond the sector map", file_of({s2(0x1EFFF0, 32), s2(0x1FFFF0, 16)}), v2,
         true, {0x1E0000}},
        {"8 KiB sectors at the bottom", file_of({s2(0x2000, 16), s2(0x5FF8, 16)}), v2, true, {0x2000, 0x4000, 0x6000}},
        {"the oldest boot loader marks none", file_of({s2(0x1FFF0, 32), s2(0x30000, 16)}), oldest, true, {}},
        {"a DSP file spans 0x10000 to 0x20002", file_of({s2(0x5000, 16), s2(0x6000, 16)}), dsp, true, {0x10000, 0x20000}},
        {"a malformed record before the end", file_of({s2(0x30000, 16), "S2080123450102037E"}), v2, false, {}},
        {"lines after the end are not examined", [] {
             auto l = file_of({s2(0x30000, 16), s2(0x30010, 16)});
             l.push_back("garbage");
             return l;
         }(), v2, true, {0x30000}},
        {"cut short: no termination record", {"S00600004844521B", s2(0x30000, 16), s2(0x30010, 16), s2(0x30020, 16)},
         v2, false, {}},
        {"an S5 count that matches", file_of({s2(0x30000, 16), s2(0x30010, 16), "S5030002FA"}), v2, true, {0x30000}},
        {"an S5 count that does not", file_of({s2(0x30000, 16), s2(0x30010, 16), "S5030003F9"}), v2, false, {}},
        {"an S6 count that matches", file_of({s2(0x30000, 16), s2(0x30010, 16), format_srecord(6, 2, {})}), v2, true,
         {0x30000}},
        {"a record in the boot loader's own sector", file_of({s2(0x1FF0, 16), s2(0x2000, 16)}), v2, false, {}},
        {"the boot loader's own sector, old boot loader", file_of({s2(0x1FF0, 16), s2(0x2000, 16)}), oldest, true, {}},
    };
    for (const auto& c : cases) {
        SRecordFileCheck r = check_srecord_file(c.lines, c.options);
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.why;
        if (c.ok) {
            EXPECT_EQ(sector_starts(r.sectors), c.sectors) << c.what;
        }
    }
}

// A data record marks the sector of its address A and that of A + C - T - 6 (C its count, T its type),
// which lies three bytes before its last data byte.
TEST(SRecordFile, RecordsAtSectorEdges) {
    const struct {
        const char* what;
        std::string record;
        std::vector<std::uint32_t> sectors;
    } cases[] = {
        // S2: C = n + 4, so A + C - 8 = A + n - 4.
        {"S2, 17 bytes at 0x1FFF0: 0x1FFF0 + 21 - 8 = 0x1FFFD", s2(0x1FFF0, 17), {0x10000}},
        {"S2, 19 bytes at 0x1FFF0: 0x1FFFF", s2(0x1FFF0, 19), {0x10000}},
        {"S2, 20 bytes at 0x1FFF0: 0x20000", s2(0x1FFF0, 20), {0x10000, 0x20000}},
        {"S2, 32 bytes at 0x1FFF0: 0x2000C", s2(0x1FFF0, 32), {0x10000, 0x20000}},
        // S1: C = n + 3, so A + C - 7 = A + n - 4.
        {"S1, 19 bytes at 0xDFF0: 0xDFFF", s1(0xDFF0, 19), {0xC000}},
        {"S1, 20 bytes at 0xDFF0: 0xE000", s1(0xDFF0, 20), {0xC000, 0xE000}},
        {"S1, 20 bytes at 0xFFF0: 0x10000", s1(0xFFF0, 20), {0xE000, 0x10000}},
        // S3: C = n + 5, so A + C - 9 = A + n - 4.
        {"S3, 19 bytes at 0x2FFF0: 0x2FFFF", s3(0x2FFF0, 19), {0x20000}},
        {"S3, 20 bytes at 0x2FFF0: 0x30000", s3(0x2FFF0, 20), {0x20000, 0x30000}},
        // 3 data bytes or fewer end before A by the rule: only A's own sector, never the one below.
        {"S2, 2 bytes at 0x20000: 0x1FFFE", s2(0x20000, 2), {0x20000}},
        {"S2, 4 bytes at 0x20000: 0x20000", s2(0x20000, 4), {0x20000}},
    };
    for (const auto& c : cases) {
        SRecordFileCheck r = check_srecord_file(file_of({c.record, s2(0x40000, 16)}), {});
        ASSERT_TRUE(r.ok) << c.what << ": " << r.why;
        auto expected = c.sectors;
        expected.push_back(0x40000);
        EXPECT_EQ(sector_starts(r.sectors), expected) << c.what;
    }
}

// SRAM files: A > 0xA81FFF, A + C - T - 6 < 0xAC0000 and A < A + C - T - 6.
TEST(SRecordFile, SramRecordsByTheSameRule) {
    FlashFileOptions sram;
    sram.program_sram = true;
    const struct {
        const char* what;
        std::string record;
        bool ok;
    } cases[] = {
        {"16 bytes at the SRAM's start", s2(0xA82000, 16), true},
        {"just below the SRAM", s2(0xA81FF0, 16), false},
        {"19 bytes at 0xABFFF0 end by the rule at 0xABFFFF", s2(0xABFFF0, 19), true},
        {"20 bytes at 0xABFFF0 end by the rule at 0xAC0000", s2(0xABFFF0, 20), false},
        {"5 data bytes", s2(0xA90000, 5), true},
        {"4 data bytes: A + C - T - 6 = A", s2(0xA90000, 4), false},
        {"3 data bytes", s2(0xA90000, 3), false},
    };
    for (const auto& c : cases) {
        SRecordFileCheck r = check_srecord_file(file_of({s2(0xA82000, 16), c.record}), sram);
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.why;
        EXPECT_TRUE(r.sectors.none()) << c.what;
    }
}

TEST(SRecordFile, LineReaderKeepsWithinItsLimits) {
    // Lines split across pieces, CR LF and trailing blanks, as split_lines reads them.
    SRecordLineReader reader;
    for (std::string_view piece : {"S00600004844521B\r\nS20701", "23450102038", "9  \r\n\nS9030000FC", "\r\n\r\n\n"})
        ASSERT_TRUE(reader.add(piece));
    ASSERT_TRUE(reader.finish());
    EXPECT_EQ(reader.lines(), (std::vector<std::string>{"S00600004844521B", "S20701234501020389", "", "S9030000FC"}));

    SRecordLineReader long_line;
    EXPECT_FALSE(long_line.add("S0" + std::string(kMaxSRecordLineText, '0')));
    EXPECT_NE(long_line.why().find("line 1 is longer"), std::string::npos) << long_line.why();
    EXPECT_FALSE(long_line.add("S9030000FC\n")) << "a refused file stays refused";

    SRecordLineReader many(4, 1000);
    EXPECT_FALSE(many.add(std::string(5, '\n')));
    EXPECT_NE(many.why().find("more than 4 lines"), std::string::npos) << many.why();
    SRecordLineReader big(100, 1000);
    EXPECT_TRUE(big.add(std::string(600, 'S')));
    EXPECT_FALSE(big.add(std::string(600, '\n')));
    EXPECT_NE(big.why().find("larger than 1000 bytes"), std::string::npos) << big.why();
}

TEST(SRecordFile, DspPairBecomesOneList) {
    const std::vector<std::string> code = {"S00600004844521B", format_srecord(1, 0x100, Bytes(4, 1)),
                                           format_srecord(1, 0x104, Bytes(4, 2)), "S9030000FC"};
    const std::vector<std::string> data = {"S00600004844521B", format_srecord(1, 0x800, Bytes(4, 3)),
                                           format_srecord(1, 0x804, Bytes(4, 4)), format_srecord(1, 0x808, Bytes(4, 5)),
                                           "S9030000FC"};
    std::string why;
    auto list = combine_dsp_pair(code, data, why);
    ASSERT_FALSE(list.empty()) << why;
    const std::vector<std::string> expected = {code[0], code[1], code[2], data[1], data[2], data[3], "S9030000FC"};
    EXPECT_EQ(list, expected);

    EXPECT_TRUE(combine_dsp_pair({code[0], code[1], code[3]}, data, why).empty()) << "a code file of 3 lines";
    EXPECT_TRUE(combine_dsp_pair(code, {data[1], data[0], data[2], data[4]}, why).empty())
        << "a data file with only 2 lines after its S0";
}

TEST(SRecordSend, CommandsPerBootLoaderGeneration) {
    const auto lines = file_of({s2(0x1FFF0, 32), s2(0x30000, 16)});
    auto texts = [&](FlashFileOptions o) {
        auto check = check_srecord_file(lines, o);
        std::vector<std::pair<std::string, int>> out;
        for (const auto& c : flash_send_plan(lines, check.sectors, o)) out.emplace_back(c.text, c.stage);
        return out;
    };
    using Plan = std::vector<std::pair<std::string, int>>;
    FlashFileOptions o;
    EXPECT_EQ(texts(o), (Plan{{"\x01" "EAS+|ERASE|010000\x04", 1},
                              {"\x01" "EAS+|ERASE|020000\x04", 1},
                              {"\x01" "EAS+|ERASE|030000\x04", 1},
                              {"\x01" "EAS+|PROGRAM|\x04", 3},
                              {lines[0], 3},
                              {lines[1], 3},
                              {lines[2], 3},
                              {lines[3], 3}}));
    o.boot_loader = BootLoaderGeneration::V0100ToV0103;
    o.program_dsp = true;
    EXPECT_EQ(texts(o), (Plan{{"\x01" "ERASE\x04", 1},
                              {"S204010000FA", 1},
                              {"S204020000F9", 1},
                              {"S9030000FC", 2},
                              {"\x01" "PROGDSP\x04", 3},
                              {lines[0], 3},
                              {lines[1], 3},
                              {lines[2], 3},
                              {lines[3], 3}}));
    o = {};
    o.boot_loader = BootLoaderGeneration::E0102OrEarlier;
    auto oldest = texts(o);
    ASSERT_EQ(oldest.size(), 7u);
    EXPECT_EQ(oldest[0].first, "\x01" "ERASE\x04") << "only the whole-flash erase";
    EXPECT_EQ(oldest[1].first, "S9030000FC");

    // The loader's own sectors below 0x2000 are never erased through it.
    SectorMask low;
    low.set(0);
    EXPECT_TRUE(flash_send_plan(lines, low, {}).empty());
}

TEST(CompileRom, DspRecordsAreRewrittenAndRangesChecked) {
    SRecord r = *parse_srecord_line(format_srecord(1, 0x0100, Bytes{1, 2, 3, 4}));
    ASSERT_EQ(r.count, 7);
    SRecord s = dsp_record_for_rom(r);
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.count, 8);
    EXPECT_EQ(s.address, 0x10200u);
    EXPECT_EQ(format_srecord(2, s.address, s.data).substr(0, 10), "S208010200");

    auto copy = copy_records_for_rom({"S00600004844521B", format_srecord(1, 0x0100, Bytes{1, 2, 3, 4}),
                                      format_srecord(3, 0x0200, Bytes{5, 6}), "S9030000FC", format_srecord(1, 0, Bytes{9})},
                                     RomEntry::DspFile, false);
    EXPECT_FALSE(copy.address_error);
    EXPECT_EQ(copy.records, (std::vector<std::string>{format_srecord(2, 0x10200, Bytes{1, 2, 3, 4}),
                                                      format_srecord(2, 0x10400, Bytes{5, 6})}));

    const struct {
        RomEntry entry;
        bool rom_defaults;
        std::uint32_t address;
        bool ok;
    } ranges[] = {{RomEntry::BootLoader, false, 0x2000, true},  {RomEntry::BootLoader, false, 0x1FF0, false},
                  {RomEntry::BootLoader, true, 0x0, true},      {RomEntry::BootLoader, false, 0x4000, false},
                  {RomEntry::H8File, false, 0x30040, true},     {RomEntry::H8File, false, 0x30000, false},
                  {RomEntry::FlashDefaults, false, 0x1C0000, true}, {RomEntry::RomDefaults, false, 0x80000, false}};
    for (const auto& c : ranges) {
        auto rc = copy_records_for_rom({"S00600004844521B", format_srecord(2, c.address, Bytes{1, 2}), "S804000000FB"},
                                       c.entry, c.rom_defaults);
        EXPECT_EQ(!rc.address_error, c.ok) << static_cast<int>(c.entry) << " at " << std::hex << c.address;
    }
    EXPECT_TRUE(parse_srecord_line(kRomFileFirstRecord));
    EXPECT_TRUE(parse_srecord_line(kRomApplicationHeaderRecord));
    EXPECT_TRUE(parse_srecord_line(kRomLastRecord));
}

// ---- srec_cat as the outside peer ----

QString srec_cat() { return QStandardPaths::findExecutable("srec_cat"); }

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
    if (out) *out = p.readAllStandardOutput();
    return true;
}

TEST(SRecordPeer, FilesFromSrecCatAreAcceptedAndOursReadBack) {
    if (srec_cat().isEmpty()) GTEST_SKIP() << "srec_cat is installed by scripts/install-deps.sh";
    testing::TempFolder dir;
    const QString d = QString::fromStdString(dir.path());
    Bytes image(70000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    {
        std::ofstream f(dir.file("image.bin"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    auto lines_of = [&](const char* name) {
        std::ifstream in(dir.file(name));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto lines = split_lines(text);
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    };
    // Without an execution start address srec_cat ends the file with its S5 count, no termination
    // record: such a file cannot be told from one cut short.
    ASSERT_TRUE(run(srec_cat(), {d + "image.bin", "-binary", "-offset", "0x30000", "-o", d + "open.mot", "-motorola",
                                 "-address-length=3"}));
    EXPECT_NE(check_srecord_file(lines_of("open.mot"), {}).why.find("without a termination record"), std::string::npos);
    // With one it writes S2 records at 0x30000 between an S0 header, and an S5 count and an S8 end.
    ASSERT_TRUE(run(srec_cat(), {d + "image.bin", "-binary", "-offset", "0x30000", "-o", d + "image.mot", "-motorola",
                                 "-address-length=3", "-execution-start-address=0x30000"}));
    auto lines = lines_of("image.mot");
    ASSERT_EQ(lines.back().substr(0, 2), "S8");
    ASSERT_EQ(lines[lines.size() - 2].substr(0, 2), "S5");
    SRecordFileCheck c = check_srecord_file(lines, {});
    ASSERT_TRUE(c.ok) << c.why;
    EXPECT_EQ(c.data_bytes, image.size());
    EXPECT_EQ(sector_starts(c.sectors), (std::vector<std::uint32_t>{0x30000, 0x40000}));

    // Records this project writes: srec_cat reads them back to the same bytes.
    std::vector<std::string> ours = {kRomFileFirstRecord};
    for (std::size_t off = 0; off < image.size(); off += 240) {
        std::size_t n = std::min<std::size_t>(240, image.size() - off);
        ours.push_back(format_srecord(2, static_cast<std::uint32_t>(0x30000 + off), ByteSpan(image).subspan(off, n)));
    }
    ours.push_back(kRomLastRecord);
    {
        std::ofstream f(dir.file("ours.mot"), std::ios::binary);
        for (const auto& l : ours) f << l << "\r\n";
    }
    ASSERT_TRUE(run(srec_cat(), {d + "ours.mot", "-motorola", "-offset", "-0x30000", "-o", d + "back.bin", "-binary"}));
    std::ifstream back(dir.file("back.bin"), std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(back), {}), image);
}

}  // namespace
}  // namespace ondrel::firmware
