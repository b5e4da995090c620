// "Compile ROM File" writes one S-record file from the chosen files, which srec_cat reads back to the
// expected bytes; and the two table listings.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <fstream>

#include "firmware/ops/flash_page_ops.h"
#include "firmware/srecord.h"
#include "firmware/table_listings.h"
#include "support/app_fixture.h"

namespace ondrel {
namespace {

using firmware::format_srecord;

// Fixture that drives the flash page of a started app through scripted operator answers and writes
// S-record inputs into the app folder.
class RomFileTest : public ::testing::Test {
protected:
    testing::AppFixture app;
    QStringList prompts;  // the prompt shown each time the selection page waited
    // start() runs first so that app.ctx exists when bind_flash_page dereferences it.
    void SetUp() override {
        app.start();
        bind_flash_page(*app.ctx);
    }
    // File names are appended directly to this string, so the folder path must already end with a
    // separator.
    std::string dir() { return app.ctx->folders.app_folder; }
    // Each line gets CRLF in binary mode, so no newline translation happens; an empty list leaves
    // a zero-byte file.
    QString file(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream f(dir() + name, std::ios::binary);
        for (const auto& l : lines) f << l << "\r\n";
        return QString::fromStdString(dir() + name);
    }
    // The operator checks the entries on the selection page and presses "OK", then "OK" on every prompt
    // (or "CANCEL" on the one numbered cancel_at, counted from the selection as 0).
    void answer(QList<int> checked, int cancel_at = -1) {
        // Twelve handlers are queued, one per panel wait; handler 0 answers the selection, and a
        // cancel_at of -1 matches none of them.
        prompts.clear();
        app.op.on_panel.clear();
        for (int i = 0; i < 12; ++i) {
            // The lambda captures by value because it runs later, inside btnBuildSRecClick, after
            // answer has returned.
            app.op.on_panel.push_back([this, checked, i, cancel_at](const QString& panel) {
                EXPECT_EQ(panel, "pnlSCompile");
                // The caption is recorded before answering, so prompts[0] is whatever the label
                // showed while the selection page waited.
                prompts << app.c("lblSRecDlg").caption();
                if (i == 0) app.c("cblSCompile").setSelected(checked);
                app.c(i == cancel_at ? "btnSRECcancel" : "btnSCompile").click();
            });
        }
    }
};

// Must match the prompt label's caption character for character, including the doubled ampersand.
const QString kRomPrompt =
    "Select the ROM File.\nAll other S-Records and Files will be\nCompiled into this file.  The ROM file\ncan then be "
    "used to burn ROMs or \nall of the Firmware && Configuration.";

TEST_F(RomFileTest, CompilesTheChosenFilesAfterThePromptsAndSrecCatReadsItBack) {
    // Records are placed in the ROM file by type: the boot S2 record at 0x2000 keeps its address.
    const QString boot = file("boot.mot", {"S00600004844521B", format_srecord(2, 0x2000, Bytes{0xB0, 0x07}), "S804000000FB"});
    // The DSP code S1 address is doubled and offset: 0x0100 x 2 + 0x10000 = 0x10200.
    const QString code = file("code.mot", {"S00600004844521B", format_srecord(1, 0x0100, Bytes{1, 2, 3, 4}), "S9030000FC"});
    // Below 0x8000 the data records land near the code (0x0800 x 2 + 0x10000 = 0x11000), while
    // 0x8000 maps to 0x20000.
    const QString data = file("data.mot", {"S00600004844521B", format_srecord(1, 0x0800, Bytes{5, 6}),
                                           format_srecord(3, 0x0900, Bytes{7}), format_srecord(1, 0x8000, Bytes{8, 9}),
                                           "S9030000FC"});
    const QString h8 = file("h8.mot", {"S00600004844521B", format_srecord(2, 0x30040, Bytes{0xAA, 0xBB}), "S804000000FB"});
    answer({0, 1, 2});
    // The file dialogs take these paths in order; the ROM path comes first and does not exist yet.
    app.op.files = {QString::fromStdString(dir() + "rom.mot"), boot, code, data, h8};
    // If the build fails, the first message the app showed is printed.
    ASSERT_TRUE(btnBuildSRecClick(*app.ctx)) << (app.op.messages.empty() ? "" : app.op.messages[0].text.toStdString());
    EXPECT_EQ(prompts, (QStringList{"", kRomPrompt, "Select Boot Loader File", "Select DSP Code File",
                                    "Select DSP Data File", "Select MicroController File"}));
    // After a finished compile, the selection panel is hidden and the main page is enabled again.
    EXPECT_FALSE(app.c("pnlSCompile").visible());
    EXPECT_TRUE(app.c("pgcMain").enabled());

    std::ifstream in(dir() + "rom.mot");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The file ends in CRLF, which leaves empty trailing entries after splitting; they are dropped
    // so the end records can be counted from the back.
    auto lines = firmware::split_lines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], firmware::kRomFileFirstRecord);
    // Index 2 because the boot record sits at index 1, right after the first record.
    EXPECT_EQ(lines[2], format_srecord(2, 0x10200, Bytes{1, 2, 3, 4})) << "count 8 at 0x10200 from count 7 at 0x0100";
    EXPECT_EQ(lines[lines.size() - 2], firmware::kRomApplicationHeaderRecord);
    EXPECT_EQ(lines[lines.size() - 1], firmware::kRomLastRecord);
    // One line at the end of each DSP file: code records from 0x10000, data records from 0x20000; the end
    // is address + count - 4 (0x0900 x 2 + 0x10000 = 0x11200, count 5: 0x11201; 0x8000 x 2 + 0x10000 =
    // 0x20000, count 6: 0x20002).
    EXPECT_EQ(app.c("mmoRXtx").lines(),
              (QStringList{"Min Address = 10200,  Max Address = 10204,  Min DAddress = 0,  Max DAddress = 0",
                           "Min Address = 10200,  Max Address = 11201,  Min DAddress = 20000,  Max DAddress = 20002"}));

