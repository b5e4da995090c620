// The abort utility's list editor and the list's life across start-up and exit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "alerts/ops/abort_list_file.h"
#include "alerts/ops/abort_utility.h"
#include "app/ops/startup.h"
#include "config/ip_text.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"

namespace ondrel {
namespace {

class AbortEditorTest : public ::testing::Test {
protected:
    testing::AppFixture app;

    // The utility as start-up sets it up, in the application folder of the fixture.
    void SetUp() override { set_up_abort_utility(*app.ctx); }
    // Exit, then a new start in the same folder.
    void restart() {
        save_abort_unit_list_at_exit(*app.ctx);
        app.ctx = std::make_unique<AppContext>();
        app.ctx->op = &app.op;
        set_app_folder(*app.ctx, QString::fromStdString(app.folder.path()));
        set_up_abort_utility(*app.ctx);
    }
    AbortList& list() { return abort_units(*app.ctx).list; }
    Component& c(const char* name) { return app.c(name); }

    // The operator types the entry into the dialog and presses the accept button.
    void type_entry(const QString& name, const QString& ip, int port) {
        app.op.on_panel.push_back([this, name, ip, port](const QString&) {
            c("edit_endec_name").setText(name);
            c("edit_abort_endec_ip").setText(ip);
            c("spin_endec_port").setPosition(port);
            c("btn_endec_accept").click();
        });
    }
    void cancel_entry() {
        app.op.on_panel.push_back([this](const QString&) { c("btn_endec_cancel").click(); });
    }
    void add(const QString& name, const QString& ip, int port = 59911) {
        type_entry(name, ip, port);
        c("btn_add_endec").click();
    }
    QStringList names() {
        QStringList n;
        for (const QString& row : c("grid_endecs").lines()) n << row.split('\t').value(1);
        return n;
    }
};

TEST_F(AbortEditorTest, AddEditDeleteThroughTheGrid) {
    add("North", "10.0.0.1");
    add("South", "10.0.0.2", 4000);
    add("East", "10.0.0.3");
    EXPECT_EQ(names(), (QStringList{"North", "South", "East"}));
    EXPECT_EQ(c("grid_endecs").line(1), "0200000A\tSouth\t10.0.0.2\t4000");
    EXPECT_TRUE(abort_units(*app.ctx).changed);

    // Deleting the first of three moves the third into the first row.
    c("grid_endecs").setItemIndex(0);
    c("grid_endecs").setProperty("KeyPressed", "Delete");
    EXPECT_EQ(names(), (QStringList{"East", "South"}));

    // Enter edits the selected row.
    c("grid_endecs").setItemIndex(1);
    type_entry("South renamed", "10.0.0.2", 4001);
    c("grid_endecs").setProperty("KeyPressed", "Enter");
    EXPECT_EQ(list().unit(1).name, "South renamed");
    EXPECT_EQ(list().unit(1).port, 4001);
}

TEST_F(AbortEditorTest, DuplicateAddressRefusedButAnEntryKeepsItsOwn) {
    add("A", "10.0.0.1");
    add("B", "10.0.0.2");
    // Editing B to A's address is refused and the dialog stays open; then B keeps its own address.
    c("grid_endecs").setItemIndex(1);
    type_entry("B", "10.0.0.1", 59911);
    type_entry("B2", "10.0.0.2", 59911);
    c("btn_edit_endec").click();
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, kAbortEntryInvalidMessage);
    EXPECT_EQ(list().count(), 2u);
    EXPECT_EQ(list().unit(1).name, "B2");
}

TEST_F(AbortEditorTest, InvalidEntriesAreRefused) {
    for (const char* ip : {"", "0.0.0.0", "255.255.255.255", "10.0.0", "not an address"}) {
        type_entry("X", ip, 59911);
        cancel_entry();
        c("btn_add_endec").click();
    }
    EXPECT_EQ(list().count(), 0u);
    EXPECT_EQ(app.op.messages.size(), 5u);
    EXPECT_FALSE(abort_units(*app.ctx).changed);
}

TEST_F(AbortEditorTest, DoubleClickOnTheEmptyRowAdds) {
    ASSERT_EQ(c("grid_endecs").lines().size(), 1) << "an empty list still shows one row";
    c("grid_endecs").setItemIndex(0);
    type_entry("New", "10.0.0.9", 59911);
    c("grid_endecs").double_click();
    EXPECT_EQ(names(), QStringList{"New"});
}

TEST_F(AbortEditorTest, The1025thIsRefused) {
    for (int i = 0; i < 1024; ++i)
        list().add(AbortUnit{*ip_from_text("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256)), 1, "", ""});
    c("btn_add_endec").click();  // no dialog: the test's operator would fail on one
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, kAbortListFullMessage);
}

TEST_F(AbortEditorTest, ListIsSavedOnCloseAndAtExitOnlyWhenChanged) {
    const QString file = QString::fromStdString(abort_list_file(*app.ctx));
    c("btn_abort_all_endecs").click();
    EXPECT_TRUE(c("panel_endec_abort").visible());
    c("btn_close_abort_utility").click();
    EXPECT_FALSE(QFile::exists(file)) << "nothing changed, nothing written";

    add("Kept", "10.0.0.1");
    restart();
    ASSERT_EQ(list().count(), 1u) << "written at exit";
    EXPECT_EQ(list().unit(0).name, "Kept");
}

TEST_F(AbortEditorTest, FailedSaveIsReportedAndTheListStaysChanged) {
    add("A", "10.0.0.1");
    // A folder in the file's place makes the write fail.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(abort_list_file(*app.ctx)) + "/x"));
    c("btn_close_abort_utility").click();
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, kAbortListSaveTitle);
    EXPECT_TRUE(abort_units(*app.ctx).changed);
}

// A damaged file is named at start-up, kept as it is, and replaced only when the operator confirms;
// the file as it was stays in the backup folder.
TEST_F(AbortEditorTest, DamagedFileIsToldAndReplacedOnlyWhenConfirmed) {
    AbortList three;
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) three.add(AbortUnit{*ip_from_text(ip), 1, "", ip});
    Bytes damaged = three.encode_file();
    put_le16(damaged, 16 + 64 + 8, 0);  // the second entry's port
    const std::string file = abort_list_file(*app.ctx);
    testing::write_bytes(file, damaged);

    restart();
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, kAbortListSaveTitle);
    EXPECT_TRUE(app.op.messages[0].text.contains("entry 2 is damaged (its port is 0): it and the 1 entry behind it"))
        << app.op.messages[0].text.toStdString();
    EXPECT_TRUE(app.op.messages[0].text.contains("1 Encoder/Decoders could be read"));

