/*
 * Runs window-less operations on a site. CliOperator turns messages, cautions and questions into
 * single lines on the output and error streams, and answers questions from --yes. run_for_site
 * checks in turn the application folder, the transport, the site and, when a unit is needed, a
 * stored transport. It then locks the folder, builds a context wired to the CliOperator, loads the
 * site, applies the transport and password, echoes upload progress, runs the operation and closes
 * the links and the form. The exit status is kExitDone only when the operation returned true and
 * no failure message was shown.
 */
#include "app/ops/cli_site_run.h"

#include <QDir>
#include <QFileInfo>

#include "app/ops/single_instance.h"
#include "app/ops/startup.h"
#include "config/config_container.h"
#include "config/site_config.h"
#include "link/ops/cli_transport.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"

namespace ondrel {

void CliOperator::message(const QString& text, const QString& title, Icon icon) {
    // Newlines become spaces so each message is one line.
    QString one_line = QString(text).replace('\n', ' ');
    message_shown = true;
    if (icon == Icon::Information) {
        out_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
    } else {
        // Anything but Information goes to the error stream and marks a failure.
        err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
        failure_shown = true;
    }
}

// A caution is printed on the error stream but does not count as a failure.
void CliOperator::caution(const QString& text, const QString& title) {
    message_shown = true;
    err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << QString(text).replace('\n', ' ').toStdString()
         << "\n";
}

// The question is echoed together with the answer; without --yes every question is answered no.
bool CliOperator::ask(const QString& text, const QString& title) {
    err_ << title.toStdString() << ": " << QString(text).replace('\n', ' ').toStdString() << "\n"
         << (yes_ ? "-> yes (--yes)" : "-> no (give --yes)") << "\n";
    return yes_;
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
    // A trailing '/' is added because the folder names below are made by appending to it. For
    // example, "/srv/app" becomes "/srv/app/".
    return QDir(given).absolutePath() + "/";
}

namespace {

// The main information block of a configuration file, read without opening it for writing.
bool read_main_info(const std::string& path, MainInfoBlock& main_info) {
    ConfigFileHandle h;
    if (!open_for_reading(path, h)) return false;
    load_block(main_info, h);
    close_config_file(h);
    return true;
}

std::string configs_folder_of(const QString& app_folder) { return app_folder.toStdString() + "Configs/"; }

}  // namespace

std::optional<std::string> cli_existing_site(const CliArgs& args, const QString& app_folder, std::ostream& err) {
    return cli_site(args, app_folder, err, false);
}

std::optional<std::string> cli_site(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                    bool may_be_new) {
    std::string name;
    if (args.is_set("site")) {
        name = args.value_of("site").toStdString();
    } else {
        MainInfoBlock root;
        // Without --site the root configuration's main info names the site; an empty name there
        // means kDefaultSiteName.
        if (!read_main_info(site_files({}, app_folder.toStdString(), {}, {}).config, root)) {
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
        // A missing site is accepted only when a new one may be made, --create-site is given and
        // the name came from --site.
        if (may_be_new && args.is_set("create-site") && args.is_set("site")) return name;
        args.bad_usage(err, "no site \"" + name + "\" in " + configs_folder_of(app_folder) +
                                (may_be_new ? " (--create-site makes it)" : ""));
        return std::nullopt;
    }
    if (!is_config_file(file)) {
        args.bad_usage(err, file + ": not a configuration file");
        return std::nullopt;
    }
    return name;
}

std::unique_ptr<QLockFile> cli_lock_app_folder(const CliArgs& args, const QString& app_folder, std::ostream& err) {
    auto lock = claim_single_instance(app_folder);
    // A refused lock is reported as a failure; the caller then returns kExitFailed.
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
    auto site = cli_site(args, *folder, err, options.may_create_site);
    if (!site) return kExitBadUsage;
    // When chosen() is 0 the site's stored comm_device must exist. An unreadable file or an empty
    // device is bad usage.
    if (options.needs_unit && transport->chosen() == 0) {
        MainInfoBlock main_info;
        const std::string file = site_files(*site, {}, configs_folder_of(*folder), {}).config;
        if (!read_main_info(file, main_info) || main_info.comm_device.empty())
            return args.bad_usage(err, "the site remembers no transport: name one (--tcp, --serial or --modem)");
    }
    // The lock is taken only after every argument check. The QLockFile unlocks when the pointer is
    // destroyed at return.
    auto lock = cli_lock_app_folder(args, *folder, err);
    if (!lock) return kExitFailed;

    auto ctx = std::make_unique<AppContext>();
    CliOperator op(out, err, args.is_set("yes"));
    ctx->op = &op;
    set_app_folder(*ctx, *folder);
    form_create(*ctx);
    switch_site(*ctx, *site);
    // The command line's transport is applied after switch_site has loaded the site.
    if (!transport->apply(*ctx, err)) return kExitBadUsage;
    if (args.is_set("password")) ctx->c("edit_comm_password").setText(args.value_of("password"));
    Component& bar = ctx->c("barUload");
    // last starts at -1 so the first position prints. After that a line is printed only when the
    // position changes and max is above 0.
    int last = -1;
    QObject::connect(&bar, &Component::changed, &bar, [&] {
        if (bar.position() != last && bar.max() > 0) {
            last = bar.position();
            err << "progress " << bar.position() << "/" << bar.max() << "\n";
        }
    });
    const bool ok = operation(*ctx);
    // When the operation failed on a link that is not up and nothing was shown, the error stream
    // gets the last reply code's message, or else the status bar's first line.
    if (!ok && !ctx->state.link_ok && !op.failure_shown) {
        QString why_failed = reply_message(*ctx, ctx->state.last_reply_code);
        if (why_failed.isEmpty()) why_failed = ctx->c("main_status_bar").line(0);
        if (!why_failed.isEmpty()) err << why_failed.toStdString() << "\n";
    }
    close_links(*ctx);
    form_destroy(*ctx);
    // A failure message shown during a run makes the exit status kExitFailed even when the
    // operation returned true.
    return ok && !op.failure_shown ? kExitDone : kExitFailed;
}

}  // namespace ondrel