    // Only this external check is skipped without srec_cat; the assertions above have already run.
    const QString srec_cat = QStandardPaths::findExecutable("srec_cat");
    if (srec_cat.isEmpty()) GTEST_SKIP() << "srec_cat: scripts/install-deps.sh";
    QProcess p;
    p.start(srec_cat, {QString::fromStdString(dir() + "rom.mot"), "-motorola", "-o", "-", "-hex-dump"});
    p.waitForFinished(30000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString dump = p.readAllStandardOutput();
    // The bytes at 0x30000 appear in no input file, so they come from records the compile writes
    // itself.
    for (const char* expected : {"00002000: B0 07", "00010200: 01 02 03 04", "00011000: 05 06", "00011200: 07",
                                 "00020000: 08 09", "00030000: 01 23 45 67 00 00", "00030040: AA BB"})
        EXPECT_TRUE(dump.contains(expected)) << expected << "\n" << dump.toStdString();
}

// Each case must fail without rewriting rom.mot; its "kept" line only serves to detect a rewrite.
TEST_F(RomFileTest, CancelAndRefusalsLeaveTheRomFileAsItWas) {
    const QString outside = file("outside.mot", {"S00600004844521B", format_srecord(2, 0x4000, Bytes{1}), "S804000000FB"});
    const QString boot = file("boot.mot", {"S00600004844521B", format_srecord(2, 0x2000, Bytes{1}), "S804000000FB"});
    const QString empty = file("empty.mot", {});
    const QString rom = file("rom.mot", {"S00600004844521B", "kept"});
    // A cancel_at of 0 cancels at the selection and 1 at the ROM prompt; with no files queued, the
    // ROM dialog gets no answer, which gives the open error.
    const struct {
        QList<int> checked;
        int cancel_at;
        std::vector<QString> files;
        QString text, title;  // empty: nothing said
    } cases[] = {
        {{0}, 0, {}, "", ""},
        {{0}, 1, {}, "", ""},
        {{0, 2}, 3, {rom, boot}, "", ""},
        {{}, -1, {}, "", ""},
        {{0}, -1, {}, "Select ROM File Error", "ROM File Open Error"},
        {{0}, -1, {rom, outside}, "Invalid Address Detected", "S-Record Address Error"},
        {{0}, -1, {rom, empty}, "Open S-Record File Error", "S-Record File Open Error"},
        {{2}, -1, {rom, ""}, "Select S-Record File Error", "S-Record File Open Error"},
        {{1}, -1, {rom, ""}, "Select DSP Code Error", "DSP Code File Open Error"},
    };
    // The fixture is shared across all cases, so each iteration resets the messages and handlers
    // before pressing the button.
    for (const auto& c : cases) {
        app.op.messages.clear();
        answer(c.checked, c.cancel_at);
        // The vector is copied into the deque the dialogs read from; an empty string stands for a
        // dialog that returned no name.
        app.op.files = std::deque<QString>(c.files.begin(), c.files.end());
        EXPECT_FALSE(btnBuildSRecClick(*app.ctx)) << c.text.toStdString();
        if (c.text.isEmpty()) {
            EXPECT_TRUE(app.op.messages.empty()) << c.cancel_at;
        } else {
            ASSERT_EQ(app.op.messages.size(), 1u) << c.text.toStdString();
            EXPECT_EQ(app.op.messages[0].text, c.text);
            EXPECT_EQ(app.op.messages[0].title, c.title);
        }
        // The file is reopened on every iteration, so each case is checked against what is on disk
        // at that point.
        std::ifstream in(rom.toStdString());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "S00600004844521B\r\nkept\r\n")
            << c.text.toStdString() << " " << c.cancel_at;
        EXPECT_TRUE(app.c("pgcMain").enabled());
    }
}

