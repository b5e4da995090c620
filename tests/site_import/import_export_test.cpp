// The EXPORT and IMPORT buttons and the upgrade of an older site database, driven through the view
// model with a scripted operator, and the same from the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cli/cli_run.h"
#include "legacy_site_db_writer.h"
#include "sites/ops/import_export.h"
#include "sites/ops/legacy_upgrade.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"
#include "support/app_fixture.h"

namespace ondrel {
namespace {

using testing::AppFixture;
using testing::LegacySiteDbWriter;
using testing::read_bytes;

QString q(const std::string& s) { return QString::fromStdString(s); }
constexpr std::uint16_t kDefaultUnitPort = 59911;
bool exists(const std::string& path) { return QFile::exists(q(path)); }

// The configuration stored in a site file.
std::unique_ptr<SiteConfig> stored(const std::string& path) {
    auto cfg = std::make_unique<SiteConfig>();
    EXPECT_TRUE(cfg->load(path)) << path;
    return cfg;
}

class ImportExport : public ::testing::Test {
protected:
    void SetUp() override { f.start(); }
    std::string configs() const { return f.ctx->folders.configs_folder; }
    std::string site_file(const std::string& name) const { return configs() + name + ".cfg"; }
    // Makes a site of that name, told apart by its station id, and the current site again afterwards.
    void make_site(const std::string& name, const std::string& station) {
        testing::write_current_unit_file(site_file(name), station);
    }
    bool only_error_was(const QString& text) const {
        return f.op.messages.size() == 1 && f.op.messages[0].text == text &&
               f.op.messages[0].title == kConfigFileErrorTitle;
    }
    // The older program's folder layout: the database and its units' files in "Configs" beside it.
    std::string legacy_folder() {
        const std::string folder = f.folder.path() + "old/";
        QDir().mkpath(q(folder + "Configs"));
        return folder;
    }

