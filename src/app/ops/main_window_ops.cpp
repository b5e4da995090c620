#include "app/ops/main_window_ops.h"

#include "app/ops/startup.h"
#include "logs/ops/log_ops.h"
#include "sites/ops/site_ops.h"

namespace ondrel {

void pgc_main_change(AppContext& ctx, int new_index) {
    save_changed_blocks(ctx);
    ctx.c("pgcMain").setItemIndex(new_index);
    auto& memo = ctx.c("memo_eas_log");
    const auto& pages = ViewModel::main_pages();
    if (new_index < 0 || new_index >= pages.size() || pages[new_index].first != "tab_logs") {
        memo.setLines({});
        return;
    }
    load_log_memo(ctx, shown_log_file(ctx));
}

void dblclick_config_changed(AppContext& ctx) {
    if (ctx.op && ctx.op->ask_yes_no(kProgramNowQuestion, kProgramNowTitle) && program_configuration_hook)
        program_configuration_hook(ctx);
}

void click_about(AppContext& ctx) {
    ctx.c("pnlAbout").setVisible(true);
}

void click_close_about(AppContext& ctx) {
    ctx.c("pnlAbout").setVisible(false);
}

}  // namespace ondrel
