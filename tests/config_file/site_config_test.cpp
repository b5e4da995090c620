// The whole site configuration file: block order, missing blocks, atomic saves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "config/config_block.h"
#include "config/site_config.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

using testing::LegacyFileWriter;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// One block header as read back from a saved file: its tag, version and length, with the body
// skipped.
struct StoredBlock {
    BlockTag tag;
    std::int32_t version;
    std::int32_t length;
};

// Walks the headers of a saved file. The first header sits at offset 32, just past the file
// header, and each next one lies 16 header bytes plus the stored length further on. With the first
// block's 256 bytes, the second header is at 32 + 16 + 256 = 304. The walk stops once fewer than
// 16 bytes remain.
std::vector<StoredBlock> blocks_of(const Bytes& file) {
    std::vector<StoredBlock> out;
    for (std::size_t pos = 32; pos + 16 <= file.size();) {
        BlockHeader h = BlockHeader::decode(ByteSpan(file).subspan(pos, 16));
        out.push_back({h.tag, h.version, h.length});
        pos += 16 + static_cast<std::size_t>(h.length);
    }
    return out;
}

// A default configuration is enough, since only the layout is checked: the little-endian 32-bit
// value at file offset 28 must read 17, and fifteen headers follow in a fixed order.
TEST(SiteConfigFile, SavesTheFifteenBlocksInOrderWithTheirTagsVersionsAndLengths) {
    TempFolder dir;
    SiteConfig cfg;
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    Bytes file = read_bytes(dir.file("a.cfg"));
    EXPECT_EQ(get_le32(file, 28), 17u);
    struct Expected {
        const char* first;
        const char* second;
        std::int32_t version, length;
    };
    const Expected expected[] = {{"ConF", "MaiN", 1, 256},   {"dInF", "bOaR", 1, 60},      {"Em+I", "SYst", 3, 176},
                                 {"ocFG", "AuDI", 1, 64},    {"VIce", "E+de", 2, 176},     {"VenT", "eAsE", 1, 1536},
                                 {"TiEs", "CoUn", 1, 1536},  {"acTS", "ppLE", 1, 4100},    {"TeXt", "EaN ", 1, 516},
                                 {"COnf", "TRVL", 2, 436},   {"s168", "SaDv", 1, 8584},    {"OnCg", "ViSi", 1, 13832},
                                 {"e-18", "iSCt", 2, 100616}, {"ConF", "sNMp", 1, 112},    {"OdEv", "IpGp", 1, 8808}};
    auto stored = blocks_of(file);
    ASSERT_EQ(stored.size(), 15u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Each four-letter literal is five chars with its terminator, so it can be viewed as the
        // char[5] that BlockTag::word takes; a tag is two such words.
        BlockTag tag{BlockTag::word(reinterpret_cast<const char(&)[5]>(*expected[i].first)),
                     BlockTag::word(reinterpret_cast<const char(&)[5]>(*expected[i].second))};
        EXPECT_EQ(stored[i].tag, tag) << "block " << i << " " << expected[i].first << expected[i].second;
        EXPECT_EQ(stored[i].version, expected[i].version) << "block " << i;
        EXPECT_EQ(stored[i].length, expected[i].length) << "block " << i;
    }
    // The size is the 32-byte file header, fifteen 16-byte block headers and the fifteen bodies,
    // so nothing may trail the last block.
    EXPECT_EQ(file.size(), 32 + 15 * 16 + 256 + 60 + 176 + 64 + 176 + 1536 + 1536 + 4100 + 516 + 436 + 8584 + 13832 +
                               100616 + 112 + 8808u);
}

// A file made by create_config_file and closed with no block in it still loads as success, and the
// load replaces the site name set beforehand with the default empty one.
TEST(SiteConfigFile, AHeaderOnlyFileLoadsAsDefaults) {
    TempFolder dir;
    ConfigFileHandle h;
    ASSERT_TRUE(create_config_file(dir.file("h.cfg"), h));
    close_config_file(h);
    SiteConfig cfg;
    cfg.main_info.site_name = "not default";
    EXPECT_TRUE(cfg.load(dir.file("h.cfg")));
    EXPECT_EQ(cfg.main_info.site_name, "");
}

