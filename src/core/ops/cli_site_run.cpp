/*
 * Implements the command-line side of a site run. CliOperator routes messages, questions and
 * default-block prompts to the output and error streams and records whether anything was shown or
 * failed. The helper functions check --allow-defaults and --app-folder and take the folder lock.
 * run_for_site itself only forwards to the SiteRunner held in a function-local static, which the
 * application installs.
 */
#include "core/ops/cli_site_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/ops/single_instance.h"
#include "config/config_container.h"
#include "config/site_config.h"

namespace ondrel {

void CliOperator::message(const QString& text, const QString& title, Icon icon) {
    // Newlines become spaces so each message takes one line of the stream.
    QString one_line = QString(text).replace('\n', ' ');
    // Set even for a repeat that is skipped below.
    message_shown = true;
    // A failure met again on the way out (a save retried at exit, a port tried twice) is printed once.
    const QString said = title + '\n' + text;
    if (shown_.contains(said)) return;
    shown_.insert(said);
    // Only Information goes to out; every other icon goes to err and marks the run failed.
    if (icon == Icon::Information) {
        out_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
    } else {
        err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
        failure_shown = true;
    }
}

void CliOperator::caution(const QString& text, const QString& title) {
    // Unlike message, a caution is never deduplicated and leaves failure_shown false, so it alone
    // does not fail the run.
    message_shown = true;
    err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << QString(text).replace('\n', ' ').toStdString()
         << "\n";
}

bool CliOperator::ask(const QString& text, const QString& title) {
    // Both the question and its automatic answer go to err, keeping out for the command's own
    // results.
    err_ << title.toStdString() << ": " << QString(text).replace('\n', ' ').toStdString() << "\n"
         << (yes_ ? "-> yes (--yes)" : "-> no (give --yes)") << "\n";
    return yes_;
}

bool CliOperator::accept_default_blocks(const std::vector<std::string>& blocks, const QString& text,
                                        const QString& title) {
    std::string missing;
    // Collects the blocks not allowed, comma-separated for the hint. Example: blocks A and B with
    // only A allowed gives "B".
    for (const std::string& b : blocks)
        if (std::find(allowed_defaults.begin(), allowed_defaults.end(), b) == allowed_defaults.end())
            missing += (missing.empty() ? "" : ",") + b;
    err_ << title.toStdString() << ": " << QString(text).replace('\n', ' ').simplified().toStdString() << "\n";
    if (missing.empty()) {
        err_ << "-> yes (--allow-defaults)\n";
        return true;
    }
    err_ << "-> no (give --allow-defaults " << missing << " to accept these defaults)\n";
    // A refusal marks the run failed, whereas a no from ask does not.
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
    // When the option is absent the result is an empty list rather than nullopt, so no block's
    // defaults are accepted.
    if (!args.is_set("allow-defaults")) return names;
    // A fresh SiteConfig supplies the block names that each given name is checked against.
    auto known = std::make_unique<SiteConfig>();
    std::vector<std::string> blocks;
    for (const ConfigBlock* b : known->blocks_in_file_order()) blocks.push_back(b->spec().name);
    // Repeated options and comma lists combine: "--allow-defaults A,B --allow-defaults C" gives A,
    // B and C; empty pieces are skipped and each name is trimmed.
    for (const QString& part : args.values_of("allow-defaults").join(',').split(',', Qt::SkipEmptyParts)) {
        const std::string name = part.trimmed().toStdString();
        if (std::find(blocks.begin(), blocks.end(), name) == blocks.end()) {
            std::string all;
            for (const auto& b : blocks) all += (all.empty() ? "" : ", ") + b;
            // The first unknown name ends the check, and the message lists every valid block.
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
    // A relative path is resolved against the working directory, and the same trailing '/' that
    // set_app_folder adds is appended.
    return QDir(given).absolutePath() + "/";
}

std::unique_ptr<QLockFile> cli_lock_app_folder(const CliArgs& args, const QString& app_folder, std::ostream& err,
                                               int wait_ms) {
    // A wait_ms of zero or less tries once without waiting.
    auto lock = wait_ms > 0 ? claim_single_instance_in_turn(app_folder, wait_ms) : claim_single_instance(app_folder);
    if (!lock)
        args.failed(err, "the application folder " + app_folder.toStdString() +
                             " is in use by the running application or another command; close it or wait, then "
                             "try again");
    return lock;
}

int run_for_site(const CliArgs& args, std::ostream& out, std::ostream& err,
                 const std::function<bool(AppContext&)>& operation, CliSiteOptions options) {
    return site_runner()(args, out, err, operation, options);
}

SiteRunner& site_runner() {
    static SiteRunner runner;
    return runner;
}

}  // namespace ondrel
