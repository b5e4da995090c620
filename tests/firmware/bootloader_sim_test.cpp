// Programming, reading and resetting through the boot loader, end to end against the stand-in unit,
// and proved byte for byte from its flash.
#include <QFile>

#include "bootloader_fixture.h"
#include "firmware/bootloader_commands.h"
#include "link/frames.h"

namespace ondrel {
namespace {

using firmware::make_synthetic_image;

// The 10000-byte image is 32 header bytes and 9968 data bytes; the data go out in 2800-byte
// program requests from 0x30020 (three whole ones, then 9968 − 8400 = 1568), and the 32 header
// bytes at 0x30000 come only after them.
TEST_F(BootLoaderTest, TcpProgramsInBlocksWithTheHeaderLastAndReportsTheNewVersionAfterReset) {
    tcp_unit();
    const Bytes image = make_synthetic_image("Eas+", 0x80010, 10000);
    ASSERT_TRUE(enter_boot_loader(ctx(), tcp_link()));
    EXPECT_TRUE(loader().active);
    EXPECT_EQ(ctx().cfg().board_info.boot_version, 0x20014u) << "the boot loader's own version was read";

    // barUload is handed over as the progress bar, so its position is checked against its maximum
    // once the programming has returned.
    ProgramResult r = program_image(ctx(), 0x30000, tcp_link(), &c("barUload"), write_image("app.bin", image));
    ASSERT_TRUE(r.ok) << r.failure.toStdString();
    EXPECT_EQ(flash(0x30000, image.size()), image);
    EXPECT_EQ(c("barUload").position(), c("barUload").max());

    // A single erase request covers all 10000 bytes from 0x30000, with the payload erase_payload
    // builds for that address and length.
    ASSERT_EQ(requests_of(0xC0003).size(), 1u) << "one erase for the whole image";
    EXPECT_EQ(requests_of(0xC0003)[0].payload, *firmware::erase_payload(0x30000, 10000));
    using Block = std::pair<std::uint32_t, std::size_t>;
    // Each pair is the address and data length decoded by program_blocks, in the order the unit
    // received them.
    EXPECT_EQ(program_blocks(), (std::vector<Block>{{0x30020, 2800}, {0x30020 + 2800, 2800}, {0x30020 + 5600, 2800},
                                                   {0x30020 + 8400, 1568}, {0x30000, 32}}));

    // Reading the flash back (the verification) went through the boot loader's memory reads.
    EXPECT_EQ(requests_of(0xC0002).size(), 4u) << "the version request and three reads of up to 4064 bytes";

    // Leaving the boot loader makes the unit report the version carried in the image now in flash,
    // 0x80010, the version make_synthetic_image was given.
    EXPECT_TRUE(reset_boot_loader(ctx()));
    EXPECT_FALSE(loader().active);
    EXPECT_EQ(engine().board().firmware_version, 0x80010u) << "the version of the image now in flash";
}

// The 8000-byte image has 7968 data bytes, sent as 2800, 2800 and 2368; one dropped erase reply
// and one dropped reply to the second block each cost exactly one resend, hence 2 erases and 3 + 1
// + 1 program requests.
TEST_F(BootLoaderTest, TcpResendsOnceAfterALostReply) {
    tcp_unit();
    const Bytes image = make_synthetic_image("DSPe", 0x10008, 8000);
    loader().faults.drop_erase_reply = 1;
    loader().faults.drop_block_reply = 2;
    ASSERT_TRUE(enter_boot_loader(ctx(), tcp_link()));
    ProgramResult r = program_image(ctx(), 0x10000, tcp_link(), nullptr, write_image("dsp.bin", image));
    ASSERT_TRUE(r.ok) << r.failure.toStdString();
    EXPECT_EQ(flash(0x10000, image.size()), image);
    EXPECT_EQ(requests_of(0xC0003).size(), 2u);
    EXPECT_EQ(program_blocks().size(), 3u + 1u + 1u) << "three data blocks, the second sent twice, and the header";

    // Two lost replies to the same step: the one resend is all there is.
    engine().set_faults({*sim::parse_fault("no-reply@0xC0004*2")});
    // Verification is off here; the failure names the first data block, 0x10000 + 0x20 = 0x010020,
    // whose reply was lost twice.
    r = program_image(ctx(), 0x10000, tcp_link(), nullptr, write_image("dsp.bin", image), false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "The boot loader did not acknowledge the data at 0x010020");
}

TEST_F(BootLoaderTest, AnInterruptedProgrammingLeavesTheImageWithoutItsHeader) {
    tcp_unit();
    const Bytes image = make_synthetic_image("Eas+", 0x80010, 10000);
    // The unit resets during the third block, so only the first two 2800-byte blocks (5600 bytes
    // from 0x30020) reach flash and the header at 0x30000 stays erased.
    loader().faults.reset_after_blocks = 3;
    ASSERT_TRUE(enter_boot_loader(ctx(), tcp_link()));
    ProgramResult r = program_image(ctx(), 0x30000, tcp_link(), nullptr, write_image("app.bin", image));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(loader().active);
    EXPECT_EQ(flash(0x30000, 32), Bytes(32, 0xFF)) << "no header";
    EXPECT_EQ(flash(0x30020, 5600), Bytes(image.begin() + 32, image.begin() + 32 + 5600)) << "the first two blocks";
    const std::uint32_t before = engine().board().firmware_version;
    // After a reset with the header area still 0xFF the unit keeps reporting the version it had
    // before.
    sim::reset_unit(engine());
    EXPECT_EQ(engine().board().firmware_version, before) << "an image without a header is not reported";
}

TEST_F(BootLoaderTest, VerificationCatchesWhatTheBootLoaderAcknowledgedWrongly) {
    tcp_unit();
    const Bytes image = make_synthetic_image("fIpS", 0x80010, 6000);
    // The second data block starts at 0x1C0010 + 0x20 + 2800 = 0x1C0030 + 0xAF0 = 0x1C0B20, which
    // is where the read-back finds the one wrong byte.
    loader().faults.corrupt_block = 2;
    ASSERT_TRUE(enter_boot_loader(ctx(), tcp_link()));
    ProgramResult r = program_image(ctx(), 0x1C0010, tcp_link(), nullptr, write_image("fips.bin", image));
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.failure.startsWith("The flash does not hold the image: at 0x1C0B20")) << r.failure.toStdString();
    EXPECT_TRUE(r.failure.endsWith("(1 bytes differ)")) << r.failure.toStdString();

