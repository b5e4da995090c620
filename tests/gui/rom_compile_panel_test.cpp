// "Compile ROM File" through the real widgets: the selection page in the message dialog, the entries
// checked with the mouse, every prompt answered with the page's "OK" button.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "firmware/ops/flash_page_ops.h"
#include "firmware/srecord.h"
#include "firmware/ui/rom_compile_panel.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

using firmware::format_srecord;

class RomCompilePanel : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A failed placement ends the test here, before the flash page is bound.
        ASSERT_TRUE(ui::place_rom_compile_panel(ctx(), dialog.get()));
        bind_flash_page(ctx());
    }
    template <typename W>
    W* in_dialog(const char* name) {
        // The search covers only the dialog's children, not the main window. A missing widget is
        // recorded as a non-fatal failure and null is returned, so callers must check the result.
        W* w = dialog->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << "no widget " << name;
        return w;
    }
    // Writes each line with a CRLF ending in binary mode, so the stream changes no bytes. The
    // stream is flushed and closed when the function returns, before the caller uses the path.
    QString mot(const std::string& name, const std::vector<std::string>& lines) {
        const std::string path = ctx().folders.app_folder + name;
        std::ofstream f(path, std::ios::binary);
        for (const auto& l : lines) f << l << "\r\n";
        return QString::fromStdString(path);
    }
    // Clicks near the row's left edge, 8 pixels in, at the row's vertical middle, rather than at
    // the centre of its text.
    void check_item(QListWidget* list, int row) {
        const QRect box = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 8, box.center().y()));
    }
};

TEST_F(RomCompilePanel, TheOperatorChecksEntriesAndAnswersEachPrompt) {
    // Each input holds a header record, one single-byte data record and a termination record. The
    // two data bytes and addresses differ, so the output shows which file each record came from.
    const QString boot = mot("boot.mot", {"S00600004844521B", format_srecord(2, 0x2000, Bytes{0xB0}), "S804000000FB"});
    const QString consts = mot("consts.mot", {"S00600004844521B", format_srecord(2, 0x1C0000, Bytes{0xC0}), "S804000000FB"});
    // Nothing is written here beforehand; this is the name the compiled output is given.
    const QString rom = QString::fromStdString(ctx().folders.app_folder + "rom.mot");
    auto* list = in_dialog<QListWidget>("cblSCompile");
    auto* ok = in_dialog<QPushButton>("btnSCompile");
    auto* prompt = in_dialog<QLabel>("lblSRecDlg");
    ASSERT_TRUE(list && ok && prompt);
    QStringList prompts;
    // The queued handlers answer the panels in the order they are shown; this first one handles
    // the selection page.
    app.op.on_panel.push_back([&](const QString& panel) {
        EXPECT_EQ(panel, "pnlSCompile");
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        EXPECT_EQ(items, kRomCompileItems);
        check_item(list, 0);
        check_item(list, 3);
        check_item(list, 4);  // with "FLASH Defaults & Tables" checked, "ROM Defaults & Tables" gives way
        EXPECT_EQ(list->item(4)->checkState(), Qt::Unchecked);
        EXPECT_EQ(list->item(3)->checkState(), Qt::Checked);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // The three prompts that follow are each recorded and then confirmed with the same OK button.
    // Their count is asserted below.
    for (int i = 0; i < 3; ++i)
        app.op.on_panel.push_back([&](const QString&) {
            prompts << prompt->text();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    // The file answers are consumed in the order of the prompts checked below: the output path
    // first, then the boot loader, then the constant data.
    app.op.files = {rom, boot, consts};
    c("btnBuildSRec").click();
    // The streamed text is evaluated only when the expectation fails, that is when messages is
    // non-empty, so element 0 exists.
    EXPECT_TRUE(app.op.messages.empty()) << app.op.messages[0].text.toStdString();
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_TRUE(prompts[0].startsWith("Select the ROM File.")) << prompts[0].toStdString();
    EXPECT_EQ(prompts.mid(1), (QStringList{"Select Boot Loader File", "Select Constant Data File"}));
    EXPECT_FALSE(in_dialog<QWidget>("pnlSCompile")->isVisible());

    std::ifstream in(rom.toStdString());
    // The expected output is the fixed first record, then the boot loader's record, then the
    // constant data's record, then the fixed last record, each ended by CRLF.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::string(firmware::kRomFileFirstRecord) + "\r\n" + format_srecord(2, 0x2000, Bytes{0xB0}) + "\r\n" +
                  format_srecord(2, 0x1C0000, Bytes{0xC0}) + "\r\n" + firmware::kRomLastRecord + "\r\n");
}

}  // namespace
}  // namespace ondrel