    AppFixture f;
};

TEST_F(ImportExport, ExportButtonWritesTheSiteWithItsPendingEditsAndCutsOnlyTheFileName) {
    f.c("edit_comm_tel_num").setText("555-0199");
    f.ctx->cfg().main_info.changed = true;
    f.ctx->cfg().config_changed = true;
    const std::string folder = f.folder.path() + "exports.2026/";
    QDir().mkpath(q(folder));
    f.op.files.push_back(q(folder + "north.v2.cfg"));
    bind_site_buttons(*f.ctx);
    f.c("btn_export_config").click();

    ASSERT_TRUE(exists(folder + "north.cfg")) << "a full stop in the folder's name is kept";
    EXPECT_EQ(stored(folder + "north.cfg")->main_info.telephone, "555-0199");
    EXPECT_EQ(read_bytes(folder + "north.cfg"), read_bytes(f.ctx->state.site_config_file));
    EXPECT_TRUE(f.op.messages.empty());
    EXPECT_TRUE(f.c("pgcMain").enabled());
}

TEST_F(ImportExport, ExportOfTooShortANameIsRefused) {
    f.op.files.push_back("ab");
    click_import_config(*f.ctx, true);
    EXPECT_TRUE(only_error_was(kConfigFileErrorMessage));
    EXPECT_FALSE(exists(f.folder.path() + "ab.cfg"));
    EXPECT_TRUE(f.c("pgcMain").enabled());
}

TEST_F(ImportExport, ImportTakesAnotherSitesFileButKeepsTheCurrentName) {
    make_site("Alpha", "ALPHA001");
    f.c("panel_config_changed").setVisible(true);
    f.op.files.push_back(q(site_file("Alpha")));
    click_import_config(*f.ctx, false);

    EXPECT_TRUE(f.op.messages.empty());
    EXPECT_EQ(f.ctx->state.site_name, kDefaultSiteName);
    EXPECT_EQ(f.ctx->cfg().system_settings.station_id, "ALPHA001");
    auto site = stored(site_file(kDefaultSiteName));
    EXPECT_EQ(site->system_settings.station_id, "ALPHA001");
    EXPECT_EQ(site->main_info.site_name, kDefaultSiteName);
    EXPECT_EQ(site->system_settings.site_name(), kDefaultSiteName);
    EXPECT_EQ(stored(site_file("Alpha"))->main_info.site_name, "") << "the imported file is left as it was";
    EXPECT_FALSE(f.c("panel_config_changed").visible());
    EXPECT_FALSE(f.ctx->cfg().config_changed);
    EXPECT_EQ(QDir(q(configs() + "Backup")).entryList(QDir::Files).size(), 1) << "the replaced file is kept";
}

TEST_F(ImportExport, ImportOfAnOlderFileConvertsIt) {
    const std::string old_file = f.folder.path() + "older.cfg";
    testing::write_legacy_unit_file(old_file);
    f.op.files.push_back(q(old_file));
    click_import_config(*f.ctx, false);
    EXPECT_TRUE(f.op.messages.empty());
    EXPECT_TRUE(is_config_file(site_file(kDefaultSiteName)));
    EXPECT_EQ(stored(site_file(kDefaultSiteName))->main_info.site_name, kDefaultSiteName);
}

TEST_F(ImportExport, ImportOfAFileThatIsNoConfigurationSaysSoAndChangesNothing) {
    const std::string text_file = f.folder.path() + "notes.cfg";
    testing::write_bytes(text_file, Bytes{'h', 'e', 'l', 'l', 'o'});
    const std::string old_version = f.folder.path() + "v5.cfg";
    testing::LegacyFileWriter(5, 10).main_info().write(old_version);
    for (const std::string& chosen : {text_file, old_version, f.folder.path() + "missing.cfg", std::string("x")}) {
        f.op.messages.clear();
        const Bytes before = read_bytes(f.ctx->state.site_config_file);
        f.op.files.push_back(q(chosen));
        click_import_config(*f.ctx, false);
        EXPECT_TRUE(only_error_was(kConfigFileErrorMessage)) << chosen;
        EXPECT_EQ(read_bytes(f.ctx->state.site_config_file), before) << chosen;
        EXPECT_TRUE(f.c("pgcMain").enabled());
    }
}

TEST_F(ImportExport, CancelledDialogsChangeNothing) {
    const Bytes before = read_bytes(f.ctx->state.site_config_file);
    click_import_config(*f.ctx, false);
    click_import_config(*f.ctx, true);
    EXPECT_TRUE(f.op.messages.empty());
    EXPECT_EQ(read_bytes(f.ctx->state.site_config_file), before);
    EXPECT_TRUE(f.c("pgcMain").enabled());
}

// A database of six units: the primary one, two of the same name, a two-letter and a one-letter name,
// and one whose file is missing.
class LegacyDatabase : public ImportExport {
protected:
    std::string write_database(const std::string& folder) {
        LegacySiteDbWriter db;
        db.primary(0x0A00000A, 4001, "555-0100")
            .unit(7, "North", 0x0B00000A, 4007)
            .unit(8, "North", 0x0C00000A)
            .unit(12, "AB")
            .unit(13, "Z")
            .unit(14, "Gone");
        db.write(folder + "KXsites.dat");
        testing::write_legacy_unit_file(folder + "Configs/KXsys.cfg");
        testing::write_legacy_unit_file(folder + "Configs/KXsys007.cfg");
        testing::write_current_unit_file(folder + "Configs/KXsys008.cfg", "NORTH008");
        testing::write_legacy_unit_file(folder + "Configs/KXsys012.cfg");
        testing::write_legacy_unit_file(folder + "Configs/KXsys013.cfg");
        return folder + "KXsites.dat";
    }
};

TEST_F(LegacyDatabase, EveryUnitBecomesASiteUnderItsSettledName) {
    const std::string db = write_database(legacy_folder());
    // The current site has an edit not yet written; the import must not lose it.
    f.ctx->cfg().main_info.telephone = "555-0123";
    f.ctx->cfg().config_changed = true;
    f.op.files.push_back(q(db));
    f.op.answers.push_back(true);
    click_import_config(*f.ctx, false);

    ASSERT_GE(f.op.messages.size(), 1u);
    EXPECT_EQ(f.op.messages[0].title, kImportMultipleTitle);
    EXPECT_EQ(f.op.messages[0].text, kImportMultipleQuestion);
    struct Expected {
        const char* site;
        std::uint32_t ip;
        std::uint16_t port;
        const char* telephone;
    } expected[] = {{"default_ondrel_config~0", 0x0A00000A, 4001, "555-0100"},
                    {"North", 0x0B00000A, 4007, ""},
                    {"North~2", 0x0C00000A, kDefaultUnitPort, ""},  // port 0 is corrected to the default
                    {"AB003", 0, kDefaultUnitPort, ""},
                    {"004", 0, kDefaultUnitPort, ""}};
    for (const auto& e : expected) {
        ASSERT_TRUE(is_config_file(site_file(e.site))) << e.site;
        auto site = stored(site_file(e.site));
        EXPECT_EQ(site->main_info.site_name, e.site);
        EXPECT_EQ(site->system_settings.site_name(), e.site);
        EXPECT_EQ(site->main_info.ip_address, e.ip) << e.site;
        EXPECT_EQ(site->main_info.tcp_port, e.port) << e.site;
        EXPECT_EQ(site->main_info.telephone, e.telephone) << e.site;
    }
    EXPECT_EQ(stored(site_file("North~2"))->system_settings.station_id, "NORTH008") << "a current file is taken as is";
    EXPECT_FALSE(exists(site_file("Gone")));
    EXPECT_TRUE(exists(db)) << "without archiving the database stays";
    EXPECT_EQ(f.ctx->state.site_name, kDefaultSiteName);
    EXPECT_EQ(f.ctx->cfg().main_info.telephone, "555-0123");
    EXPECT_TRUE(f.ctx->cfg().config_changed);
    EXPECT_TRUE(f.c("pgcMain").enabled());
    EXPECT_FALSE(f.c("Tondrel_dialog_wnd").visible());
    EXPECT_EQ(f.c("lblWait").caption(), "... Wait a Moment ...\nUploading Data to the Encoder/Decoder");
}

TEST_F(LegacyDatabase, CancellingTheQuestionImportsNothing) {
    const std::string db = write_database(legacy_folder());
    f.op.files.push_back(q(db));
    click_import_config(*f.ctx, false);
    EXPECT_FALSE(exists(site_file("North")));
}

TEST_F(LegacyDatabase, ASecondClashSkipsTheUnit) {
    const std::string db = write_database(legacy_folder());
    make_site("north", "MINEMINE");  // taken ignoring case
    make_site("North~1", "MINEMINE");
    LegacyUpgradeResult r = upgrade_legacy_site_config(*f.ctx, db, false);
    ASSERT_EQ(r.units.size(), 6u);
    EXPECT_EQ(r.units[1].kind, LegacyUnitOutcome::Kind::NameTaken);
    EXPECT_EQ(r.units[2].site_name, "North~2");
    EXPECT_EQ(r.units[2].kind, LegacyUnitOutcome::Kind::Imported);
    EXPECT_EQ(r.units[5].kind, LegacyUnitOutcome::Kind::FileMissing);
    EXPECT_EQ(stored(site_file("North~1"))->system_settings.station_id, "MINEMINE");
}

TEST_F(LegacyDatabase, ArchivingMovesTheDatabaseAndTheImportedFilesOnly) {
    const std::string folder = legacy_folder();
    const std::string db = write_database(folder);
    make_site("north", "MINEMINE");
    make_site("North~1", "MINEMINE");
    LegacyUpgradeResult r = upgrade_legacy_site_config(*f.ctx, db, true);
    const std::string archive = configs() + "archive/";
    EXPECT_TRUE(r.archived);
    EXPECT_FALSE(exists(db));
    EXPECT_TRUE(exists(archive + "KXsites.dat"));
    for (const char* moved : {"KXsys.cfg", "KXsys008.cfg", "KXsys012.cfg", "KXsys013.cfg"}) {
        EXPECT_TRUE(exists(archive + moved)) << moved;
        EXPECT_FALSE(exists(folder + "Configs/" + moved)) << moved;
    }
    EXPECT_TRUE(exists(folder + "Configs/KXsys007.cfg")) << "a unit that was skipped keeps its file";
}

TEST_F(LegacyDatabase, AnUnreadableDatabaseImportsNothingYetIsArchived) {
    const std::string folder = legacy_folder();
    LegacySiteDbWriter(0).primary().write(folder + "KXsites.dat");
    testing::write_legacy_unit_file(folder + "Configs/KXsys.cfg");
    LegacyUpgradeResult r = upgrade_legacy_site_config(*f.ctx, folder + "KXsites.dat", true);
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(r.readable);
    EXPECT_TRUE(r.units.empty());
    EXPECT_TRUE(exists(configs() + "archive/KXsites.dat"));
    EXPECT_FALSE(exists(folder + "KXsites.dat"));
    EXPECT_TRUE(exists(folder + "Configs/KXsys.cfg"));

    // Through the button, the operator is told.
    LegacySiteDbWriter(9).primary().write(folder + "KXsites.dat");
    f.op.files.push_back(q(folder + "KXsites.dat"));
    f.op.answers.push_back(true);
    click_import_config(*f.ctx, false);
    ASSERT_EQ(f.op.messages.size(), 2u);
    EXPECT_EQ(f.op.messages[1].text, kConfigFileErrorMessage);
}

TEST(LegacyFirstStart, ThePrimaryUnitBecomesTheCurrentSiteAndTheOldFilesAreArchived) {
    AppFixture f;
    const std::string app = f.folder.path();
    QDir().mkpath(q(app + "Configs"));
    LegacySiteDbWriter db;
    db.primary(0x0A00000A, 4001).unit(7, "North");
    db.write(app + "KXsites.dat");
    testing::write_legacy_unit_file(app + "Configs/KXsys.cfg");
    testing::write_legacy_unit_file(app + "Configs/KXsys007.cfg");
    f.start();

    EXPECT_EQ(f.ctx->state.site_name, kDefaultSiteName);
    EXPECT_EQ(f.ctx->cfg().main_info.ip_address, 0x0A00000Au);
    EXPECT_EQ(f.ctx->cfg().main_info.tcp_port, 4001);
    EXPECT_TRUE(is_config_file(app + "Configs/North.cfg"));
    EXPECT_FALSE(exists(app + "KXsites.dat"));
    EXPECT_TRUE(exists(app + "Configs/archive/KXsites.dat"));
    EXPECT_TRUE(exists(app + "Configs/archive/KXsys007.cfg"));
    EXPECT_TRUE(f.op.messages.empty());
}

TEST(LegacyFirstStart, OnlyTheFirstStartUpgrades) {
    AppFixture f;
    f.start();
    const std::string app = f.folder.path();
    LegacySiteDbWriter db;
    db.primary().unit(7, "North");
    db.write(app + "KXsites.dat");
    testing::write_legacy_unit_file(app + "Configs/KXsys.cfg");
    testing::write_legacy_unit_file(app + "Configs/KXsys007.cfg");
    f.restart();
    EXPECT_FALSE(exists(app + "Configs/North.cfg")) << "the root file exists: not a first start";
    EXPECT_TRUE(exists(app + "KXsites.dat"));
}

using testing::has;
using testing::run_cli;

TEST_F(LegacyDatabase, CommandLineExportImportAndDatabase) {
    const QString app = q(f.folder.path());
    f.ctx.reset();  // the folder is the command's now
    const std::string other = f.folder.path() + "other/";
    QDir().mkpath(q(other + "Configs"));
    testing::write_current_unit_file(other + "Configs/Beta.cfg", "BETA0001");

    auto r = run_cli({"site", "import", "--app-folder", app, q(other + "Configs/Beta.cfg")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "into site \"default_ondrel_config\"")) << r.out;
    EXPECT_EQ(stored(f.folder.path() + "Configs/default_ondrel_config.cfg")->system_settings.station_id, "BETA0001");

    r = run_cli({"site", "export", "--app-folder", app, q(other + "copy.old.cfg")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stored(other + "copy.cfg")->system_settings.station_id, "BETA0001");
    EXPECT_EQ(run_cli({"site", "export", "--app-folder", app, q(other + "copy.cfg")}).status, 1)
        << "an existing file is replaced only with --yes";
    EXPECT_EQ(run_cli({"site", "export", "--app-folder", app, "--yes", q(other + "copy.cfg")}).status, 0);

    testing::write_bytes(other + "notes.cfg", Bytes{'n', 'o'});
    const Bytes before = read_bytes(f.folder.path() + "Configs/default_ondrel_config.cfg");
    EXPECT_EQ(run_cli({"site", "import", "--app-folder", app, q(other + "notes.cfg")}).status, 2);
    EXPECT_EQ(run_cli({"site", "import", "--app-folder", app, q(other + "none.cfg")}).status, 2);
    EXPECT_EQ(read_bytes(f.folder.path() + "Configs/default_ondrel_config.cfg"), before);

    const std::string db = write_database(other);
    r = run_cli({"site", "import", "--app-folder", app, q(db)});
    EXPECT_EQ(r.status, 1) << "a database is imported only with --yes";
    EXPECT_FALSE(exists(f.folder.path() + "Configs/North.cfg"));

    r = run_cli({"site", "import-legacy-db", "--app-folder", app, "--archive", q(db)});
    EXPECT_EQ(r.status, 1) << "one unit's file is missing";
    EXPECT_TRUE(has(r.out, "imported\tKXsys007.cfg\tNorth\n")) << r.out;
    EXPECT_TRUE(has(r.out, "skipped\tKXsys014.cfg\tthe file is missing\n")) << r.out;
    EXPECT_TRUE(has(r.err, "1 of 6 units were not imported")) << r.err;
    EXPECT_TRUE(exists(f.folder.path() + "Configs/archive/KXsites.dat"));
    EXPECT_EQ(run_cli({"site", "import-legacy-db", "--app-folder", app, q(db)}).status, 2) << "moved away";
}

}  // namespace
}  // namespace ondrel
