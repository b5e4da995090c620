// "config dump FILE": every block of a configuration file as JSON; "config import-legacy OLD NEW":
// an older configuration file converted into a current one.
#include <QFileInfo>
#include <memory>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "config/config_container.h"
#include "pages/ops/cli_config_file.h"
#include "config/site_config.h"

namespace ondrel {
namespace {

const char* const kDumpSummary = "Print every block of a configuration file as JSON.";
const char* const kImportSummary = "Convert an older configuration file into a current one.";

int dump(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("config dump", kDumpSummary);
    args.positional("FILE", "The configuration file.").positional_count(1, 1);
    if (auto status = args.parse(a, out, err)) return *status;
    const std::string path = args.positional(0);
    auto config = std::make_unique<SiteConfig>();
    const CliConfigRead r = read_config_file(path, *config);
    if (!r.read()) {
        err << "ondrel-cli config dump: " << unread_reason(path, r) << "\n";
        return r.result == CliConfigRead::Result::Locked ? kExitFailed : kExitBadUsage;
    }
    out << config->to_json().dump(2) << "\n";
    report_incomplete_blocks(args, path, r, err);
    return r.complete() ? kExitDone : kExitFailed;
}

// Why the output path may not be written, or empty when it may. Only a new path or an existing
// regular file (with --force) is written, never the input itself: the write renames a new file over
// the path, which would turn a device or a link target's place into a plain file.
std::string output_refusal(const QString& input, const QString& output, bool force) {
    const QFileInfo in(input), target(output);
    if (!target.exists() && !target.isSymLink()) return {};
    if (target.exists() && in.exists() && target.canonicalFilePath() == in.canonicalFilePath())
        return "is the file being imported; name a new file";
    if (target.isSymLink()) return "is a symbolic link; name a new file or the file itself";
    if (!target.isFile()) return "is not a regular file";
    if (!force) return "exists; give --force to replace it";
    return {};
}

int import_legacy(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("config import-legacy", kImportSummary);
    args.positional("OLD.cfg", "The older configuration file (version 6.0 or later).")
        .positional("NEW.cfg", "The configuration file to write: a new file, or an existing one with --force.")
        .positional_count(2, 2)
        .flag({"force"}, "Replace NEW.cfg when it exists.");
    if (auto status = args.parse(a, out, err)) return *status;
    const std::string old_file = args.positional(0), new_file = args.positional(1);
    if (!QFileInfo(QString::fromStdString(old_file)).isFile())
        return args.bad_usage(err, old_file + ": no such file");
    auto config = std::make_unique<SiteConfig>();
    if (!config->import_legacy(old_file)) {
        err << "ondrel-cli config import-legacy: " << old_file
            << ": not an importable configuration file (an older configuration file of version 6.0 or later is "
               "needed)\n";
        return kExitBadUsage;
    }
    const std::string refusal =
        output_refusal(QString::fromStdString(old_file), QString::fromStdString(new_file), args.is_set("force"));
    if (!refusal.empty()) return args.bad_usage(err, new_file + " " + refusal);
    if (!config->save(new_file)) return args.failed(err, new_file + ": cannot be written");
    out << "imported " << old_file << " into " << new_file << "\n";
    return kExitDone;
}

const CliRegistration import_command({"config import-legacy", "OLD.cfg NEW.cfg [--force]", kImportSummary,
                                      import_legacy});
const CliRegistration dump_command({"config dump", "FILE", kDumpSummary, dump});

}  // namespace
}  // namespace ondrel
