#include "fleet/ops/fleet_actions.h"

#include <QSet>
#include <memory>
#include <mutex>

#include "core/ops/cli_site_run.h"
#include "core/ops/app_folder.h"
#include "core/ops/app_hooks.h"
#include "core/ops/caution.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "logs/ops/log_ops.h"
#include "sites/site_pending.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"

namespace ondrel {
namespace {

// The operator of a site operation in a fleet run: questions are answered yes, information and
// cautions pass, and the warnings and errors shown are what a failure is reported as.
class FleetOperator : public Operator, public CautionSink {
public:
    void message(const QString& text, const QString& title, Icon icon) override {
        if (icon == Icon::Information) return;
        failure_shown = true;
        // A failure met again on the way out (a save retried at exit, say) is said once.
        const QString line = (title.isEmpty() ? QString() : title + ": ") + QString(text).simplified();
        if (said_.contains(line)) return;
        said_.insert(line);
        problems += (problems.empty() ? "" : " ") + line.toStdString();
    }
    void caution(const QString&, const QString&) override {}
    bool ask_ok_cancel(const QString&, const QString&) override { return true; }
    bool ask_yes_no(const QString&, const QString&) override { return true; }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
    // Defaults standing in for a site file's missing blocks are not taken in a run nobody watches.
    bool accept_default_blocks(const std::vector<std::string>& blocks, const QString&, const QString& title) override {
        std::string names;
        for (const std::string& b : blocks) names += (names.empty() ? "" : ", ") + b;
        message("the site file lacks or holds damaged blocks: " + QString::fromStdString(names), title, Icon::Error);
        return false;
    }

    bool failure_shown = false;
    std::string problems;

private:
    QSet<QString> said_;
};

// Makes a stop of the run an ABORT of the operation in the context, on the context's thread: the wait
// in progress (an exchange, a connect) ends at once, and the busy panel's abort flag stays set for
// the operation's steps to see even where a new panel clears it.
class StopAsAbort {
public:
    StopAsAbort(AppContext& ctx, FleetJobStop* stop) : ctx_(ctx), stop_(stop) {
        if (!stop_) return;
        Component& abort = ctx_.c("btnFAbort");
        keep_flag_ = QObject::connect(&abort, &Component::changed, &abort, [this, &abort] {
            if (stopped_ && abort.tag() == 0) abort.setTag(1);
        });
        stop_->on_stop([this] { halt(); });
        if (stop_->requested()) halt();
    }
    ~StopAsAbort() {
        if (!stop_) return;
        stop_->on_stop({});
        QObject::disconnect(keep_flag_);
    }
    StopAsAbort(const StopAsAbort&) = delete;
    StopAsAbort& operator=(const StopAsAbort&) = delete;
    bool stopped() const { return stopped_; }

private:
    void halt() {
        stopped_ = true;
        ctx_.state.cancel_requested = true;
        ctx_.c("btnFAbort").setTag(1);
    }

    AppContext& ctx_;
    FleetJobStop* stop_;
    bool stopped_ = false;
    QMetaObject::Connection keep_flag_;
};

SiteRunOutcome cancelled_outcome() {
    SiteRunOutcome r;
    r.cancelled = true;
    r.why = "cancelled";
    return r;
}

}  // namespace

SiteRunOutcome run_site_operation(const QString& app_folder, const std::string& site,
                                  const std::function<bool(AppContext&)>& operation, FleetJobStop* stop) {
    if (stop && stop->requested()) return cancelled_outcome();
    FleetOperator op;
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
    SiteRunOutcome r;
    {
        StopAsAbort abort(*ctx, stop);
        const bool ok = !abort.stopped() && operation(*ctx);
        r.cancelled = abort.stopped();
        r.ok = ok && !op.failure_shown && !r.cancelled;
    }
    if (r.cancelled) {
        r.why = "cancelled";
    } else if (!r.ok) {
        r.why = op.problems;
        if (r.why.empty()) r.why = reply_message(*ctx, ctx->state.last_reply_code).toStdString();
        if (r.why.empty()) r.why = ctx->c("main_status_bar").line(0).toStdString();
        if (r.why.empty()) r.why = "the operation failed";
    }
    close_links(*ctx);
    std::lock_guard<std::recursive_mutex> folder(root_config_file_mutex());
    app_hooks().form_destroy(*ctx);
    return r;
}

SiteRunOutcome fleet_set_clock(const QString& app_folder, const std::string& site, FleetJobStop* stop) {
    return run_site_operation(app_folder, site, [](AppContext& ctx) { return click_program_time(ctx); }, stop);
}

SiteRunOutcome fleet_back_up(const QString& app_folder, const std::string& site, FleetJobStop* stop) {
    // Changes the operator made and has not programmed are never retrieved over: the unit's
    // configuration would replace them unseen. The site's log is still downloaded.
    bool kept_changes = false;
    SiteRunOutcome retrieved = run_site_operation(
        app_folder, site,
        [&kept_changes](AppContext& ctx) {
            kept_changes = has_pending_changes(ctx.state.site_config_file);
            return !kept_changes && click_query_config(ctx).completed;
        },
        stop);
    if (!retrieved.ok && !kept_changes) {
        if (!retrieved.cancelled) retrieved.why = "retrieve: " + retrieved.why;
        return retrieved;
    }
    SiteRunOutcome logged = run_site_operation(
        app_folder, site,
        [](AppContext& ctx) {
            bind_logs_page(ctx);
            using Outcome = LogDownloadResult::Outcome;
            const Outcome o = download_log(ctx, {LogFilterKind::All}).outcome;
            return o == Outcome::Completed || o == Outcome::NoNewLogs;
        },
        stop);
    if (!logged.ok && !logged.cancelled) logged.why = "log download: " + logged.why;
    if (kept_changes && !logged.cancelled) {
        const std::string kept = "the site has changes not yet programmed: its configuration was not retrieved over them";
        logged.why = logged.ok ? kept : kept + "; " + logged.why;
        logged.ok = false;
    }
    return logged;
}

}  // namespace ondrel
