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

class RomFileTest : public ::testing::Test {
protected:
    testing::AppFixture app;
    void SetUp() override { app.start(); }
    std::string dir() { return app.ctx->folders.app_folder; }
    QString file(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream f(dir() + name, std::ios::binary);
        for (const auto& l : lines) f << l << "\r\n";
        return QString::fromStdString(dir() + name);
    }
};

TEST_F(RomFileTest, CompilesTheChosenFilesAndSrecCatReadsItBack) {
    const QString boot = file("boot.mot", {"S00600004844521B", format_srecord(2, 0x2000, Bytes{0xB0, 0x07}), "S804000000FB"});
    const QString code = file("code.mot", {"S00600004844521B", format_srecord(1, 0x0100, Bytes{1, 2, 3, 4}), "S9030000FC"});
    const QString data = file("data.mot", {"S00600004844521B", format_srecord(1, 0x0800, Bytes{5, 6}),
                                           format_srecord(3, 0x0900, Bytes{7}), "S9030000FC"});
    const QString h8 = file("h8.mot", {"S00600004844521B", format_srecord(2, 0x30040, Bytes{0xAA, 0xBB}), "S804000000FB"});
    Component& list = app.c("cblSCompile");
    list.setMultiSelect(true);
    list.setSelected({0, 1, 2});
    app.op.files = {QString::fromStdString(dir() + "rom.mot"), boot, code, data, h8};
    ASSERT_TRUE(btnBuildSRecClick(*app.ctx)) << (app.op.messages.empty() ? "" : app.op.messages[0].text.toStdString());

    std::ifstream in(dir() + "rom.mot");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto lines = firmware::split_lines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], firmware::kRomFileFirstRecord);
    EXPECT_EQ(lines[2], format_srecord(2, 0x10200, Bytes{1, 2, 3, 4})) << "count 8 at 0x10200 from count 7 at 0x0100";
    EXPECT_EQ(lines[lines.size() - 2], firmware::kRomApplicationHeaderRecord);
    EXPECT_EQ(lines[lines.size() - 1], firmware::kRomLastRecord);
    EXPECT_TRUE(app.c("mmoRXtx").lines().contains("Min Address = 10200,  Max Address = 11201"))
        << app.c("mmoRXtx").lines().join("|").toStdString();

    const QString srec_cat = QStandardPaths::findExecutable("srec_cat");
    if (srec_cat.isEmpty()) GTEST_SKIP() << "srec_cat: scripts/install-deps.sh";
    QProcess p;
    p.start(srec_cat, {QString::fromStdString(dir() + "rom.mot"), "-motorola", "-o", "-", "-hex-dump"});
    p.waitForFinished(30000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString dump = p.readAllStandardOutput();
    for (const char* expected : {"00002000: B0 07", "00010200: 01 02 03 04", "00011000: 05 06", "00011200: 07",
                                 "00030000: 01 23 45 67 00 00", "00030040: AA BB"})
        EXPECT_TRUE(dump.contains(expected)) << expected << "\n" << dump.toStdString();
}

TEST_F(RomFileTest, RefusalsInTheirWords) {
    Component& list = app.c("cblSCompile");
    list.setMultiSelect(true);
    const QString outside = file("outside.mot", {"S00600004844521B", format_srecord(2, 0x4000, Bytes{1}), "S804000000FB"});
    const QString empty = file("empty.mot", {});
    const struct {
        QList<int> checked;
        std::vector<QString> files;
        QString text, title;
    } cases[] = {
        {{0}, {}, "Select ROM File Error", "ROM File Open Error"},
        {{0}, {QString::fromStdString(dir() + "rom.mot"), outside}, "Invalid Address Detected", "S-Record Address Error"},
        {{0}, {QString::fromStdString(dir() + "rom.mot"), empty}, "Open S-Record File Error", "S-Record File Open Error"},
        {{2}, {QString::fromStdString(dir() + "rom.mot"), ""}, "Select S-Record File Error", "S-Record File Open Error"},
        {{1}, {QString::fromStdString(dir() + "rom.mot"), ""}, "Select DSP Code Error", "DSP Code File Open Error"},
    };
    for (const auto& c : cases) {
        app.op.messages.clear();
        list.setSelected(c.checked);
        app.op.files = std::deque<QString>(c.files.begin(), c.files.end());
        EXPECT_FALSE(btnBuildSRecClick(*app.ctx)) << c.text.toStdString();
        ASSERT_EQ(app.op.messages.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(app.op.messages[0].text, c.text);
        EXPECT_EQ(app.op.messages[0].title, c.title);
    }
    list.setSelected({});
    EXPECT_FALSE(btnBuildSRecClick(*app.ctx)) << "nothing checked: nothing happens";
}

TEST(TableListings, FipsAndStateEntries) {
    const std::string fips = firmware::fips_listing();
    EXPECT_EQ(fips.substr(0, fips.find("\t\t\t\t\t.org")),
              "\t\t\t\t.data.w\t\t1\r\n\t\t\t\t.data.l\t\t1000\r\n\t\t\t\t.sdata\t\t\"ALAll of Alabama\",<0>\r\n")
        << fips.substr(0, 200);
    EXPECT_NE(fips.find("\t\t\t\t\t.org\t_dbFIPS + (fpsSIZ * 1)\r\n"), std::string::npos);
    const std::string states = firmware::states_listing();
    EXPECT_EQ(states.substr(0, states.find("\r\n", states.find("sttSIZ")) + 2),
              "\t\t\t\t.data.w\t\t0, 0\r\n\t\t\t\t.data.l\t\t0, 0\r\n\t\t\t\t\t.org\t_States + (sttSIZ * 1)\r\n");
    EXPECT_NE(states.find("\t\t\t\t.data.w\t\t1, "), std::string::npos);
    EXPECT_NE(states.find("\t\t\t\t.data.l\t\t_dbFIPS + (fpsSIZ * 0)\r\n"), std::string::npos);
    EXPECT_NE(states.find("_States + (sttSIZ * 100)\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ondrel
