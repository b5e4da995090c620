// The log tools and the receive log switch of the " Logs " page, through the page's components.
#include <QDir>
#include <QGuiApplication>
#include <QPrinter>
#include <QTextDocument>

#include "log_fixture.h"
#include "logs/ui/log_print.h"

namespace ondrel {
namespace {

// Printing lays out text, which needs the window system's fonts: the program runs a GUI application
// (offscreen), created before any test makes its core application.
class GuiApplication : public ::testing::Environment {
public:
    // Runs once before all tests; offscreen is set only when no platform is already chosen, and a
    // GUI application is made only if no application exists yet, since Qt allows one per process.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance()) new QGuiApplication(argc_, argv_);
    }

private:
    // QGuiApplication keeps a reference to argc and uses argv, so both are members of the
    // environment, which gtest keeps alive for the whole run.
    int argc_ = 1;
    char name_[16] = "ondrel-tests";
    char* argv_[2] = {name_, nullptr};
};
// Registering during static initialization hands the environment to gtest, which runs its SetUp
// before the first test.
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiApplication);

// Records what the save dialogs were opened with.
class DialogOperator : public testing::ScriptedOperator {
public:
    struct Dialog {
        QString title, filter, folder;
    };
    std::vector<Dialog> dialogs;
    // Each call is recorded, then the scripted answer is returned, so tests can check both the
    // dialog's arguments and the file chosen.
    QString choose_save_file(const QString& title, const QString& filter, const QString& folder) override {
        dialogs.push_back({title, filter, folder});
        return ScriptedOperator::choose_save_file(title, filter, folder);
    }
};

class LogTools : public LogsTest {
protected:
    void SetUp() override {
        LogsTest::SetUp();
        // The page's dialogs and message boxes go through op, which records them and answers from
        // its script.
        ctx().op = &op;
        // The site log ends with a line break and the receive log does not, so tests can tell
        // which file the memo shows.
        write(log_path(), "line one\r\nline two\r\n");
        write(st().site_com_log_file, "RX 1\r\nRX 2");
    }
    void TearDown() override {
        // Clears any printer hook a test set, so it does not carry over into the next test.
        set_log_printer({});
        LogsTest::TearDown();
    }
    void check(const char* name, bool on) {
        // The state is set first, and the click then runs the page's handler with that state.
        c(name).setChecked(on);
        c(name).click();
    }
    DialogOperator op;
};

TEST_F(LogTools, ReceiveLogSwitchShowsTheOtherFileAndHidesTheUnitButtons) {
    check("cbShowRXLog", true);
    EXPECT_EQ(c("memo_eas_log").lines(), (QStringList{"RX 1", "RX 2"}));
    EXPECT_FALSE(c("btn_get_log").visible());
    EXPECT_FALSE(c("btnEraseLog").visible());
    check("cbShowRXLog", false);
    EXPECT_EQ(c("memo_eas_log").lines(), (QStringList{"line one", "line two"}));
    EXPECT_TRUE(c("btn_get_log").visible());
    EXPECT_TRUE(c("btnEraseLog").visible());
    // With the receive log removed, switching to it shows an empty memo instead of keeping the
    // site log's lines.
    QFile::remove(QString::fromStdString(st().site_com_log_file));
    check("cbShowRXLog", true);
    EXPECT_TRUE(c("memo_eas_log").lines().isEmpty());
}

TEST_F(LogTools, WordWrapFollowsTheBoxAndReloadsTheShownFile) {
    // The memo is edited first so the check below proves that toggling word wrap reloads the file,
    // not just rewraps the memo.
    c("memo_eas_log").setLines({"edited"});
    check("cbWordWrapEAS", true);
    EXPECT_TRUE(c("memo_eas_log").property("WordWrap").toBool());
    EXPECT_EQ(c("memo_eas_log").lines(), (QStringList{"line one", "line two"}));
    check("cbWordWrapEAS", false);
    EXPECT_FALSE(c("memo_eas_log").property("WordWrap").toBool());
}