// With entries 3 and 4 checked together, the edit handler drops 4; 4 checked alone survives.
TEST_F(RomFileTest, CheckingWithBothDefaultsUnchecksRomDefaults) {
    Component& list = app.c("cblSCompile");
    list.setSelected({1, 3, 4});
    // edited is emitted by hand so that the handler runs as it would after an operator click.
    emit list.edited();
    EXPECT_EQ(list.selected(), (QList<int>{1, 3}));
    list.setSelected({4});
    emit list.edited();
    EXPECT_EQ(list.selected(), QList<int>{4});
}

// A status of -1 means the process did not exit normally or did not finish.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs the CLI built beside the tests and waits at most 60 seconds.
CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

// The options are given in a different order from the records in the output: boot, code, data,
// then defaults, with no application header record.
TEST_F(RomFileTest, CommandLineCompile) {
    const QString d = QString::fromStdString(dir());
    file("boot.mot", {"S00600004844521B", format_srecord(2, 0x2000, Bytes{0xB0, 0x07}), "S804000000FB"});
    file("code.mot", {"S00600004844521B", format_srecord(1, 0x0100, Bytes{1, 2, 3, 4}), "S9030000FC"});
    file("data.mot", {"S00600004844521B", format_srecord(1, 0x8000, Bytes{8, 9}), format_srecord(1, 0x8002, Bytes{1, 2}),
                      "S9030000FC"});
    file("consts.mot", {"S00600004844521B", format_srecord(2, 0x1C0000, Bytes{0xC0}), "S804000000FB"});
    // The flash-defaults record keeps its address 0x1C0000; the second data record goes from
    // 0x8002 to 0x20004.
    CliRun r = cli({"rom", "compile", "--out", d + "rom.mot", "--flash-defaults", d + "consts.mot", "--dsp-data",
                    d + "data.mot", "--boot", d + "boot.mot", "--dsp-code", d + "code.mot"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Max DAddress 20006 is 0x20004 + count 6 (three address bytes, two data bytes, one checksum)
    // - 4.
    EXPECT_EQ(r.out, "Min Address = 10200,  Max Address = 10204,  Min DAddress = 0,  Max DAddress = 0\n"
                     "Min Address = 10200,  Max Address = 10204,  Min DAddress = 20000,  Max DAddress = 20006\n"
                     "wrote " + (d + "rom.mot").toStdString() + "\n");
    std::ifstream in(dir() + "rom.mot");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, std::string(firmware::kRomFileFirstRecord) + "\r\n" + format_srecord(2, 0x2000, Bytes{0xB0, 0x07}) +
                        "\r\n" + format_srecord(2, 0x10200, Bytes{1, 2, 3, 4}) + "\r\n" +
                        format_srecord(2, 0x20000, Bytes{8, 9}) + "\r\n" + format_srecord(2, 0x20004, Bytes{1, 2}) +
                        "\r\n" + format_srecord(2, 0x1C0000, Bytes{0xC0}) + "\r\n" + firmware::kRomLastRecord + "\r\n");

    // A boot image at 0x2000 passed as the H8 file is refused with status 1, and no output file is
    // created.
    r = cli({"rom", "compile", "--out", d + "rom2.mot", "--h8", d + "boot.mot"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "S-Record Address Error: Invalid Address Detected\n");
    EXPECT_FALSE(QFile::exists(d + "rom2.mot"));
    // These argument sets exit with status 2, which is distinct from the status 1 given for a
    // refused address.
    EXPECT_EQ(cli({"rom", "compile", "--out", d + "rom2.mot", "--flash-defaults", d + "consts.mot", "--rom-defaults",
                   d + "consts.mot"}).status, 2);
    EXPECT_EQ(cli({"rom", "compile", "--out", d + "rom2.mot", "--dsp-code", d + "code.mot"}).status, 2);
    EXPECT_EQ(cli({"rom", "compile", "--out", d + "rom2.mot", "--boot", d + "missing.mot"}).status, 2);
    EXPECT_EQ(cli({"rom", "compile", "--out", d + "rom2.mot"}).status, 2);
}

// Checks the text of the generated assembler listings: the first FIPS entry before any .org, a
// marine entry, and the states table.
TEST(TableListings, FipsAndStateEntries) {
    const std::string fips = firmware::fips_listing();
    EXPECT_EQ(fips.substr(0, fips.find("\t\t\t\t\t.org")),
              "\t\t\t\t.data.w\t\t1\r\n\t\t\t\t.data.l\t\t1000\r\n\t\t\t\t.sdata\t\t\"ALAll of Alabama\",<0>\r\n")
        << fips.substr(0, 200);
    EXPECT_NE(fips.find("\t\t\t\t\t.org\t_dbFIPS + (fpsSIZ * 1)\r\n"), std::string::npos);
    // A marine area has no abbreviation: two 0 bytes stand in its place, the name is quoted alone.
    EXPECT_NE(fips.find("\t\t\t\t.data.l\t\t57000\r\n\t\t\t\t.sdata\t\t<0>,<0>,\"Eastern North Pacific, US West "
                        "Coast\",<0>\r\n"),
              std::string::npos);
    EXPECT_EQ(fips.find("\t\"<0>"), std::string::npos) << "no quote before the 0 bytes";
    const std::string states = firmware::states_listing();
    // The first state entry is all zeros and ends at the first sttSIZ line.
    EXPECT_EQ(states.substr(0, states.find("\r\n", states.find("sttSIZ")) + 2),
              "\t\t\t\t.data.w\t\t0, 0\r\n\t\t\t\t.data.l\t\t0, 0\r\n\t\t\t\t\t.org\t_States + (sttSIZ * 1)\r\n");
    EXPECT_NE(states.find("\t\t\t\t.data.w\t\t1, "), std::string::npos);
    // State entries point into the FIPS table by offset from _dbFIPS.
    EXPECT_NE(states.find("\t\t\t\t.data.l\t\t_dbFIPS + (fpsSIZ * 0)\r\n"), std::string::npos);
    EXPECT_NE(states.find("_States + (sttSIZ * 100)\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ondrel