    // Without verification the same fault passes unnoticed: the reason verification is on by default.
    loader().faults.corrupt_block = 1;
    // blocks goes back to 0 so the block count that corrupt_block = 1 is matched against starts
    // again with this programming.
    loader().blocks = 0;
    // The last argument turns verification off, so a block the boot loader corrupted but
    // acknowledged still gives r.ok.
    r = program_image(ctx(), 0x30000, tcp_link(), nullptr, write_image("app.bin", make_synthetic_image("Eas+", 1, 3000)),
                      false);
    EXPECT_TRUE(r.ok);
}

// The 100000-byte image at 0x30000 ends at 0x486A0, so the 64 KiB sectors at 0x30000 and 0x40000
// are erased; its 99968 data bytes make 416 records of 240 bytes and one of 128.
TEST_F(BootLoaderTest, SerialProgramsA100000ByteImageInS2Records) {
    serial_unit();
    const Bytes image = make_synthetic_image("Eas+", 0x80011, 100000);
    ASSERT_TRUE(enter_boot_loader(ctx(), {}));
    ProgramResult r = program_image(ctx(), 0x30000, {}, &c("barUload"), write_image("app.bin", image));
    ASSERT_TRUE(r.ok) << r.failure.toStdString();
    EXPECT_EQ(flash(0x30000, image.size()), image);

    // What the boot loader received, from the first erase to the end record.
    const auto& log = loader().serial_log;
    auto first = std::find(log.begin(), log.end(), "EAS+|ERASE|030000");
    ASSERT_NE(first, log.end());
    std::vector<std::string> seq(first, log.end());
    // Two erases, the PROGRAM command, 417 data records, the header record and the S9 end record
    // make 422 entries.
    ASSERT_GE(seq.size(), 2u + 1u + 417u + 1u + 1u);
    EXPECT_EQ(seq[1], "EAS+|ERASE|040000");
    EXPECT_EQ(seq[2], "EAS+|PROGRAM|");
    EXPECT_EQ(seq[3], "S2F4030020...") << "240 data bytes from byte 32";
    // 0x30020 + 415 × 240 = 0x48530 and the next record starts 0xF0 later at 0x48620; the count
    // bytes are 0xF4 = 244 (3 address + 240 data + 1 checksum), 0x84 = 132 for 128 bytes and 0x24
    // = 36 for the 32-byte header.
    EXPECT_EQ(seq[3 + 415], "S2F4048530...");
    EXPECT_EQ(seq[3 + 416], "S284048620...") << "the last 128 bytes";
    EXPECT_EQ(seq[3 + 417], "S224030000...") << "the header record last";
    EXPECT_EQ(seq[3 + 418], "S9030000FC");
}

TEST_F(BootLoaderTest, SerialRefusedRecordEndsWithEscapeAndNoHeader) {
    serial_unit();
    const Bytes image = make_synthetic_image("Eas+", 0x80011, 64);
    ASSERT_TRUE(enter_boot_loader(ctx(), {}));
    // A 64-byte image is one 32-byte data record and the 32-byte header record.
    ASSERT_TRUE(program_image(ctx(), 0x30000, {}, nullptr, write_image("small.bin", image)).ok) << "an image of 64 bytes";
    EXPECT_EQ(flash(0x30000, 64), image);

    // The second record of the 3000-byte image sits at 0x50020 + 0xF0 = 0x50110; its refusal ends
    // the send with ESC and leaves the header area at 0x50000 erased.
    loader().faults.nak_record = 2;
    loader().blocks = 0;
    const Bytes big = make_synthetic_image("Eas+", 0x80012, 3000);
    ProgramResult r = program_image(ctx(), 0x50000, {}, nullptr, write_image("big.bin", big));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "The boot loader did not acknowledge the data at 0x050110");
    EXPECT_EQ(loader().serial_log.back(), "ESC");
    EXPECT_EQ(flash(0x50000, 32), Bytes(32, 0xFF));
}