TEST_F(LogTools, SaveCopiesTheShownFileOrWritesTheMemo) {
    const QString app_folder = QString::fromStdString(ctx().folders.app_folder);
    QDir(app_folder).mkpath("elsewhere");
    const QString first = app_folder + "copy.txt", second = app_folder + "elsewhere/rx.txt";
    // Answers for three dialogs in order; the empty third answer is the cancelled save.
    op.files = {first, second, {}};

    c("btnSaveLog").click();
    EXPECT_EQ(read(first.toStdString()), "line one\r\nline two\r\n");
    ASSERT_EQ(op.dialogs.size(), 1u);
    EXPECT_EQ(op.dialogs[0].title, "Save Ondrel Log to a File");
    EXPECT_EQ(op.dialogs[0].filter, "Text File|*.txt|Any File|*.*");
    // The first dialog opens in the logs folder, and saving leaves the working directory at the
    // application folder.
    EXPECT_EQ(QDir(op.dialogs[0].folder), QDir(QString::fromStdString(ctx().folders.logs_folder)));
    EXPECT_EQ(QDir::current(), QDir(app_folder));

    // No receive log file: what the memo shows is saved; the dialog opens where the last save went.
    QFile::remove(QString::fromStdString(st().site_com_log_file));
    c("cbShowRXLog").setChecked(true);
    c("memo_eas_log").setLines({"typed", "text"});
    c("btnSaveLog").click();
    // The memo's lines are joined with CRLF, with no line break after the last.
    EXPECT_EQ(read(second.toStdString()), "typed\r\ntext");
    ASSERT_EQ(op.dialogs.size(), 2u);
    EXPECT_EQ(op.dialogs[1].title, "Save EAS Receive Log to a File");
    // The second dialog opens in app_folder, the folder of the first save (copy.txt).
    EXPECT_EQ(QDir(op.dialogs[1].folder), QDir(app_folder));

    // Cancelled: nothing written, the next dialog still opens in the last folder.
    c("btnSaveLog").click();
    ASSERT_EQ(op.dialogs.size(), 3u);
    // After the save to elsewhere/rx.txt, the cancelled third dialog opens in that folder, and
    // cancelling shows no message.
    EXPECT_EQ(QDir(op.dialogs[2].folder), QDir(app_folder + "elsewhere"));
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(LogTools, ClearAsksThenEmptiesMemoAndFile) {
    // Loads the shown file so the memo holds the two lines that clearing must empty.
    load_log_memo(ctx(), shown_log_file(ctx()));
    // The first confirmation is declined, leaving file and memo unchanged; the second is accepted.
    op.answers = {false, true};
    c("btnClearLog").click();
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, "Warning - About to Erase Log File");
    EXPECT_EQ(op.messages[0].text,
              "This Operation will clear all data\nfrom the Log file on the hard-drive.\nDo you want to continue?");
    EXPECT_EQ(log_text(), "line one\r\nline two\r\n");
    EXPECT_EQ(c("memo_eas_log").lines().size(), 2);

    c("btnClearLog").click();
    EXPECT_TRUE(c("memo_eas_log").lines().isEmpty());
    // Clearing empties the file but keeps it in place, switches the receive log box off and leaves
    // the receive log file untouched.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(log_path())));
    EXPECT_EQ(log_text(), "");
    EXPECT_TRUE(c("cbShowRXLog").checked() == false);
    EXPECT_EQ(read(st().site_com_log_file), "RX 1\r\nRX 2");
}

TEST_F(LogTools, PrintGoesThroughThePrinterWithTitleAndText) {
    QStringList lines;
    // 200 lines spill past one page, which the page count below checks.
    for (int i = 0; i < 200; ++i) lines << QString("log line %1").arg(i);
    c("memo_eas_log").setLines(lines);
    const QString pdf = QString::fromStdString(ctx().folders.app_folder) + "log.pdf";
    QString printed_title;
    set_log_printer([&](const QString& title, const QString& text) {
        printed_title = title;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The hook sends the title and text to a high-resolution PDF printer, so the output can be
        // read back as a file.
        return ui::print_log(printer, title, text);
    });
    c("btnPrintLog").click();
    EXPECT_TRUE(printed_title.startsWith("Ondrel Log,  "));
    EXPECT_GT(printed_title.size(), QString("Ondrel Log,  ").size());
    const std::string bytes = read(pdf.toStdString());
    ASSERT_EQ(bytes.substr(0, 4), "%PDF");
    // 200 lines do not fit on one page.
    std::size_t pages = 0;
    // Each page object carries "/Type /Page", but so does the "/Type /Pages" tree node, so matches
    // continuing with "s" are skipped; e.g. two pages plus the tree give three matches and a count
    // of 2.
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_GT(pages, 1u);
    // The printed document is the title on its own line followed by the text.
    EXPECT_EQ(ui::log_print_document(printed_title, lines.join('\n'))->toPlainText(),
              printed_title + "\n" + lines.join('\n'));

    check("cbShowRXLog", true);
    c("btnPrintLog").click();
    // With the receive log shown, the print title names the receive log instead.
    EXPECT_TRUE(printed_title.startsWith("Ondrel Receive Log,  "));
}

}  // namespace
}  // namespace ondrel
