// Transfers that fail part-way: what the site file keeps, and that a failure is never reported as
// success.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "support/file_bytes.h"
#include "transfer_fixture.h"

namespace ondrel {
namespace {

using namespace xfer;

sim::Fault error_at(CommandCode code, int times = 0) { return sim::Fault{sim::FaultKind::ErrorCode, -2, code, times}; }

Bytes block_in_file(const std::string& path, const std::string& name) {
    SiteConfig stored;
    EXPECT_TRUE(stored.load(path));
    for (auto& [n, bytes] : unit_blocks(stored))
        if (n == name) return bytes;
    ADD_FAILURE() << "no block " << name;
    return {};
}

// What a site file holds, block by block: the main information in plain form (each write scrambles it
// with a fresh seed) and every block the unit has.
std::vector<Bytes> site_contents(const std::string& path) {
    SiteConfig stored;
    EXPECT_TRUE(stored.load(path));
    std::vector<Bytes> contents{stored.main_info.encode_plain(0)};
    for (auto& [n, bytes] : unit_blocks(stored)) contents.push_back(bytes);
    return contents;
}

// The site holds one full configuration and the unit another, so every block differs between them.
class FailedRetrieve : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        tcp_config_unit();
        fill_full_config(unit_cfg(), 1);
        fill_full_config(ctx().cfg(), 2);
        ASSERT_TRUE(ctx().cfg().save(site_file()));
        ctx().cfg().config_changed = false;
    }
    const std::string& site_file() { return ctx().state.site_config_file; }
    // Makes the fault hit only the nth request of that code.
    void fail_nth(CommandCode code, int nth) {
        engine().on_request = [this, code, nth, seen = 0](const sim::Request& r) mutable {
            if (r.code == code && ++seen == nth) engine().set_faults({error_at(code, 1)});
        };
    }
    TransferOutcome retrieve() {
        reselect(true);  // the pages show the site's own communications settings
        app.op.answers.push_back(true);
        return click_query_config(ctx());
    }
};

