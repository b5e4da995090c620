// The command line's run of an operation on a site's context, as the window would run it.
#include <QFile>
#include <memory>
#include <optional>

#include "app/ops/startup.h"
#include "config/config_container.h"
#include "config/file_io.h"
#include "config/main_info.h"
#include "config/site_config.h"
#include "core/ops/cli_site_run.h"
#include "link/ops/cli_transport.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "sites/ops/cli_site_choice.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"

namespace ondrel {
namespace {

std::string configs_folder_of(const QString& app_folder) { return app_folder.toStdString() + "Configs/"; }

// Removes the files of a site made by this run and puts the root configuration file back as it was.
void remove_created_site(AppContext& ctx, const std::optional<std::string>& root_before) {
    for (const std::string& f : {ctx.state.site_config_file, ctx.state.site_log_file, ctx.state.site_com_log_file})
        if (!f.empty()) QFile::remove(QString::fromStdString(f));
    const std::string root = root_config_file(ctx.folders);
    if (root_before) write_file_atomically(root, root_before->data(), root_before->size());
    else QFile::remove(QString::fromStdString(root));
}

int run_site_operation(const CliArgs& args, std::ostream& out, std::ostream& err,
                       const std::function<bool(AppContext&)>& operation, CliSiteOptions options) {
    auto folder = cli_app_folder(args, err);
    if (!folder) return kExitBadUsage;
    std::string why;
    auto transport = CliTransport::from_args(args, why);
    if (!transport) return args.bad_usage(err, why);
    int refused = kExitBadUsage;
    auto site = cli_site(args, *folder, err, options.may_create_site, &refused);
    if (!site) return refused;
    std::vector<std::string> allowed_defaults;
    if (options.allow_defaults) {
        auto allowed = cli_allowed_defaults(args, err);
        if (!allowed) return kExitBadUsage;
        allowed_defaults = *allowed;
    }
    if (options.needs_unit && transport->chosen() == 0) {
        MainInfoBlock main_info;
        const std::string file = site_files(*site, {}, configs_folder_of(*folder), {}).config;
        if (!read_main_info(file, main_info) || main_info.comm_device.empty())
            return args.bad_usage(err, "the site remembers no transport: name one (--tcp, --serial or --modem)");
    }
    auto lock = cli_lock_app_folder(args, *folder, err);
    if (!lock) return kExitFailed;

    const std::string site_file = site_files(*site, {}, configs_folder_of(*folder), {}).config;
    const bool created_site = options.may_create_site && !file_exists(site_file);
    std::optional<std::string> root_before;
    if (created_site) {
        std::string root;
        if (read_whole_file(site_files({}, folder->toStdString(), {}, {}).config, root, kMaxConfigFileBytes))
            root_before = root;
    }

    auto ctx = std::make_unique<AppContext>();
    CliOperator op(out, err, args.is_set("yes"));
    op.allowed_defaults = allowed_defaults;
    ctx->op = &op;
    set_app_folder(*ctx, *folder);
    form_create(*ctx);
    switch_site(*ctx, *site);
    // The site could not be read as it is (a lock another process keeps on it, say): nothing runs.
    if (op.failure_shown) {
        ctx->cfg().config_changed = false;
        form_destroy(*ctx);
        return kExitFailed;
    }
    std::optional<std::string> password;
    if (args.is_set("password")) password = args.value_of("password").toStdString();
    if (!transport->apply(*ctx, err, password)) return kExitBadUsage;
    Component& bar = ctx->c("barUload");
    int last = -1;
    QObject::connect(&bar, &Component::changed, &bar, [&] {
        if (bar.position() != last && bar.max() > 0) {
            last = bar.position();
            err << "progress " << bar.position() << "/" << bar.max() << "\n";
        }
    });
    const bool ok = operation(*ctx);
    // A site this command made for a retrieve that failed is taken away again, with the root file's
    // choice of site as it was: no site of defaults is left behind.
    if (!ok && created_site) {
        close_links(*ctx);
        ctx->cfg().config_changed = false;
        form_destroy(*ctx);
        remove_created_site(*ctx, root_before);
        err << "ondrel-cli " << args.command() << ": the site \"" << *site << "\" was not made\n";
        return kExitFailed;
    }
    if (!ok && !ctx->state.link.linked() && !op.failure_shown) {
        QString why_failed = reply_message(*ctx, ctx->state.last_reply_code);
        if (why_failed.isEmpty()) why_failed = ctx->c("main_status_bar").line(0);
        if (!why_failed.isEmpty()) err << why_failed.toStdString() << "\n";
    }
    close_links(*ctx);
    form_destroy(*ctx);
    return ok && !op.failure_shown ? kExitDone : kExitFailed;
}

// Commands reach the runner through run_for_site.
const bool runner_installed = [] {
    site_runner() = run_site_operation;
    return true;
}();

}  // namespace

}  // namespace ondrel