// Any reply to the image header will do: a boot loader that answers it otherwise does not fail a good
// programming, and the read-back is what tells whether the header landed.
TEST_F(BootLoaderTest, SerialHeaderTakesAnyReplyAndTheReadBackJudges) {
    serial_unit();
    ASSERT_TRUE(enter_boot_loader(ctx(), {}));
    const Bytes image = make_synthetic_image("Eas+", 0x80011, 64);
    loader().faults.nak_from_record = 2;  // the header, after the one data record, and its resend
    ProgramResult r = program_image(ctx(), 0x30000, {}, nullptr, write_image("small.bin", image), false);
    EXPECT_TRUE(r.ok) << r.failure.toStdString();
    EXPECT_EQ(loader().serial_log.back(), "S9030000FC") << "the programming was ended, not abandoned";

    loader().blocks = 0;
    // With verification on, the read-back starts at 0x050000, where the refused header would lie,
    // and reports the difference there.
    r = program_image(ctx(), 0x50000, {}, nullptr, write_image("small.bin", image));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.failure.startsWith("The flash does not hold the image: at 0x050000")) << r.failure.toStdString();
}

TEST_F(BootLoaderTest, EthernetMemoryDumpTakes17Reads) {
    tcp_unit();
    // 0x10000 = 65536 bytes in reads of at most 4064: 16 whole reads cover 65024 bytes and the
    // 17th reads the last 512, which is the length decoded from its payload.
    const Bytes image = make_synthetic_image("Eas+", 0x80010, 0x10000);
    // The image is copied straight into the loader's flash and the loader marked active, so the
    // dump runs without enter_boot_loader.
    std::copy(image.begin(), image.end(), loader().flash.begin() + 0x30000);
    loader().active = true;
    const QString out = QString::fromStdString(ctx().folders.app_folder + "dump.bin");
    EXPECT_EQ(memory_dump_to(ctx(), out, MemDumpInterface::BootLoaderEthernet, 0x30000, 0x10000), 0x10000);
    auto reads = requests_of(0xC0002);
    ASSERT_EQ(reads.size(), 17u);
    EXPECT_EQ(get_be16(reads[16].payload, 2), 512);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    EXPECT_EQ(Bytes(got.begin(), got.end()), image);
    // Once the dump returns, the progress panel is hidden again and the main page is enabled.
    EXPECT_FALSE(c("pnlULoad").visible());
    EXPECT_TRUE(c("pgcMain").enabled());
}

TEST_F(BootLoaderTest, SerialMemoryDump) {
    serial_unit();
    const Bytes image = make_synthetic_image("Eas+", 0x80010, 5000);
    std::copy(image.begin(), image.end(), loader().flash.begin() + 0x30000);
    loader().active = true;
    ctx().state.binary_frames = false;
    const QString out = QString::fromStdString(ctx().folders.app_folder + "dump.bin");
    EXPECT_EQ(memory_dump_to(ctx(), out, MemDumpInterface::BootLoaderSerial, 0x30000, 5000), 5000);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    EXPECT_EQ(Bytes(got.begin(), got.end()), image);
}

TEST_F(BootLoaderTest, FlashPageButtonsWriteTheirLines) {
    tcp_unit();
    loader().active = true;
    // The size "10" is taken as hex, so the dump shows 16 bytes: "HELLO" as 48454C4C4F, then 11
    // erased 0xFF bytes.
    c("editMemDumpAddress").setText("40000");
    c("editMemDumpSize").setText("10");
    // Judging by the lines expected below, buttons 1, 3, 7, 8 and 6 give the ping, the boot
    // version, the erase, the program of edTerm's text and the dump; the second erase, at address
    // 1000, reports a failure.
    Button1Click(ctx());
    Button3Click(ctx());
    Button7Click(ctx());
    c("edTerm").setText("HELLO");
    Button8Click(ctx());
    Button6Click(ctx());
    c("editMemDumpAddress").setText("1000");
    Button7Click(ctx());
    EXPECT_EQ(c("mmoRXtx").lines(),
              (QStringList{"PING RESULT = 1", "Boot Version = V2.20", "Erase FLASH address 40000",
                           "Program FLASH address 40000", "MEM DUMP = 48454C4C4FFFFFFFFFFFFFFFFFFFFFFF",
                           "Erase FLASH Failed"}));
    // Button4 takes the unit out of its boot loader.
    Button4Click(ctx());
    EXPECT_FALSE(loader().active);
    // Waits up to 2000 ms for the unit to have no TCP connection left open.
    EXPECT_TRUE(EventPump::wait_until([&] { return unit->tcp_connection_count() == 0; }, 2000))
        << "every button closes its own connection";
}

}  // namespace
}  // namespace ondrel
