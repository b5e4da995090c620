#include "fleet/ops/fleet_actions.h"

#include <memory>
#include <mutex>
#include <sstream>

#include "core/ops/cli_site_run.h"
#include "core/ops/app_folder.h"
#include "core/ops/app_hooks.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "logs/ops/log_ops.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"

namespace ondrel {
namespace {

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

SiteRunOutcome run_site_operation(const QString& app_folder, const std::string& site,
                                  const std::function<bool(AppContext&)>& operation) {
    std::ostringstream info, problems;
    // The fleet command is the operator's go-ahead: the operation's confirmations are answered yes.
    CliOperator op(info, problems, true);
    auto ctx = std::make_unique<AppContext>();
    ctx->op = &op;
    {
        // Starting reads (and may rewrite) the folder's root file and the site it names, and switching
        // rewrites the root file: one context of this process at a time.
        std::lock_guard<std::recursive_mutex> folder(root_config_file_mutex());
        set_app_folder(*ctx, app_folder);
        app_hooks().form_create(*ctx);
        switch_site(*ctx, site);
    }
    const bool ok = operation(*ctx);
    SiteRunOutcome r;
    r.ok = ok && !op.failure_shown;
    if (!r.ok) {
        r.why = one_line(problems.str());
        if (r.why.empty()) r.why = reply_message(*ctx, ctx->state.last_reply_code).toStdString();
        if (r.why.empty()) r.why = ctx->c("main_status_bar").line(0).toStdString();
        if (r.why.empty()) r.why = "the operation failed";
    }
    close_links(*ctx);
    std::lock_guard<std::recursive_mutex> folder(root_config_file_mutex());
    app_hooks().form_destroy(*ctx);
    return r;
}

SiteRunOutcome fleet_set_clock(const QString& app_folder, const std::string& site) {
    return run_site_operation(app_folder, site, [](AppContext& ctx) { return click_program_time(ctx); });
}

SiteRunOutcome fleet_back_up(const QString& app_folder, const std::string& site) {
    SiteRunOutcome retrieved = run_site_operation(app_folder, site, [](AppContext& ctx) {
        return click_query_config(ctx).completed;
    });
    if (!retrieved.ok) {
        retrieved.why = "retrieve: " + retrieved.why;
        return retrieved;
    }
    SiteRunOutcome logged = run_site_operation(app_folder, site, [](AppContext& ctx) {
        bind_logs_page(ctx);
        ctx.c("radbtn_log_filter").setItemIndex(0);
        using Outcome = LogDownloadResult::Outcome;
        const Outcome o = click_get_log(ctx).outcome;
        return o == Outcome::Completed || o == Outcome::NoNewLogs;
    });
    if (!logged.ok) logged.why = "log download: " + logged.why;
    return logged;
}

}  // namespace ondrel
