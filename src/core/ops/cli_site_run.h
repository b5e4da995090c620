// Running one operation for a site from the command line, as the window would run it: the
// application folder and site of --app-folder / --site, the transport and password of the transport
// options, questions answered from --yes, messages on the error stream, progress on the error stream.
#pragma once

#include <QLockFile>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "core/ops/app_context.h"
#include "core/ops/caution.h"
#include "core/ops/cli_args.h"
#include "core/ops/operator.h"

namespace ondrel {

// The operator of a command-line run: information goes to out, warnings and errors to err (and mark
// the run failed), questions are answered yes only with --yes, file dialogs are cancelled.
class CliOperator : public Operator, public CautionSink {
public:
    CliOperator(std::ostream& out, std::ostream& err, bool yes) : out_(out), err_(err), yes_(yes) {}
    void message(const QString& text, const QString& title, Icon icon) override;
    // Printed as a warning; the run does not fail for it.
    void caution(const QString& text, const QString& title) override;
    bool ask_ok_cancel(const QString& text, const QString& title) override { return ask(text, title); }
    bool ask_yes_no(const QString& text, const QString& title) override { return ask(text, title); }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
    // Accepted only when --allow-defaults names every one of the blocks; --yes does not accept them.
    bool accept_default_blocks(const std::vector<std::string>& blocks, const QString& text,
                               const QString& title) override;
    // The blocks of --allow-defaults.
    std::vector<std::string> allowed_defaults;
    // A warning or error was shown.
    bool failure_shown = false;
    // Any message was shown.
    bool message_shown = false;

private:
    bool ask(const QString& text, const QString& title);
    QSet<QString> shown_;
    std::ostream& out_;
    std::ostream& err_;
    bool yes_;
};

struct CliSiteOptions {
    // The operation talks to a unit: a transport must be named or remembered by the site.
    bool needs_unit = true;
    // The command offers --create-site (declare it with CliArgs::flag): with it, a site that does not
    // exist yet is made, as "Add" makes one, instead of being refused.
    bool may_create_site = false;
    // The command offers --allow-defaults BLOCK,… (declare it with cli_allow_defaults_option).
    bool allow_defaults = false;
};

// Declares --allow-defaults BLOCK,… for a command that would put a file's missing or damaged blocks'
// defaults into a unit or a site.
void cli_allow_defaults_option(CliArgs& args);
// The block names of --allow-defaults; nullopt after a bad-usage message for a name that is no block's.
std::optional<std::vector<std::string>> cli_allowed_defaults(const CliArgs& args, std::ostream& err);

// Runs the operation for the site of the options. The operation returns whether it succeeded.
// Exit status: kExitDone when it succeeded and showed no warning or error, kExitFailed when it failed
// or showed one, or when the application folder is in use by a running copy of the application or
// another command; kExitBadUsage for bad options (no or unknown folder, a site name that is not a
// clean site name, a site that does not exist, a bad transport).
int run_for_site(const CliArgs& args, std::ostream& out, std::ostream& err,
                 const std::function<bool(AppContext&)>& operation, CliSiteOptions options = {});
// What run_for_site runs: the site's context started as the window starts it, the transport applied,
// the operation, the context ended. Set by the application (src/app/ops/site_runner.cpp) as the
// program is loaded; without it run_for_site throws std::bad_function_call.
using SiteRunner = std::function<int(const CliArgs& args, std::ostream& out, std::ostream& err,
                                     const std::function<bool(AppContext&)>& operation, CliSiteOptions options)>;
SiteRunner& site_runner();

// The pieces run_for_site is made of, for commands that need only some of them.

// The application folder of --app-folder (absolute, ending with '/'); nullopt after a bad-usage
// message when it is not given or is not an existing folder.
std::optional<QString> cli_app_folder(const CliArgs& args, std::ostream& err);
// Holds the application folder for a command's run, as a running copy of the application does;
// nullptr after a message on err when a running copy or another command holds it (exit kExitFailed).
// With wait_ms, a folder held by another command is waited for up to that long, so commands started
// together all run in turn.
std::unique_ptr<QLockFile> cli_lock_app_folder(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                               int wait_ms = 0);

}  // namespace ondrel