// The blocks whose defaults stand in for what the file held are noted, missing apart from damaged.
TEST(SiteConfigFile, LoadingNotesTheBlocksThatGotTheirDefaults) {
    TempFolder dir;
    SiteConfig cfg;
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    const Bytes whole = read_bytes(dir.file("a.cfg"));
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> missing, damaged;
    };
    // Bodies start after each 16-byte header, so the thirteenth block's body runs from 31512 to
    // 132128. Cutting at 70000 loses it and the two blocks after it, and all three are reported
    // missing.
    Bytes cut(whole.begin(), whole.begin() + 70000);  // inside the SCTE-18 block
    Bytes old_version = whole;
    // The board information header starts at 304 and its version word sits 8 bytes in, at 312. A
    // version of 9 is not read by the block, so it counts as damaged rather than missing.
    old_version[32 + 16 + 256 + 8] = 9;  // the board information block's version
    std::vector<std::string> all;
    // A header-only file lacks every block, so its expected missing list is every block name in
    // file order.
    for (const ConfigBlock* b : cfg.blocks_in_file_order()) all.push_back(b->spec().name);
    const Case cases[] = {
        {"whole", whole, {}, {}},
        {"cut short", cut, {"scte18", "snmp", "ip_switch"}, {}},
        {"unknown version", old_version, {}, {"board_information"}},
        {"header only", Bytes(whole.begin(), whole.begin() + 32), all, {}},
    };
    // Every case loads as success; gap_names(false) gives the missing blocks and gap_names(true)
    // the damaged ones.
    for (const Case& c : cases) {
        write_bytes(dir.file("b.cfg"), c.file);
        SiteConfig back;
        EXPECT_TRUE(back.load(dir.file("b.cfg"))) << c.what;
        EXPECT_EQ(back.gap_names(false), c.missing) << c.what;
        EXPECT_EQ(back.gap_names(true), c.damaged) << c.what;
    }
    // A gap closes once the block is the site's own again.
    write_bytes(dir.file("b.cfg"), cut);
    SiteConfig back;
    back.load(dir.file("b.cfg"));
    // After close_gap on snmp, only the other two blocks lost by the cut stay listed.
    back.close_gap(back.snmp);
    EXPECT_EQ(back.gap_names(), (std::vector<std::string>{"scte18", "ip_switch"}));
}

TEST(SiteConfigFile, AMissingBlockGetsItsDefaultsAndTheOthersAreKept) {
    TempFolder dir;
    SiteConfig cfg;
    cfg.main_info.site_name = "Keep Me";
    cfg.main_info.tcp_port = 4000;
    cfg.board_info.board_type = 3;
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    // Rewrite the file without the board information block.
    Bytes file = read_bytes(dir.file("a.cfg"));
    // Bytes 0 to 304 hold the file header and the first block. The board information block takes
    // the next 16 + 60 bytes, so copying resumes at 380.
    Bytes without(file.begin(), file.begin() + 32 + 16 + 256);
    without.insert(without.end(), file.begin() + 32 + 16 + 256 + 16 + 60, file.end());
    write_bytes(dir.file("a.cfg"), without);
    SiteConfig back;
    back.board_info.board_type = 5;
    // The board type set before loading is replaced by the block's defaults, while the blocks
    // around the gap keep their saved values.
    EXPECT_TRUE(back.load(dir.file("a.cfg")));
    EXPECT_EQ(back.main_info.site_name, "Keep Me");
    EXPECT_EQ(back.main_info.tcp_port, 4000);
    EXPECT_EQ(back.board_info, BoardInfoBlock());
}

TEST(SiteConfigFile, MissingFileGivesDefaultsAndFalse) {
    SiteConfig cfg;
    cfg.main_info.site_name = "x";
    // Both an absent path and an empty one fail, yet the fields are still reset to defaults, as
    // the site name check shows.
    EXPECT_FALSE(cfg.load("/nonexistent/a.cfg"));
    EXPECT_FALSE(cfg.load(""));
    EXPECT_EQ(cfg.main_info.site_name, "");
}

TEST(SiteConfigFile, SaveChangedWritesOnlyMarkedBlocksAndKeepsTheRest) {
    TempFolder dir;
    std::string path = dir.file("a.cfg");
    SiteConfig cfg;
    cfg.main_info.site_name = "Site";
    ASSERT_TRUE(cfg.save(path));
    Bytes before = read_bytes(path);

    // board_info is edited but not marked while main_info is marked; until config_changed is set,
    // save_changed reports success and the file keeps its bytes.
    cfg.board_info.board_type = 2;  // changed in memory but not marked: stays as stored
    cfg.main_info.telephone = "5551234";
    cfg.main_info.changed = true;
    EXPECT_TRUE(cfg.save_changed(path)) << "nothing to do without the configuration changed flag";
    EXPECT_EQ(read_bytes(path), before);

    cfg.config_changed = true;
    // With config_changed set, only the marked main_info block is rewritten and both marks are
    // cleared on success. The stored board type stays 0, and the size is unchanged because every
    // block keeps its fixed length.
    ASSERT_TRUE(cfg.save_changed(path));
    EXPECT_FALSE(cfg.config_changed);
    EXPECT_FALSE(cfg.main_info.changed);
    SiteConfig back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.main_info.telephone, "5551234");
    EXPECT_EQ(back.board_info.board_type, 0);
    EXPECT_EQ(read_bytes(path).size(), before.size());
}

