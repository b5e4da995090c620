// The "Flash" page's S-record path end to end: a file made by srec_cat from a binary image is chosen,
// checked and sent to the simulated boot loader over the serial port, and the flash holds the image.
// And the command-line tool's firmware and boot loader commands, run as separate processes.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <fstream>

#include "bootloader_fixture.h"
#include "firmware/firmware_package.h"
#include "firmware/package_builder.h"

namespace ondrel {
namespace {

using firmware::make_synthetic_image;

// Adds to the boot loader fixture a way to make S-record files from a binary image with the
// srec_cat tool.
class FlashPageTest : public BootLoaderTest {
protected:
    // An S-record file of the image at the address, made by srec_cat.
    QString srec_file(const Bytes& image, std::uint32_t address) {
        // The binary goes into the application folder first, because srec_cat converts it from a
        // file.
        const QString bin = write_image("image.bin", image);
        const QString mot = QString::fromStdString(ctx().folders.app_folder + "image.mot");
        QProcess p;
        // -offset moves the binary's bytes to the address, -address-length=3 makes S2 records with
        // 3-byte addresses and -execution-start-address gives the termination record that address.
        p.start(QStandardPaths::findExecutable("srec_cat"),
                {bin, "-binary", "-offset", "0x" + QString::number(address, 16), "-o", mot, "-motorola",
                 "-address-length=3", "-execution-start-address=0x" + QString::number(address, 16)});
        // Waits at most 30 s; a non-zero exit gives an empty path, which the callers test with
        // isEmpty.
        p.waitForFinished(30000);
        return p.exitCode() == 0 ? mot : QString();
    }
};

TEST_F(FlashPageTest, AnSrecCatFileIsSentOverSerialAndLandsInFlash) {
    // Skipped when srec_cat is not on the path.
    if (QStandardPaths::findExecutable("srec_cat").isEmpty()) GTEST_SKIP() << "srec_cat: scripts/install-deps.sh";
    serial_unit();
    // 20000 bytes from 0x30000 end at 0x34E20, inside the one 64 KiB sector starting at 0x30000.
    const Bytes image = make_synthetic_image("Eas+", 0x80012, 20000);
    const QString mot = srec_file(image, 0x30000);
    ASSERT_FALSE(mot.isEmpty());

    // btnSRecClick takes the path queued in app.op.files as the file chosen.
    app.op.files.push_back(mot);
    ASSERT_TRUE(btnSRecClick(ctx()));
    // A file that loads shows the information panel and hides the utilities panel.
    EXPECT_TRUE(c("pnlFlashNFO").visible());
    EXPECT_FALSE(c("pnlFutils").visible());
    EXPECT_EQ(loaded_srecord_list(ctx()).sectors_to_erase, 1) << "one 64 KiB sector to erase";

    // On failure the streamed lambda lists the title and text of each message shown, so the cause
    // appears in the test output.
    EXPECT_EQ(btnFlashClick(ctx()), 0) << [&] {
        std::string shown;
        for (const auto& m : app.op.messages) shown += m.title.toStdString() + ": " + m.text.toStdString() + "\n";
        return shown;
    }();
    EXPECT_EQ(flash(0x30000, image.size()), image);
    EXPECT_TRUE(app.op.messages.empty());
    // A successful send leaves FlashUpload.LOG in the application folder.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(ctx().folders.app_folder + "FlashUpload.LOG")));
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(c("pnlULoad").visible());
}

// Every command of the send needs a reply, whatever it says; a record the boot loader refused is then
// caught by reading the flash back, unless the page's "Verify after Programming" is cleared.
TEST_F(FlashPageTest, ARefusedRecordIsCaughtByTheReadBack) {
    // The file holds eight S2 records of 32 bytes from 0x30000, each filled with its own number 1
    // to 8, between an S0 and an S8 record.
    serial_unit();
    const std::string path = ctx().folders.app_folder + "app.mot";
    {
        std::ofstream mot(path, std::ios::binary);
        mot << "S00600004844521B\r\n";
        for (std::uint32_t at = 0; at < 256; at += 32)
            mot << firmware::format_srecord(2, 0x30000 + at, Bytes(32, static_cast<std::uint8_t>(at / 32 + 1))) << "\r\n";
        mot << "S804000000FB\r\n";
    }
    // The file is loaded before the unit is reset out of the boot loader; the block count, the
    // fault and the erased flash are set after that reset, so a record that is never written reads
    // 0xFF.
    auto send = [&](bool verify) {
        app.op.messages.clear();
        app.op.files.push_back(QString::fromStdString(path));
        c("cb_flash_verify").setChecked(verify);
        EXPECT_TRUE(btnSRecClick(ctx()));
        sim::reset_unit(engine());  // out of the boot loader the last send left it in
        loader().blocks = 0;
        // Records from the third on are refused: the third lies at 0x30040 and holds 0x03, and
        // records 3 to 8 make 6 × 32 = 192 differing bytes, as in the expected message.
        loader().faults.nak_from_record = 3;
        std::fill(loader().flash.begin() + 0x30000, loader().flash.begin() + 0x40000, std::uint8_t{0xFF});
        return btnFlashClick(ctx());
    };
    // With verification cleared every refused record still counts as a reply, so the send returns
    // 0.
    EXPECT_EQ(send(false), 0) << "a NAK is a reply";
    EXPECT_EQ(send(true), 3);
    // Only one message box is shown for the failed verification.
    ASSERT_EQ(app.op.titles(), std::vector<QString>{"FLASH Program Failed"});
    EXPECT_EQ(app.op.messages[0].text, "An Error Occurred while Programming the FLASH\n\nThe flash does not hold the "
                                       "image: at 0x030040 it reads 0xFF where the image has 0x03 (192 bytes differ)");
}

// The busy panel's "ABORT" stops the send at the next command, and the panel rests afterwards.
TEST_F(FlashPageTest, AbortStopsTheSend) {
    // The file holds 32 records of 32 bytes, 1024 bytes in all, from 0x30000.
    serial_unit();
    const std::string path = ctx().folders.app_folder + "app.mot";
    {
        std::ofstream mot(path, std::ios::binary);
        mot << "S00600004844521B\r\n";
        for (std::uint32_t at = 0; at < 1024; at += 32)
            mot << firmware::format_srecord(2, 0x30000 + at, Bytes(32, static_cast<std::uint8_t>(at / 32 + 1))) << "\r\n";
        mot << "S804000000FB\r\n";
    }
    app.op.files.push_back(QString::fromStdString(path));
    ASSERT_TRUE(btnSRecClick(ctx()));
    // Clicks the abort button when the progress bar reaches 5 and the button is shown; the bar is
    // the connection's context object, so the handler goes when the bar does.
    QObject::connect(&c("barUload"), &Component::changed, &c("barUload"), [this] {
        if (c("barUload").position() == 5 && c("btnFAbort").visible()) c("btnFAbort").click();
    });
    // btnFlashClick returns -2 for an aborted send.
    EXPECT_EQ(btnFlashClick(ctx()), -2);
    EXPECT_EQ(app.op.titles(), std::vector<QString>{"FLASH Programming Aborted"});
    // The bar stops short of its maximum, and the panel, the abort button and its tag are back as
    // before the send.
    EXPECT_LT(c("barUload").position(), c("barUload").max());
    EXPECT_FALSE(c("pnlULoad").visible());
    EXPECT_FALSE(c("btnFAbort").visible());
    EXPECT_EQ(c("btnFAbort").tag(), 0);
    EXPECT_TRUE(c("pgcMain").enabled());
}

TEST_F(FlashPageTest, ARefusedFileLeavesOnlyTheErrorText) {
    const QString path = QString::fromStdString(ctx().folders.app_folder + "three.mot");
    // The middle line is the record the reader refuses.
    std::ofstream(path.toStdString()) << "S00600004844521B\r\nS2070300000102038E\r\nS804000000FB\r\n";
    app.op.files.push_back(path);
    EXPECT_FALSE(btnSRecClick(ctx()));
    // After a refusal srec_list holds only the error text, and one S-Record Error message is
    // shown.
    EXPECT_EQ(c("srec_list").lines(), QStringList{kInvalidSRecord});
    ASSERT_EQ(app.op.titles(), std::vector<QString>{"S-Record Error"});
    EXPECT_TRUE(app.op.messages[0].text.startsWith(kInvalidSRecord));
    // send_srecord_list gives -1 rather than send that text to the unit.
    EXPECT_EQ(send_srecord_list(ctx()), -1) << "the error text is never sent";

    // btnFlashXClick hides the information panel, shows the utilities panel again and empties the
    // list.
    btnFlashXClick(ctx());
    EXPECT_FALSE(c("pnlFlashNFO").visible());
    EXPECT_TRUE(c("pnlFutils").visible());
    EXPECT_TRUE(c("srec_list").lines().isEmpty());
}

TEST_F(FlashPageTest, TheDspPairIsSavedAsOnePackageFile) {
    if (QStandardPaths::findExecutable("srec_cat").isEmpty()) GTEST_SKIP() << "srec_cat: scripts/install-deps.sh";
    const std::string dir = ctx().folders.app_folder;
    // Writes each line ending in CR LF and returns the file's full path.
    auto write_lines = [&](const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream f(dir + name, std::ios::binary);
        for (const auto& l : lines) f << l << "\r\n";
        return QString::fromStdString(dir + name);
    };
    using firmware::format_srecord;
    // code.mot holds 8 bytes at 0x100 in two S1 records, data.mot 6 bytes at 0x800 in three.
    app.op.files = {write_lines("code.mot", {"S00600004844521B", format_srecord(1, 0x100, Bytes{1, 2, 3, 4}),
                                             format_srecord(1, 0x104, Bytes{5, 6, 7, 8}), "S9030000FC"}),
                    write_lines("data.mot", {"S00600004844521B", format_srecord(1, 0x800, Bytes{9, 10}),
                                             format_srecord(1, 0x802, Bytes{11, 12}),
                                             format_srecord(1, 0x804, Bytes{13, 14}), "S9030000FC"})};
    // Loading the DSP pair clears cbFSram, though it was checked before.
    c("cbFDSP").setChecked(true);
    c("cbFSram").setChecked(true);
    ASSERT_TRUE(btnSRecClick(ctx()));
    EXPECT_FALSE(c("cbFSram").checked());
    EXPECT_EQ(loaded_srecord_list(ctx()).sectors_to_erase, 2) << "0x10000 and 0x20000 for a DSP file";

    // srec_cat reads the combined file back to the records of both files.
    QProcess p;
    // srec_cat reads the package file as Motorola records and prints a hex dump on standard
    // output.
    p.start(QStandardPaths::findExecutable("srec_cat"),
            {QString::fromStdString(dir) + firmware::kDspPackageFile, "-motorola", "-o", "-", "-hex-dump"});
    p.waitForFinished(30000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString dump = p.readAllStandardOutput();
    // Adjacent records come out as one run, so each file's bytes appear on one dump line.
    EXPECT_TRUE(dump.contains("00000100: 01 02 03 04 05 06 07 08")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("00000800: 09 0A 0B 0C 0D 0E")) << dump.toStdString();
}

// status is the exit code after a normal exit and stays -1 for a crash or a time-out.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// serving: the stand-in unit answers from this process's event loop while the tool runs.
CliRun cli(const QStringList& args, bool serving = true) {
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    // While serving, EventPump keeps this process's event loop running, so the unit in this
    // process can answer the tool; either wait ends after 120 s.
    if (serving) EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
    else p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

TEST_F(FlashPageTest, CommandLineProgramsAndVerifiesOverTcp) {
    // The tool runs as a separate process while this one pumps events, so the fixture's clock goes
    // back to real time.
    clock.keep_real_time();
    tcp_unit();
    const Bytes image = make_synthetic_image("DSPe", 0x10009, 9000);
    const QString file = write_image("dsp.bin", image);
    // The command line works on existing sites only, so the Configs folder and a saved Demo.cfg
    // are made first.
    QDir().mkpath(QString::fromStdString(ctx().folders.app_folder) + "Configs");
    // The command line works on existing sites only.
    ASSERT_TRUE(SiteConfig().save(ctx().folders.app_folder + "Configs/Demo.cfg"));
    const QStringList where = {"--app-folder", QString::fromStdString(ctx().folders.app_folder), "--site", "Demo",
                               "--tcp", "127.0.0.1:" + QString::number(tcp_port)};
    CliRun r = cli(QStringList{"bootloader", "program", "--address", "0x10000", "--file", file} + where);
    ASSERT_EQ(r.status, 0) << r.err;
    // A programming that passed its read-back says "and verified" on standard output.
    EXPECT_NE(r.out.find("and verified"), std::string::npos) << r.out;
    EXPECT_EQ(flash(0x10000, image.size()), image);

    r = cli(QStringList{"bootloader", "version"} + where);
    EXPECT_EQ(r.status, 0) << r.err;
    // The tool prints the boot loader's version as V2.20, the same text the Flash page shows.
    EXPECT_EQ(r.out, "V2.20\n");

    r = cli(QStringList{"bootloader", "program", "--address", "0x1000", "--file", file} + where);
    // An address below 0x2000 ends the tool with status 2.
    EXPECT_EQ(r.status, 2) << "an address below 0x2000";
}

// Without --interface the dump reads the running application's memory (as the Flash page's first
// choice does); a dump that reads nothing leaves no file.
TEST_F(FlashPageTest, CommandLineDumpReadsTheRunningApplicationByDefault) {
    clock.keep_real_time();
    tcp_unit();
    // 0x2000 = 8192 bytes, read as 4064 + 4064 + 64, three requests with code 0x30010 to the
    // running application.
    const Bytes image = make_synthetic_image("Eas+", 0x80010, 0x2000);
    std::copy(image.begin(), image.end(), loader().flash.begin() + 0x30000);
    QDir().mkpath(QString::fromStdString(ctx().folders.app_folder) + "Configs");
    ASSERT_TRUE(SiteConfig().save(ctx().folders.app_folder + "Configs/Demo.cfg"));
    const QString out = QString::fromStdString(ctx().folders.app_folder + "dump.bin");
    const QStringList args = {"bootloader", "dump", "--out", out, "--length", "0x2000",
                              "--app-folder", QString::fromStdString(ctx().folders.app_folder), "--site", "Demo",
                              "--tcp", "127.0.0.1:" + QString::number(tcp_port), "--password", "1234"};
    CliRun r = cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(requests_of(0x30010).size(), 3u) << "blocks of 4064 bytes";
    // The unit is never put into its boot loader for this dump.
    EXPECT_FALSE(loader().active) << "the unit stays in its application";
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    f.close();
    EXPECT_EQ(Bytes(got.begin(), got.end()), image);

    // The first dump's file is removed so that the check below sees only what the failing run
    // leaves.
    QFile::remove(out);
    // Every 0x30010 request is now answered with error -2, so the dump reads nothing.
    engine().set_faults({*sim::parse_fault("error=-2@0x30010")});
    r = cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(out)) << "no empty file is left behind";
}

// None of these commands talks to a unit, so the tool runs without serving.
TEST(FirmwareCli, InfoExtractAndSrecCheck) {
    testing::TempFolder dir;
    auto entries = firmware::demo_package_entries();
    Bytes good = firmware::build_package(entries, firmware::demo_package_messages());
    Bytes bad = good;
    // The flipped bit lies inside the last entry's data, which is why the report names entry 5's
    // data checksum.
    bad[bad.size() - 100] ^= 1;
    for (auto [name, bytes] : {std::pair{"good.dat", &good}, std::pair{"bad.dat", &bad}}) {
        std::ofstream f(dir.file(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    const QString d = QString::fromStdString(dir.path());
    // A readable package gives status 0 and a listing of its entries.
    CliRun r = cli(QStringList{"firmware", "info", d + "good.dat"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("entries: 5"), std::string::npos);
    EXPECT_NE(r.out.find("Salv  app_v0309.bin  V3.09  360927 bytes"), std::string::npos) << r.out;

    r = cli(QStringList{"firmware", "info", d + "bad.dat"}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("invalid: entry 5 (app_v0309.bin): the data checksum does not match"), std::string::npos)
        << r.out;

    r = cli(QStringList{"firmware", "extract", d + "good.dat", "Salv", d + "out"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    // The Salv entry is written with its 4-byte tag in front of its 360927 data bytes.
    EXPECT_EQ(QFileInfo(d + "out/app_v0309.bin").size(), 360927 + 4);
    // A file of the entry's name is replaced only with --force.
    r = cli(QStringList{"firmware", "extract", d + "good.dat", "Salv", d + "out"}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
    // With --force the existing file is replaced and the tool exits 0.
    EXPECT_EQ(cli(QStringList{"firmware", "extract", "--force", d + "good.dat", "Salv", d + "out"}, false).status, 0);

    // Names and messages are printed with control characters escaped.
    auto hostile = entries;
    // An entry name carrying an escape sequence.
    hostile[0].name = "boot\x1b[2Jx.bin";
    Bytes forged = firmware::build_package(hostile, {{1, "Hello\r\nline two\nentries: 99\x1b[31m"}});
    {
        std::ofstream f(dir.file("forged.dat"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(forged.data()), static_cast<std::streamsize>(forged.size()));
    }
    r = cli(QStringList{"firmware", "info", d + "forged.dat"}, false);
    EXPECT_EQ(r.status, 1) << "a name that is no file name makes the package invalid";
    // The name is printed with its escape byte as \x1B, so the terminal never gets the raw
    // sequence.
    EXPECT_NE(r.out.find("(boot\\x1B[2Jx.bin): the name holds a control character"), std::string::npos) << r.out;
    hostile[0].name = entries[0].name;
    // Only the message keeps its control characters; the name is the first demo entry's again.
    forged = firmware::build_package(hostile, {{1, "Hello\r\nline two\nentries: 99\x1b[31m"}});
    {
        std::ofstream f(dir.file("forged.dat"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(forged.data()), static_cast<std::streamsize>(forged.size()));
    }
    r = cli(QStringList{"firmware", "info", d + "forged.dat"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    // CR LF in a message is a line break, with each line indented four spaces; a bare LF is
    // printed as \x0A and the escape byte as \x1B, so the message cannot start a line of its own
    // such as "entries: 99".
    EXPECT_NE(r.out.find("    Hello\n    line two\\x0Aentries: 99\\x1B[31m\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\nentries: 99"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    // An unknown tag ends with status 1, a package file that is not there with status 2.
    EXPECT_EQ(cli(QStringList{"firmware", "extract", d + "good.dat", "XXXX", d + "out"}, false).status, 1);
    EXPECT_EQ(cli(QStringList{"firmware", "extract", d + "missing.dat", "Salv", d + "out"}, false).status, 2);

    // 32 bytes at 0x1FFF0 run to 0x2000F and 16 bytes at 0x30000 to 0x3000F: 48 bytes touching the
    // sectors at 0x010000, 0x020000 and 0x030000.
    std::ofstream(dir.file("f.mot")) << "S00600004844521B\n" << firmware::format_srecord(2, 0x1FFF0, Bytes(32, 1)) << "\n"
                                     << firmware::format_srecord(2, 0x30000, Bytes(16, 2)) << "\nS804000000FB\n";
    r = cli(QStringList{"srec", "check", d + "f.mot"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "lines: 4\ndata records: 2 (48 bytes)\naddresses: 0x01FFF0 to 0x03000F\n"
              "sectors to erase: 3 0x010000 0x020000 0x030000\n");
    // With --boot-loader e0102 the same file lists no sectors to erase.
    r = cli(QStringList{"srec", "check", "--boot-loader", "e0102", d + "f.mot"}, false);
    EXPECT_NE(r.out.find("sectors to erase: 0\n"), std::string::npos);

    // Cut after its data records: no termination record.
    std::ofstream(dir.file("cut.mot")) << "S00600004844521B\n" << firmware::format_srecord(2, 0x30000, Bytes(16, 1)) << "\n"
                                       << firmware::format_srecord(2, 0x30010, Bytes(16, 2)) << "\n"
                                       << firmware::format_srecord(2, 0x30020, Bytes(16, 3)) << "\n";
    // A file whose last record is a data record is refused with status 1.
    r = cli(QStringList{"srec", "check", d + "cut.mot"}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("refused: the file ends without a termination record"), std::string::npos) << r.out;
    // Two million empty lines: refused after the line limit, not read whole.
    std::ofstream(dir.file("blank.mot")) << std::string(2'000'000, '\n');
    // 2,000,000 lines pass the limit of 1048576 lines, so the check refuses the file with status
    // 1.
    r = cli(QStringList{"srec", "check", d + "blank.mot"}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("refused: the file has more than 1048576 lines"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace ondrel
