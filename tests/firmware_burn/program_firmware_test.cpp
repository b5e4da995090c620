// "Program Firmware" end to end: each mainboard kind from the package and from a chosen file, over TCP
// and over the serial port, proved byte for byte from the stand-in unit's flash; the network card's
// application proved byte for byte on the FTP server; and the refusals, which never touch the unit.
#include <fstream>

#include "burn_fixture.h"
#include "firmware/srecord.h"

namespace ondrel {
namespace {

struct MainboardKind {
    int kind;
    const char* tag;
    std::uint32_t address;
    const char* label;
};

class MainboardFromPackage : public BurnTest, public ::testing::WithParamInterface<MainboardKind> {};

TEST_P(MainboardFromPackage, OverTcpLandsAtItsAddress) {
    const MainboardKind k = GetParam();
    tcp_unit();
    ASSERT_TRUE(program(k.kind)) << said();
    const Bytes& image = data_of(k.tag);
    EXPECT_EQ(flash(k.address, image.size()), image);
    EXPECT_EQ(c("label_cur_firmware").caption(), k.label);
    EXPECT_EQ(app.op.titles(), std::vector<QString>{kBurnTitle});
    EXPECT_EQ(app.op.messages[0].text, kProgrammed);
    EXPECT_FALSE(QDir(QString::fromStdString(ctx().folders.app_folder) + "tmpdat").exists() &&
                 !QDir(QString::fromStdString(ctx().folders.app_folder) + "tmpdat").isEmpty())
        << "the extracted file is deleted";
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(c("pnlULoad").visible());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MainboardFromPackage,
                         ::testing::Values(MainboardKind{kApp, "Eas+", 0x30000, "Quorra V8.09"},
                                           MainboardKind{kFips, "fIpS", 0x1C0010, "FIPS Codes V8.09"},
                                           MainboardKind{kDsp, "DSPe", 0x10000, "DSP Firware V1.07"},
                                           MainboardKind{kBoot, "FLdr", 0x2000, "Boot Loader V3.00"}),
                         [](const auto& info) { return std::string(info.param.tag[0] == 'E' ? "Application"
                                                                   : info.param.tag[0] == 'f' ? "Fips"
                                                                   : info.param.tag[0] == 'D' ? "Dsp"
                                                                                              : "BootLoader"); });

TEST_F(BurnTest, AChosenBinaryFileOverSerial) {
    serial_unit();
    const Bytes image = firmware::make_synthetic_image("DSPe", 0x10008, 3000);
    ASSERT_TRUE(program(kDsp, write_image("dsp_v0108.bin", image))) << said();
    EXPECT_EQ(flash(0x10000, image.size()), image);
    EXPECT_EQ(loader().erases, 1);
}

TEST_F(BurnTest, FromThePackageOverSerial) {
    serial_unit();
    ASSERT_TRUE(program(kApp)) << said();
    EXPECT_EQ(flash(0x30000, data_of("Eas+").size()), data_of("Eas+"));
}

class SRecordFile : public BurnTest {
protected:
    const Bytes data = firmware::make_synthetic_image("Eas+", 0x80010, 2400);
    // The image at 0x30000 in S2 records of 32 bytes.
    QString write_mot() {
        std::ofstream mot(ctx().folders.app_folder + "app.mot", std::ios::binary);
        mot << "S00600004844521B\r\n";
        for (std::size_t at = 0; at < data.size(); at += 32)
            mot << firmware::format_srecord(2, 0x30000 + static_cast<std::uint32_t>(at),
                                            Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                  data.begin() + static_cast<std::ptrdiff_t>(std::min(at + 32, data.size()))))
                << "\r\n";
        mot << "S804000000FB\r\n";
        return QString::fromStdString(ctx().folders.app_folder + "app.mot");
    }
};

TEST_F(SRecordFile, OverSerialLandsInFlash) {
    serial_unit();
    ASSERT_TRUE(program(kApp, write_mot())) << said();
    EXPECT_EQ(flash(0x30000, data.size()), data);
    EXPECT_EQ(loader().erases, 1) << "one sector erased, not the whole flash";
}

TEST_F(SRecordFile, ARecordStoredWrongIsCaughtByTheReadBack) {
    serial_unit();
    loader().faults.corrupt_block = 7;
    EXPECT_FALSE(program(kApp, write_mot()));
    ASSERT_EQ(app.op.messages.size(), 1u) << said();
    EXPECT_TRUE(app.op.messages[0].text.startsWith(kProgramFailed + "\n\nThe flash does not hold the image: at 0x0300C0"))
        << said();
}

// The Flash page's "Program DSP" and "Program SRAM" boxes belong to that page's file. The utility's own
// file is erased by its own records (here sector 0x30000, which holds an older application) and read
// back afterwards whatever those boxes say.
TEST_F(SRecordFile, ThePageBoxesDoNotShapeTheUtilitysFile) {
    serial_unit();
    std::fill(loader().flash.begin() + 0x30000, loader().flash.begin() + 0x40000, std::uint8_t{0x00});
    c("cbFDSP").setChecked(true);
    c("cbFSram").setChecked(true);
    ASSERT_TRUE(program(kApp, write_mot())) << said();
    EXPECT_EQ(flash(0x30000, data.size()), data);
    std::vector<std::string> commands;
    for (const auto& l : loader().serial_log)
        if (l.rfind("EAS+|ERASE|", 0) == 0 || l.rfind("EAS+|PROG", 0) == 0) commands.push_back(l);
    EXPECT_EQ(commands, (std::vector<std::string>{"EAS+|ERASE|030000", "EAS+|PROGRAM|"}));

    loader().faults.corrupt_block = 5;
    loader().blocks = 0;
    app.op.messages.clear();
    EXPECT_FALSE(program(kApp, write_mot()));
    ASSERT_EQ(app.op.messages.size(), 1u) << said();
    EXPECT_TRUE(app.op.messages[0].text.startsWith(kProgramFailed + "\n\nThe flash does not hold the image: at 0x030080"))
        << said();
}

TEST_F(BurnTest, ALostBlockIsReportedAsAFailure) {
    tcp_unit();
    loader().faults.corrupt_block = 2;
    EXPECT_FALSE(program(kApp));
    ASSERT_EQ(app.op.messages.size(), 1u) << said();
    EXPECT_TRUE(app.op.messages[0].text.startsWith(kProgramFailed + "\n\nThe flash does not hold the image"))
        << said();
    EXPECT_TRUE(c("pgcMain").enabled());
}

// Each refusal is said in its own words before anything reaches the unit.
struct Refusal {
    const char* name;
    const char* transport;  // "tcp", "serial" or "modem"
    int kind;
    const char* file;  // a file made in the application folder; "" for the package, "-" for a missing file
    std::size_t size;
    QString text;
};

class Refusals : public BurnTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, NothingReachesTheUnit) {
    const Refusal r = GetParam();
    if (std::string(r.transport) == "tcp") tcp_unit();
    else if (std::string(r.transport) == "serial") serial_unit();
    else modem_unit();
    QString file;
    if (std::string(r.file) == "-") file = QString::fromStdString(ctx().folders.app_folder + "missing.bin");
    else if (*r.file) file = write_image(r.file, Bytes(r.size, 0x5A));
    EXPECT_FALSE(program_firmware(ctx(), BurnRequest{r.kind, *r.file == 0, file}));
    ASSERT_EQ(app.op.messages.size(), 1u) << said();
    EXPECT_TRUE(app.op.messages[0].text.startsWith(r.text)) << said();
    EXPECT_TRUE(received().empty()) << "the unit was not touched";
    EXPECT_FALSE(loader().active);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(Refusal{"Modem", "modem", kApp, "", 0, kNoModem},
                      Refusal{"SRecordOverEthernet", "tcp", kApp, "app.mot", 4000, kSRecordNeedsSerial},
                      Refusal{"CardAsSRecord", "serial", kCard, "card.MOT", 4000, kCardNeedsBinary},
                      Refusal{"FileTooSmall", "tcp", kDsp, "dsp.bin", 1023, kFirmwareFileCorrupt},
                      Refusal{"MissingFile", "tcp", kDsp, "-", 0, kCannotFindSelectedFile},
                      Refusal{"BrokenSRecord", "serial", kApp, "bad.mot", 4000, "Invalid S-Record, Error Detected."},
                      Refusal{"CardOverSerial", "serial", kCard, "", 0, kCardNeedsEthernet}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BurnTest, NoPackageAndAPackageWithoutTheKind) {
    tcp_unit();
    QFile::remove(QString::fromStdString(ctx().folders.app_folder + "ondrel_upgrade.dat"));
    // The package is looked for in the upgrade files and then in this executable file, which holds none.
    qputenv("ONDREL_PACKAGE_EXECUTABLE", QByteArray(ONDREL_BINARY_DIR) + "/no-such-executable");
    EXPECT_FALSE(program(kApp));
    qunsetenv("ONDREL_PACKAGE_EXECUTABLE");
    ASSERT_EQ(app.op.messages.size(), 1u) << said();
    EXPECT_EQ(app.op.messages[0].text, kCannotFindPackageFile);

    entries.erase(entries.begin() + 2);  // no DSP firmware
    write_package();
    app.op.messages.clear();
    EXPECT_FALSE(program(kDsp));
    ASSERT_EQ(app.op.messages.size(), 1u) << said();
    EXPECT_EQ(app.op.messages[0].text, "The firmware package holds no DSP Firware firmware");
    EXPECT_TRUE(received().empty());
}

TEST_F(BurnTest, AUnitThatDoesNotAnswerIsNotProgrammed) {
    tcp_unit();
    unit.reset();
    EXPECT_FALSE(program(kApp));
    ASSERT_FALSE(app.op.messages.empty());
    EXPECT_EQ(app.op.messages.back().text, kCannotConnect) << said();
}

TEST_F(BurnTest, AUnitLeftInItsBootLoaderIsProgrammedStill) {
    tcp_unit();
    loader().active = true;
    ASSERT_TRUE(program(kApp)) << said();
    EXPECT_EQ(flash(0x30000, data_of("Eas+").size()), data_of("Eas+"));
}

// ---- The network card ----

TEST_F(BurnTest, CardFromThePackageGoesAsImageBinWithoutItsTag) {
    tcp_unit();
    if (!start_ftp()) GTEST_SKIP() << "no FTP server (python3-pyftpdlib)";
    ASSERT_TRUE(program(kCard)) << said();
    EXPECT_EQ(uploaded("image.bin"), data_of("Salv"));
    EXPECT_EQ(c("label_cur_firmware").caption(), "Torvel V3.09");
    EXPECT_EQ(c("barUload").position(), c("barUload").max()) << "the card was given its time to install";
    EXPECT_TRUE(received().empty()) << "no boot loader, no reset";
}

TEST_F(BurnTest, CardRefusingImageBinTakesTheEntryUnderItsOwnNameWithTheTagInFront) {
    tcp_unit();
    if (!start_ftp()) GTEST_SKIP() << "no FTP server (python3-pyftpdlib)";
    // A folder of that name makes storing "image.bin" fail.
    QDir().mkpath(ftp_root + "/image.bin");
    ASSERT_TRUE(program(kCard)) << said();
    Bytes expected = {'S', 'a', 'l', 'v'};
    expected.insert(expected.end(), data_of("Salv").begin(), data_of("Salv").end());
    EXPECT_EQ(uploaded("app_v0309.bin"), expected);
}

TEST_F(BurnTest, CardFromAChosenFile) {
    tcp_unit();
    if (!start_ftp()) GTEST_SKIP() << "no FTP server (python3-pyftpdlib)";
    const Bytes mine = firmware::make_synthetic_image("Salv", 0x40001, 12345);
    ASSERT_TRUE(program(kCard, write_image("app_v0401.bin", mine))) << said();
    EXPECT_EQ(uploaded("app_v0401.bin"), mine);
    EXPECT_TRUE(uploaded("image.bin").empty());

    ASSERT_TRUE(program(kCard, write_image("old_IMAGE.BIN", mine))) << said();
    EXPECT_EQ(uploaded("image.bin"), mine) << "a file named as older cards take it goes as image.bin";
}

TEST_F(BurnTest, CardLogOnRefused) {
    tcp_unit();
    if (!start_ftp()) GTEST_SKIP() << "no FTP server (python3-pyftpdlib)";
    card_ftp().password = "wrong";
    EXPECT_FALSE(program(kCard));
    ASSERT_EQ(app.op.messages.size(), 1u) << said();
    EXPECT_EQ(app.op.messages[0].text, kCannotLogInFtp);
    EXPECT_TRUE(c("pgcMain").enabled());
}

}  // namespace
}  // namespace ondrel
