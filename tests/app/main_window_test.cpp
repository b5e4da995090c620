// The main window's own handlers: page changes and the changed-configuration notice.
#include <gtest/gtest.h>

#include "app/ops/main_window_ops.h"
#include "app/ops/startup.h"
#include "sites/ops/site_ops.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"

namespace ondrel {
namespace {

// Linear search of the main pages by name; an unknown name gives -1, which the callers below pass
// on unchecked.
int page_index(const char* name) {
    const auto& pages = ViewModel::main_pages();
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].first == name) return i;
    return -1;
}

// With the board type changed and flagged, changing page must write the site configuration to its
// file and clear config_changed.
TEST(PageChange, WritesPendingChangesFirst) {
    testing::AppFixture f;
    f.start();
    f.ctx->cfg().board_info.board_type = 3;
    f.ctx->cfg().board_info.changed = true;
    f.ctx->cfg().config_changed = true;
    pgc_main_change(*f.ctx, page_index("tab_general"));
    SiteConfig stored;
    ASSERT_TRUE(stored.load(f.ctx->state.site_config_file));
    EXPECT_EQ(stored.board_info.board_type, 3);
    EXPECT_FALSE(f.ctx->cfg().config_changed);
}

TEST(PageChange, TheLogsPageShowsTheLogOrTheComLogAndLeavingItEmptiesTheMemo) {
    testing::AppFixture f;
    f.start();
    // Writes raw CR LF lines; the logs page shows the site log, or the com log when cbShowRXLog is
    // checked, and leaving for tab_main empties the memo.
    testing::write_bytes(f.ctx->state.site_log_file, {'e', 'v', 'e', 'n', 't', '\r', '\n'});
    testing::write_bytes(f.ctx->state.site_com_log_file, {'r', 'x', '\r', '\n'});
    pgc_main_change(*f.ctx, page_index("tab_logs"));
    EXPECT_EQ(f.c("memo_eas_log").lines(), QStringList{"event"});
    pgc_main_change(*f.ctx, page_index("tab_main"));
    EXPECT_TRUE(f.c("memo_eas_log").lines().isEmpty());
    f.c("cbShowRXLog").setChecked(true);
    pgc_main_change(*f.ctx, page_index("tab_logs"));
    EXPECT_EQ(f.c("memo_eas_log").lines(), QStringList{"rx"});
}

// The notice shown with true gets the upload caption, and a double click on it raises exactly one
// message with the title checked here.
TEST(Notice, DoubleClickAsksToProgramNow) {
    testing::AppFixture f;
    f.start();
    show_config_changed_notice(*f.ctx, true);
    EXPECT_EQ(f.c("panel_config_changed").caption(), "Upload Configuration to the Varnix");
    dblclick_config_changed(*f.ctx);
    ASSERT_EQ(f.op.messages.size(), 1u);
    EXPECT_EQ(f.op.messages[0].title, "Configuration Changes Must Be Uploaded to the Encoder/Decoder");
}

}  // namespace
}  // namespace ondrel
