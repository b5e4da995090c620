#include "app/ops/main_window_ops.h"

#include <QFile>

#include "app/ops/startup.h"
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
    const std::string& path =
        ctx.c("cbShowRXLog").checked() ? ctx.state.site_com_log_file : ctx.state.site_log_file;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        memo.setLines({});
        return;
    }
    QString text = QString::fromLocal8Bit(f.readAll());
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    memo.setLines(lines);
}

void dblclick_config_changed(AppContext& ctx) {
    if (ctx.op && ctx.op->ask_yes_no(kProgramNowQuestion, kProgramNowTitle) && program_configuration_hook)
        program_configuration_hook(ctx);
}

}  // namespace ondrel