    add("New", "10.0.0.9");
    c("btn_close_abort_utility").click();  // the question is answered No
    ASSERT_EQ(app.op.messages.size(), 2u);
    EXPECT_TRUE(app.op.messages[1].text.contains("Replace it with the 2 Encoder/Decoders"));
    EXPECT_EQ(testing::read_bytes(file), damaged) << "written over without the operator's word";
    EXPECT_TRUE(abort_units(*app.ctx).changed);

    app.op.answers.push_back(true);
    c("btn_close_abort_utility").click();
    EXPECT_FALSE(abort_units(*app.ctx).changed);
    AbortList back;
    back.read_file(file);
    EXPECT_TRUE(back.reading().whole);
    EXPECT_EQ(back.count(), 2u);
    const QDir copies(QString::fromStdString(app.folder.path()) + "Configs/Backup");
    const QStringList kept = copies.entryList({"site_info_*.dat"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(testing::read_bytes(copies.filePath(kept[0]).toStdString()), damaged);
}

// Every rewrite keeps the file as it was; the newest copies only.
TEST_F(AbortEditorTest, CopiesBeforeEachRewriteAreBounded) {
    const std::string folder = app.folder.path();
    AbortList list;
    for (int i = 1; i <= kAbortListCopiesKept + 5; ++i) {
        list.add(AbortUnit{*ip_from_text("10.0.1." + std::to_string(i)), 1, "", ""});
        ASSERT_TRUE(write_abort_list(folder, list));
    }
    const QDir copies(QString::fromStdString(abort_list_copy_folder(folder)));
    const QStringList kept = copies.entryList({"site_info_*.dat"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), kAbortListCopiesKept);
    AbortList newest;
    newest.decode_file(testing::read_bytes(copies.filePath(kept.last()).toStdString()));
    EXPECT_EQ(newest.count(), static_cast<std::size_t>(kAbortListCopiesKept + 4)) << "the file as it was before the last write";
    EXPECT_EQ(QFileInfo(copies.filePath(kept.last())).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

}  // namespace
}  // namespace ondrel