TEST(SiteConfigFile, AFailingSaveLeavesThePreviousFileIntact) {
    TempFolder dir;
    std::string path = dir.file("a.cfg");
    SiteConfig cfg;
    cfg.main_info.site_name = "Original";
    ASSERT_TRUE(cfg.save(path));
    Bytes before = read_bytes(path);
    // The new file cannot be written: its temporary name is taken by a folder.
    std::string blocker = path + ".tmp-" + std::to_string(::getpid());
    ::mkdir(blocker.c_str(), 0755);
    cfg.main_info.site_name = "Changed";
    cfg.main_info.changed = true;
    cfg.config_changed = true;
    // Both save paths first write to the path with .tmp- and the process id appended, so a folder
    // under that name makes them fail.
    EXPECT_FALSE(cfg.save(path));
    EXPECT_FALSE(cfg.save_changed(path));
    EXPECT_TRUE(cfg.config_changed) << "the marks stay set for a later attempt";
    EXPECT_TRUE(cfg.main_info.changed);
    EXPECT_EQ(read_bytes(path), before);
    ::rmdir(blocker.c_str());
}

TEST(SiteConfigFile, SavesNeverLeaveATemporaryFileBehind) {
    TempFolder dir;
    SiteConfig cfg;
    ASSERT_TRUE(cfg.save(dir.file("a.cfg")));
    cfg.config_changed = cfg.main_info.changed = true;
    ASSERT_TRUE(cfg.save_changed(dir.file("a.cfg")));
    int files = 0;
    // After a whole save and a changed-block save, the folder must hold only a.cfg.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

// Returns the permission bits, set-id and sticky bits included through the 07777 mask, or 0 when
// stat fails, so a missing file never matches 0600 or 0640.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Site and root files hold scrambled passwords: a new file is its owner's only, and a rewrite keeps
// whatever mode the operator gave the file.
TEST(SiteConfigFile, NewFilesAreOwnerOnlyAndRewritesKeepTheMode) {
    // creates marks the writers that can make a file at a path that does not exist yet; only those
    // are checked for the owner-only mode.
    struct Writer {
        const char* name;
        std::function<bool(SiteConfig&, const std::string&)> write;
        bool creates;
    };
    const Writer writers[] = {
        {"whole save", [](SiteConfig& c, const std::string& p) { return c.save(p); }, true},
        {"changed blocks",
         [](SiteConfig& c, const std::string& p) {
             c.config_changed = c.main_info.changed = true;
             return c.save_changed(p);
         },
         false},
        {"one block in place",
         [](SiteConfig& c, const std::string& p) {
             // A default-constructed handle is passed. The last argument true is used only on an
             // existing file, while false also works on a fresh path, as the creates flags show.
             ConfigFileHandle closed;
             return save_block(c.main_info, closed, p, true);
         },
         false},
        {"one block, new file",
         [](SiteConfig& c, const std::string& p) {
             ConfigFileHandle closed;
             return save_block(c.main_info, closed, p, false);
         },
         true},
    };
    // Each writer gets a fresh folder. A creating writer must first make a 0600 file, then every
    // writer rewrites a saved file whose mode was set to 0640 and must leave 0640.
    for (const Writer& w : writers) {
        TempFolder dir;
        const std::string path = dir.file("a.cfg");
        SiteConfig cfg;
        if (w.creates) {
            ASSERT_TRUE(w.write(cfg, path)) << w.name;
            EXPECT_EQ(mode_of(path), 0600u) << w.name << " creates an owner-only file";
        }
        ASSERT_TRUE(cfg.save(path));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_TRUE(w.write(cfg, path)) << w.name;
        EXPECT_EQ(mode_of(path), 0640u) << w.name << " keeps the mode of the file it rewrites";
    }
}

TEST(SiteConfigFile, LegacyFilesBelowSixAreNotImported) {
    TempFolder dir;
    std::string path = dir.file("old.cfg");
    // load refuses this legacy file while import_legacy accepts it. The file written with a first
    // argument of 5 is refused by the import as well.
    LegacyFileWriter(6, 89).main_info().section("SYSTEMRC", Bytes(57)).write(path);
    SiteConfig cfg;
    EXPECT_FALSE(cfg.load(path)) << "an import still needs a save";
    EXPECT_TRUE(cfg.import_legacy(path));
    LegacyFileWriter(5, 0).main_info().section("SYSTEMRC", Bytes(57)).write(path);
    EXPECT_FALSE(cfg.import_legacy(path));
}

}  // namespace
}  // namespace ondrel
