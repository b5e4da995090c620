// "config dump FILE": every block of a configuration file as JSON; "config import-legacy OLD NEW":
// an older configuration file converted into a current one.
#include <memory>
#include <ostream>

#include "app/ops/cli_registry.h"
#include "config/config_container.h"
#include "config/site_config.h"

namespace ondrel {
namespace {

// Checks run in order (argument count, existence, then file kind), and each failure returns exit
// code 2 before anything is loaded. On success the whole configuration is printed as JSON indented
// by two spaces and 0 is returned.
int dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: ondrel-cli config dump FILE\n";
        return 2;
    }
    if (!file_exists(args[0])) {
        err << "ondrel-cli: " << args[0] << ": no such file\n";
        return 2;
    }
    if (!is_config_file(args[0])) {
        err << "ondrel-cli: " << args[0] << ": not a configuration file\n";
        return 2;
    }
    auto config = std::make_unique<SiteConfig>();
    config->load(args[0]);
    out << config->to_json().dump(2) << "\n";
    return 0;
}

// Exit codes separate the input side from the output side: 2 means wrong arguments or an unusable
// OLD file, and 1 means NEW could not be saved. NEW is written only after the import has
// succeeded.
int import_legacy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: ondrel-cli config import-legacy OLD.cfg NEW.cfg\n";
        return 2;
    }
    if (!file_exists(args[0])) {
        err << "ondrel-cli: " << args[0] << ": no such file\n";
        return 2;
    }
    auto config = std::make_unique<SiteConfig>();
    if (!config->import_legacy(args[0])) {
        err << "ondrel-cli: " << args[0]
            << ": not an importable configuration file (an older configuration file of version 6.0 or later is "
               "needed)\n";
        return 2;
    }
    if (!config->save(args[1])) {
        err << "ondrel-cli: " << args[1] << ": cannot be written\n";
        return 1;
    }
    out << "imported " << args[0] << " into " << args[1] << "\n";
    return 0;
}

// Each registration pairs a subcommand name, its argument synopsis and its help line with one of
// the handlers above.
const CliRegistration import_command({"config import-legacy", "OLD.cfg NEW.cfg",
                                      "Convert an older configuration file into a current one.", import_legacy});
const CliRegistration dump_command({"config dump", "FILE", "Print every block of a configuration file as JSON.", dump});

}  // namespace
}  // namespace ondrel
