// "DOWNLOAD": the unit operation, its busy panel and the choice between the two kinds of download.
#include <optional>

#include "core/ops/busy_panel.h"
#include "link/ops/session.h"
#include "logs/log_file_format.h"
#include "logs/ops/log_download_steps.h"
#include "logs/ops/log_ops.h"
#include "logs/ops/log_ops_shared.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace logs {

void tell(AppContext& ctx, LogDownloadResult& result, const QString& text, const QString& title,
          Operator::Icon icon) {
    result.message = text;
    if (ctx.op) ctx.op->message(text, title, icon);
}

std::string header_time() { return local_now().toLocal8Bit().toStdString(); }

namespace {

// The busy panel of a download. Declared before the unit operation, so its clean-up runs after the
// operation's own; once the panel is gone the page shows the log file, whichever way the download ended.
class DownloadPanel {
public:
    explicit DownloadPanel(AppContext& ctx) : ctx_(ctx) {}
    DownloadPanel(const DownloadPanel&) = delete;
    DownloadPanel& operator=(const DownloadPanel&) = delete;
    ~DownloadPanel() {
        if (!panel_) return;
        panel_.reset();
        load_log_memo(ctx_, q(ctx_.state.site_log_file));
    }

    BusyPanel& show() {
        BusyPanel::Options options;
        options.terminal_box = true;
        options.clear_terminal = true;
        panel_.emplace(ctx_, q(kLogDownloadBusyText), options);
        panel_->set_bar(4, 1);
        return *panel_;
    }

private:
    AppContext& ctx_;
    std::optional<BusyPanel> panel_;
};

}  // namespace
}  // namespace logs

int& log_request_timeout_ms() {
    static int timeout_ms = 0;
    return timeout_ms;
}

LogDownloadRequest shown_log_download_request(AppContext& ctx) {
    return {log_filter_kind(ctx.c("radbtn_log_filter").itemIndex())};
}

LogDownloadResult click_get_log(AppContext& ctx) { return download_log(ctx, shown_log_download_request(ctx)); }

LogDownloadResult download_log(AppContext& ctx, const LogDownloadRequest& request) {
    LogDownloadResult result;
    logs::DownloadPanel download_panel(ctx);
    UnitOperation op(ctx, logs::q(kLogDownloadBusyText), save_changed_blocks, false);
    if (!op.ready()) return result;
    BusyPanel& panel = download_panel.show();
    const auto& pages = ViewModel::main_pages();
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].first == "tab_logs") ctx.c("pgcMain").setItemIndex(i);
    query_versions(ctx, false);
    if (has_coded_log_records(ctx.cfg().board_info.firmware_version))
        logs::download_coded_records(ctx, panel, result);
    else
        logs::download_text_records(ctx, request.filter, panel, result);
    return result;
}

}  // namespace ondrel
