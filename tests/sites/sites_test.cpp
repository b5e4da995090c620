// Start-up in an application folder and the site operations, driven through the view model.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "app/ops/startup.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"
#include "transfer/ops/config_transfer.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"

namespace ondrel {
namespace {

using testing::AppFixture;

bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// The operator types a name into the entry panel and accepts it.
auto type_name(AppFixture& f, const QString& name) {
    return [&f, name](const QString&) {
        f.c("edit_site_name").setText(name);
        f.c("btn_site_accept").setTag(1);
    };
}
// The operator picks names from the site list and accepts.
auto pick(AppFixture& f, QStringList names) {
    return [&f, names](const QString&) {
        QList<int> rows;
        for (const auto& n : names) rows << f.c("list_sites").lines().indexOf(n);
        f.c("list_sites").setSelected(rows);
        f.c("list_sites").setItemIndex(rows.value(0, -1));
        f.c("btn_site_accept").setTag(1);
    };
}
auto cancel(AppFixture& f) {
    return [&f](const QString&) { f.c("btn_site_accept").setTag(-1); };
}

void add_site(AppFixture& f, const QString& name) {
    f.op.on_panel.push_back(type_name(f, name));
    click_add_site(*f.ctx, false);
}

TEST(SiteNames, Cleaning) {
    struct Case {
        const char* entered;
        const char* cleaned;
    } cases[] = {{"North Hub.", "North Hub"},  {"a", ""},          {"...", ""},         {"a/b\\c:d", "abcd"},
                 {"\"Q's`x", "Qsx"},            {"tab\there", "tabhere"}, {"ab", "ab"},
                 {"0123456789012345678901234567890123", "0123456789012345678901234567890"}};
    for (const auto& c : cases) EXPECT_EQ(clean_site_name(c.entered), c.cleaned) << c.entered;
}

TEST(Startup, FirstStartInAnEmptyFolderCreatesFoldersRootFileAndDefaultSite) {
    AppFixture f;
    f.start();
    const std::string app = f.folder.path();
    EXPECT_TRUE(QDir(QString::fromStdString(app + "Configs")).exists());
    EXPECT_TRUE(QDir(QString::fromStdString(app + "Logs")).exists());
    EXPECT_TRUE(is_config_file(app + "default_ondrel_config.cfg"));
    EXPECT_TRUE(is_config_file(app + "Configs/default_ondrel_config.cfg"));
    EXPECT_EQ(f.ctx->state.site_name, kDefaultSiteName);
    EXPECT_EQ(f.c("main_status_bar").line(0), "COM Port Not Connected");
    EXPECT_EQ(f.c("main_status_bar").line(1), "System: default_ondrel_config");
    EXPECT_EQ(f.c("Tondrel_wnd").caption(), "Morvane Ondrel Configuration Program Version 8.09");
    EXPECT_FALSE(f.c("tab_debug").visible());
    EXPECT_FALSE(f.c("panel_config_changed").visible());
    EXPECT_EQ(f.c("pgcMain").lines().size(), 15);
    EXPECT_TRUE(f.op.messages.empty());
}

TEST(Startup, UpgradeFilesGoOnlyWithTheMarker) {
    AppFixture f;
    auto touch = [&](const std::string& name) { testing::write_bytes(f.folder.file(name), {1}); };
    touch("ondrel_upgrade.dat");
    touch("tmp.upd");
    f.start();
    EXPECT_TRUE(exists(f.folder.file("ondrel_upgrade.dat")));
    EXPECT_FALSE(exists(f.folder.file("tmp.upd")));
    touch("kxVerUp.vup");
    f.restart();
    EXPECT_FALSE(exists(f.folder.file("ondrel_upgrade.dat")));
    EXPECT_FALSE(exists(f.folder.file("kxVerUp.vup")));
}

TEST(Sites, AddMakesACopyThatBecomesCurrentAndSurvivesARestart) {
    AppFixture f;
    f.start();
    f.c("edit_comm_tel_num").setText("5550100");
    store_comm_settings(*f.ctx);
    add_site(f, "North Hub.");
    EXPECT_EQ(f.ctx->state.site_name, "North Hub");
    EXPECT_EQ(f.c("label_curr_site").caption(), "North Hub");
    EXPECT_TRUE(is_config_file(f.folder.file("Configs/North Hub.cfg")));
    EXPECT_TRUE(f.c("pgcMain").enabled());
    EXPECT_FALSE(f.c("pnlSites").visible());

    f.restart();
    EXPECT_EQ(f.ctx->state.site_name, "North Hub");
    EXPECT_EQ(f.ctx->cfg().main_info.telephone, "5550100") << "the copy keeps the current site's settings";
    EXPECT_EQ(f.c("main_status_bar").line(1), "System: North Hub");
}

TEST(Sites, DuplicateAndInvalidNamesAreRefusedWithTheMessage) {
    AppFixture f;
    f.start();
    add_site(f, "Alpha");
    f.op.on_panel.push_back(type_name(f, "ALPHA"));
    f.op.on_panel.push_back(type_name(f, "x"));
    f.op.on_panel.push_back(cancel(f));
    click_add_site(*f.ctx, false);
    ASSERT_EQ(f.op.messages.size(), 2u);
    EXPECT_EQ(f.op.messages[0].title, "ADD Ondrel System Error");
    EXPECT_EQ(f.op.messages[0].text,
              "The Ondrel System Could Not be Added.  Verify that a\nValid Name is Entered, Duplicate Names Are Not "
              "Allowed.");
    EXPECT_EQ(f.ctx->state.site_name, "Alpha");
    EXPECT_EQ(list_sites(f.ctx->folders.configs_folder), (std::vector<std::string>{"Alpha", "default_ondrel_config"}));
}

TEST(Sites, ModifyRenamesTheSiteWithItsLogFiles) {
    AppFixture f;
    f.start();
    add_site(f, "Alpha");
    testing::write_bytes(f.folder.file("Logs/Alpha.log"), {'l', 'o', 'g'});
    testing::write_bytes(f.folder.file("Logs/Alpha_com.log"), {'c'});
    f.op.on_panel.push_back(type_name(f, "Beta"));
    click_add_site(*f.ctx, true);
    EXPECT_EQ(f.ctx->state.site_name, "Beta");
    EXPECT_FALSE(exists(f.folder.file("Configs/Alpha.cfg")));
    EXPECT_FALSE(exists(f.folder.file("Logs/Alpha.log")));
    EXPECT_EQ(testing::read_bytes(f.folder.file("Logs/Beta.log")), (Bytes{'l', 'o', 'g'}));
    EXPECT_TRUE(exists(f.folder.file("Logs/Beta_com.log")));
    EXPECT_EQ(f.ctx->cfg().main_info.site_name, "Beta");

    Bytes before = testing::read_bytes(f.folder.file("Configs/Beta.cfg"));
    f.op.on_panel.push_back(type_name(f, "Beta"));
    click_add_site(*f.ctx, true);
    EXPECT_EQ(testing::read_bytes(f.folder.file("Configs/Beta.cfg")), before) << "an unchanged name touches nothing";
    EXPECT_TRUE(f.op.messages.empty());
}

TEST(Sites, ExpertFlashRequestRevealsTheAdvancedUpgradeButton) {
    AppFixture f;
    f.start();
    EXPECT_FALSE(f.c("btn_flash_firmware").visible());
    add_site(f, "expert flash mode request");
    EXPECT_TRUE(f.c("btn_flash_firmware").visible());
    EXPECT_EQ(f.ctx->state.site_name, kDefaultSiteName);
}

TEST(Sites, SelectSwitchesAndDeleteOfTheCurrentSiteFallsBackToTheDefault) {
    AppFixture f;
    f.start();
    add_site(f, "Alpha");
    add_site(f, "Beta");
    add_site(f, "Gamma");
    f.op.on_panel.push_back(pick(f, {"Alpha"}));
    click_select_site(*f.ctx, false);
    EXPECT_EQ(f.ctx->state.site_name, "Alpha");
    EXPECT_EQ(f.c("label_site_title").caption(), "Select an Varnix System");

    testing::write_bytes(f.folder.file("Logs/Alpha.log"), {1});
    f.op.answers.push_back(true);
    f.op.on_panel.push_back(pick(f, {"Alpha", "Beta"}));
    click_select_site(*f.ctx, true);
    EXPECT_EQ(f.c("btn_site_accept").caption(), "DELETE");
    ASSERT_EQ(f.op.messages.size(), 1u);
    EXPECT_EQ(f.op.messages[0].title, "Delete Ondrel System");
    EXPECT_EQ(f.ctx->state.site_name, kDefaultSiteName);
    EXPECT_FALSE(exists(f.folder.file("Logs/Alpha.log")));
    EXPECT_EQ(list_sites(f.ctx->folders.configs_folder),
              (std::vector<std::string>{"Gamma", "default_ondrel_config"}));

    f.op.answers.push_back(false);  // Cancel keeps everything
    f.op.on_panel.push_back(pick(f, {"Gamma"}));
    click_select_site(*f.ctx, true);
    EXPECT_TRUE(exists(f.folder.file("Configs/Gamma.cfg")));
}

TEST(Sites, ListingSkipsForeignFilesAndStopsAt4096) {
    AppFixture f;
    f.start();
    std::string configs = f.ctx->folders.configs_folder;
    testing::write_bytes(configs + "foreign.cfg", Bytes(200, 'x'));
    testing::write_bytes(configs + "notes.txt", Bytes(10, 'x'));
    EXPECT_EQ(list_sites(configs), (std::vector<std::string>{"default_ondrel_config"}));
    Bytes site = testing::read_bytes(configs + "default_ondrel_config.cfg");
    for (int i = 0; i < 4100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "s%05d.cfg", 4099 - i);
        testing::write_bytes(configs + name, Bytes(site.begin(), site.begin() + 32 + 16 + 256));
    }
    auto names = list_sites(configs);
    EXPECT_EQ(names.size(), 4096u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(Sites, SwitchingToAnUnreadableSiteKeepsACopyOfItsFile) {
    AppFixture f;
    f.start();
    std::string damaged = f.ctx->folders.configs_folder + "Broken.cfg";
    testing::write_bytes(damaged, Bytes(300, 0x5A));
    switch_site(*f.ctx, "Broken");
    EXPECT_TRUE(is_config_file(damaged));
    QStringList kept = QDir(QString::fromStdString(f.ctx->folders.configs_folder)).entryList({"Broken.cfg.unreadable-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(testing::read_bytes(f.ctx->folders.configs_folder + kept[0].toStdString()), Bytes(300, 0x5A));
}

// A damaged file that cannot be kept aside is the only copy of the site: the defaults must not be
// written over it. Files above the limit cannot be written, so the copy of a large file fails while
// the defaults still fit; that runs in a child process, whose limit the tests do not share.
TEST(Sites, AnUnreadableFileThatCannotBeCopiedAsideIsLeftAlone) {
    AppFixture f;
    f.start();
    const std::string damaged = f.ctx->folders.configs_folder + "Broken.cfg";
    const Bytes junk(300 * 1024, 0x5A);
    testing::write_bytes(damaged, junk);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {200 * 1024, 200 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        switch_site(*f.ctx, "Broken");
        ::_exit(f.op.messages.empty() || f.op.messages.back().title != "Load Error" ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operator is told";
    EXPECT_EQ(testing::read_bytes(damaged), junk);
}

// A start and a site switch that change nothing write nothing: the files keep their bytes (a rewrite
// would scramble the passwords anew), and so does a retrieve that is declined.
TEST(Sites, StartingAndSwitchingWithoutChangesRewritesNothing) {
    AppFixture f;
    f.start();
    f.c("cb_remember_password").setChecked(true);
    f.c("edit_comm_password").setText("pw");
    store_comm_settings(*f.ctx);
    switch_site(*f.ctx, "Alpha");
    const std::string root = root_config_file(f.ctx->folders), site = f.ctx->state.site_config_file;
    const Bytes root_before = testing::read_bytes(root), site_before = testing::read_bytes(site);
    f.restart();
    switch_site(*f.ctx, "Alpha");
    EXPECT_FALSE(click_query_config(*f.ctx).started);
    f.restart();
    EXPECT_EQ(testing::read_bytes(root), root_before);
    EXPECT_EQ(testing::read_bytes(site), site_before);
}

// A temporary file is left only by a run that was killed while saving; it goes at the next start
// once its process is gone.
TEST(Startup, StaleTemporaryFilesAreRemoved) {
    AppFixture f;
    f.start();
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    struct Case {
        std::string path;
        bool removed;
    };
    const std::string configs = f.ctx->folders.configs_folder, app = f.ctx->folders.app_folder;
    const std::vector<Case> cases = {
        {configs + "Alpha.cfg.tmp-" + std::to_string(gone), true},
        {app + "default_ondrel_config.cfg.tmp-" + std::to_string(gone), true},
        {configs + "Beta.cfg.tmp-" + std::to_string(::getppid()), false},  // its process still runs
        {configs + "notes.tmp-x", false},
    };
    for (const Case& k : cases) testing::write_bytes(k.path, Bytes(40, 1));
    f.restart();
    for (const Case& k : cases) EXPECT_EQ(exists(k.path), !k.removed) << k.path;
}

TEST(Sites, CommSettingsAreRememberedInTheRootFile) {
    AppFixture f;
    f.start();
    f.c("edit_comm_ip").setText("192.168.7.20");
    f.c("spin_comm_tcp_port").setPosition(6000);
    f.c("cb_remember_password").setChecked(true);
    f.c("edit_comm_password").setText("pw");
    store_comm_settings(*f.ctx);
    EXPECT_TRUE(f.ctx->cfg().config_changed);
    EXPECT_TRUE(save_changed_blocks(*f.ctx));
    SiteConfig root;
    ASSERT_TRUE(root.load(root_config_file(f.ctx->folders)));
    EXPECT_EQ(ip_to_text(root.main_info.ip_address), "192.168.7.20");
    EXPECT_EQ(root.main_info.tcp_port, 6000);
    EXPECT_EQ(root.main_info.password, "pw");
    f.restart();
    EXPECT_EQ(f.c("edit_comm_ip").text(), "192.168.7.20");
    EXPECT_TRUE(f.c("cb_remember_password").checked());
}

TEST(Closing, AsksToProgramWhenChangesWereNotUploaded) {
    AppFixture f;
    f.start();
    EXPECT_TRUE(form_close_query(*f.ctx));
    EXPECT_TRUE(f.op.messages.empty());
    show_config_changed_notice(*f.ctx, true);
    EXPECT_TRUE(form_close_query(*f.ctx));
    ASSERT_EQ(f.op.messages.size(), 1u);
    EXPECT_EQ(f.op.messages[0].title, "Configuration Changes Must Be Uploaded to the Encoder/Decoder");
    f.c("pnlUpgradeFirmware").setVisible(true);
    EXPECT_FALSE(form_close_query(*f.ctx));
    EXPECT_TRUE(f.op.messages.back().text.startsWith("Cannot Close the Ondrel Software"));
}

}  // namespace
}  // namespace ondrel