// A block made of several replies is written whole or not at all; the blocks stored before the
// failure stay stored, and a failure that lets the run go on still fails it.
TEST_F(FailedRetrieve, ABlockWithAMissingPieceKeepsItsStoredContent) {
    struct Case {
        const char* what;
        CommandCode code;
        int nth;  // the request of that code that fails; 0: every one
        const char* block;
        const char* title;
    };
    const Case cases[] = {
        {"card communications after the network settings", kCardQueryComms, 0, "network_card",
         "Get Communications Configuration Failed"},
        {"second SCTE-18 piece", kCardQueryScte18, 2, "scte18", "Get SCTE-18 Configuration Failed"},
        {"DCM splicers", kCardQuerySplicers, 0, "dvs168", "Get DCM Splicer Configuration Failed"},
        {"middleware servers", kCardQueryMiddleware, 0, "dvs168", "Get Middleware Server Configuration Failed"},
        {"second IP switch piece", kCardQueryIpSwitch, 2, "ip_switch", "Get IP Switch Configuration Failed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fill_full_config(ctx().cfg(), 2);
        ASSERT_TRUE(ctx().cfg().save(site_file()));
        ctx().cfg().config_changed = false;
        const Bytes before = block_in_file(site_file(), k.block);
        engine().on_request = nullptr;
        engine().set_faults({});
        app.op.messages.clear();
        if (k.nth) fail_nth(k.code, k.nth);
        else engine().set_faults({error_at(k.code)});

        EXPECT_FALSE(retrieve().completed);
        ASSERT_EQ(app.op.messages.size(), 3u);
        EXPECT_EQ(app.op.messages[1].title.toStdString(), k.title) << app.op.messages[1].text.toStdString();
        // What the failed run changed in the site file, and where the file as it was is kept.
        const std::string told = app.op.messages[2].text.toStdString();
        EXPECT_EQ(app.op.messages[2].title.toStdString(), "Retrieve Incomplete");
        const QStringList updated =
            app.op.messages[2].text.section("Updated in the site file: ", 1).section('\n', 0, 0).split(", ");
        EXPECT_TRUE(updated.contains("audio")) << told;
        EXPECT_FALSE(updated.contains(k.block)) << told;
        EXPECT_NE(told.find(backup_folder(ctx())), std::string::npos) << told;
        EXPECT_EQ(block_in_file(site_file(), k.block), before) << "the block is as it was before the retrieve";
        Bytes unit_audio;
        for (auto& [n, bytes] : unit_blocks(unit_cfg()))
            if (n == "audio") unit_audio = bytes;
        EXPECT_EQ(block_in_file(site_file(), "audio"), unit_audio) << "a block stored earlier stays stored";
        EXPECT_TRUE(engine().sessions().empty());
    }
}

// When nothing could be kept the retrieve fails, and the site file is left as it was.
TEST_F(FailedRetrieve, NothingKeptIsAFailure) {
    struct Case {
        const char* what;
        std::string blocker;  // a folder or file standing where the retrieve must write
        bool folder;
    };
    const Case cases[] = {
        {"the site file cannot be replaced", site_file() + ".tmp-" + std::to_string(::getpid()), true},
        {"no backup can be kept", backup_folder(ctx()).substr(0, backup_folder(ctx()).size() - 1), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(ctx().cfg().save(site_file()));
        ctx().cfg().config_changed = false;
        const std::vector<Bytes> before = site_contents(site_file());
        QDir(QString::fromStdString(backup_folder(ctx()))).removeRecursively();
        if (k.folder) ASSERT_EQ(::mkdir(k.blocker.c_str(), 0700), 0);
        else testing::write_bytes(k.blocker, Bytes(4, 0));
        app.op.messages.clear();

        EXPECT_FALSE(retrieve().completed);
        ASSERT_FALSE(app.op.messages.empty());
        EXPECT_EQ(app.op.messages.back().title.toStdString(), "Save Error");
        EXPECT_TRUE(site_contents(site_file()) == before) << "the site file holds what it held before";
        if (k.folder) ::rmdir(k.blocker.c_str());
        else std::remove(k.blocker.c_str());
    }
}

// A site file cut short lacks its last blocks; their defaults go into the unit only once the operator has
// seen which and accepted them. A retrieve that fills them makes them the site's own again.
TEST_F(FailedRetrieve, ProgrammingASiteFileCutShortAsksFirst) {
    ASSERT_TRUE(QFile::resize(QString::fromStdString(site_file()), 70000));
    ASSERT_TRUE(ctx().cfg().load(site_file()));
    reselect(true);
    app.op.messages.clear();
    EXPECT_FALSE(click_program_config(ctx()).completed);
    EXPECT_TRUE(engine().requests().empty()) << "the unit was reached";
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title.toStdString(), "Program Configuration - Blocks Missing");
    EXPECT_NE(app.op.messages[0].text.indexOf("scte18, snmp, ip_switch"), -1) << app.op.messages[0].text.toStdString();

    app.op.answers.push_back(true);
    EXPECT_TRUE(click_program_config(ctx()).completed);
    EXPECT_EQ(unit_cfg().scte18.count, 0u);

    EXPECT_TRUE(retrieve().completed);
    EXPECT_TRUE(ctx().cfg().load_gaps.empty());
}

TEST_F(FailedRetrieve, BackupsHaveNamesOfTheirOwnAndTheNewestTwentyAreKept) {
    const QString folder = QString::fromStdString(backup_folder(ctx()));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 25; ++i)
        testing::write_bytes((folder + QString("Alpha_20200101_0000%1.cfg").arg(i, 2, 10, QChar('0'))).toStdString(),
                             Bytes(4, 0));
    // Other sites whose names begin like this one's keep their copies, one whose name ends with a
    // date stamp too.
    testing::write_bytes((folder + "Alpha_B_20200101_000000.cfg").toStdString(), Bytes(4, 0));
    const QString dated_site_copy = "Alpha_19991231_235959_20200101_000000_000.cfg";
    testing::write_bytes((folder + dated_site_copy).toStdString(), Bytes(4, 0));

    // Two copies in the same moment get two names.
    auto first = backup_site_file(ctx()), second = backup_site_file(ctx());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(testing::read_bytes(*second), testing::read_bytes(site_file()));
    struct stat st {};
    ASSERT_EQ(::stat(second->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "backups hold the scrambled passwords too";

    QStringList kept = QDir(folder).entryList({"Alpha_2*.cfg"}, QDir::Files, QDir::Name);
    EXPECT_EQ(kept.size(), kBackupsKept);
    EXPECT_FALSE(kept.contains("Alpha_20200101_000006.cfg")) << "the oldest go first";
    EXPECT_TRUE(kept.contains("Alpha_20200101_000007.cfg"));
    EXPECT_TRUE(QFile::exists(folder + "Alpha_B_20200101_000000.cfg"));
    EXPECT_TRUE(QFile::exists(folder + dated_site_copy));
}

}  // namespace
}  // namespace ondrel
