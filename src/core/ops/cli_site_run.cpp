#include "core/ops/cli_site_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/ops/single_instance.h"
#include "app/ops/startup.h"
#include "config/config_container.h"
#include "config/main_info.h"
#include "config/site_config.h"
#include "link/ops/cli_transport.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"

namespace ondrel {

void CliOperator::message(const QString& text, const QString& title, Icon icon) {
    QString one_line = QString(text).replace('\n', ' ');
    message_shown = true;
    // A failure met again on the way out (a save retried at exit, a port tried twice) is printed once.
    const QString said = title + '\n' + text;
    if (shown_.contains(said)) return;
    shown_.insert(said);
    if (icon == Icon::Information) {
        out_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
    } else {
        err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
        failure_shown = true;
    }
}

void CliOperator::caution(const QString& text, const QString& title) {
    message_shown = true;
    err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << QString(text).replace('\n', ' ').toStdString()
         << "\n";
}

bool CliOperator::ask(const QString& text, const QString& title) {
    err_ << title.toStdString() << ": " << QString(text).replace('\n', ' ').toStdString() << "\n"
         << (yes_ ? "-> yes (--yes)" : "-> no (give --yes)") << "\n";
    return yes_;
}

bool CliOperator::accept_default_blocks(const std::vector<std::string>& blocks, const QString& text,
                                        const QString& title) {
    std::string missing;
    for (const std::string& b : blocks)
        if (std::find(allowed_defaults.begin(), allowed_defaults.end(), b) == allowed_defaults.end())
            missing += (missing.empty() ? "" : ",") + b;
    err_ << title.toStdString() << ": " << QString(text).replace('\n', ' ').simplified().toStdString() << "\n";
    if (missing.empty()) {
        err_ << "-> yes (--allow-defaults)\n";
        return true;
    }
    err_ << "-> no (give --allow-defaults " << missing << " to accept these defaults)\n";
    failure_shown = true;
    return false;
}

void cli_allow_defaults_option(CliArgs& args) {
    args.option({"allow-defaults"},
                "Accept the defaults of these blocks (comma-separated, as \"config dump\" names them) where the "
                "site's file lacks them or holds them damaged; without it such a file is refused.",
                "BLOCK,...");
}

std::optional<std::vector<std::string>> cli_allowed_defaults(const CliArgs& args, std::ostream& err) {
    std::vector<std::string> names;
    if (!args.is_set("allow-defaults")) return names;
    auto known = std::make_unique<SiteConfig>();
    std::vector<std::string> blocks;
    for (const ConfigBlock* b : known->blocks_in_file_order()) blocks.push_back(b->spec().name);
    for (const QString& part : args.values_of("allow-defaults").join(',').split(',', Qt::SkipEmptyParts)) {
        const std::string name = part.trimmed().toStdString();
        if (std::find(blocks.begin(), blocks.end(), name) == blocks.end()) {
            std::string all;
            for (const auto& b : blocks) all += (all.empty() ? "" : ", ") + b;
            args.bad_usage(err, "--allow-defaults: no block " + name + " (the blocks: " + all + ")");
            return std::nullopt;
        }
        names.push_back(name);
    }
    return names;
}

std::optional<QString> cli_app_folder(const CliArgs& args, std::ostream& err) {
    if (!args.is_set("app-folder")) {
        args.bad_usage(err, "--app-folder DIR is needed");
        return std::nullopt;
    }
    const QString given = args.value_of("app-folder");
    if (given.isEmpty() || !QFileInfo(given).isDir()) {
        args.bad_usage(err, "no folder " + given.toStdString());
        return std::nullopt;
    }
    return QDir(given).absolutePath() + "/";
}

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

}  // namespace

std::optional<std::string> cli_existing_site(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                             int* status) {
    return cli_site(args, app_folder, err, false, status);
}

std::optional<std::string> cli_site(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                    bool may_be_new, int* status) {
    if (status) *status = kExitBadUsage;
    // Another process holding a site or root file past the bounded wait: said, with the holder.
    auto locked = [&] {
        auto conflict = take_lock_conflict();
        if (!conflict) return false;
        args.failed(err, describe_lock_conflict(*conflict));
        if (status) *status = kExitFailed;
        return true;
    };
    std::string name;
    if (args.is_set("site")) {
        name = args.value_of("site").toStdString();
    } else {
        MainInfoBlock root;
        if (!read_main_info(site_files({}, app_folder.toStdString(), {}, {}).config, root)) {
            if (locked()) return std::nullopt;
            args.bad_usage(err, "no site was selected in " + app_folder.toStdString() + "; give --site NAME");
            return std::nullopt;
        }
        name = root.site_name.empty() ? std::string(kDefaultSiteName) : root.site_name;
    }
    // The name becomes a file name: only a name the site-name rule keeps as it is can stay inside
    // the application folder.
    if (clean_site_name(name) != name) {
        args.bad_usage(err, "'" + name +
                                "' is not a site name (2 to 31 printable characters without \" ' . / : \\ and `)");
        return std::nullopt;
    }
    const std::string file = site_files(name, {}, configs_folder_of(app_folder), {}).config;
    if (!file_exists(file)) {
        if (may_be_new && args.is_set("create-site") && args.is_set("site")) return name;
        args.bad_usage(err, "no site \"" + name + "\" in " + configs_folder_of(app_folder) +
                                (may_be_new ? " (--create-site makes it)" : ""));
        return std::nullopt;
    }
    if (!is_config_file(file)) {
        if (!locked()) args.bad_usage(err, file + ": not a configuration file");
        return std::nullopt;
    }
    return name;
}

std::unique_ptr<QLockFile> cli_lock_app_folder(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                               int wait_ms) {
    auto lock = wait_ms > 0 ? claim_single_instance_in_turn(app_folder, wait_ms) : claim_single_instance(app_folder);
    if (!lock)
        args.failed(err, "the application folder " + app_folder.toStdString() +
                             " is in use by the running application or another command; close it or wait, then "
                             "try again");
    return lock;
}

int run_for_site(const CliArgs& args, std::ostream& out, std::ostream& err,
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
    if (!transport->apply(*ctx, err)) return kExitBadUsage;
    if (args.is_set("password")) ctx->c("edit_comm_password").setText(args.value_of("password"));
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

}  // namespace ondrel
