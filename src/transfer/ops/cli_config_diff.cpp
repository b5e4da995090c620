// "config diff A.cfg B.cfg": the fields that differ between two configuration files, block by block.
// Exit status, as diff has it: 0 no differences, 1 differences, 2 a file that cannot be read.
#include <ostream>
#include <sstream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "pages/ops/cli_config_file.h"
#include "config/site_config.h"

namespace ondrel {
namespace {

// Walks two JSON values together, writing one line per differing leaf and counting them in n; a
// key or element present on one side only is compared with null, e.g. a port only in B prints
// "main.port: null -> 5000".
void diff_json(const std::string& path, const nlohmann::ordered_json& a, const nlohmann::ordered_json& b,
               std::ostream& out, int& n) {
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            diff_json(path + "." + it.key(), it.value(), b.contains(it.key()) ? b[it.key()] : nlohmann::ordered_json(),
                      out, n);
        // Keys of B only; the shared keys were visited by the loop above.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) diff_json(path + "." + it.key(), nlohmann::ordered_json(), it.value(), out, n);
        return;
    }
    if (a.is_array() && b.is_array()) {
        const std::size_t size = std::max(a.size(), b.size());
        for (std::size_t i = 0; i < size; ++i)
            diff_json(path + "[" + std::to_string(i) + "]", i < a.size() ? a[i] : nlohmann::ordered_json(),
                      i < b.size() ? b[i] : nlohmann::ordered_json(), out, n);
        return;
    }
    // Values of different kinds, such as an object against a number, also end here and are printed
    // whole.
    if (a != b) {
        out << path << ": " << a.dump() << " -> " << b.dump() << "\n";
        ++n;
    }
}

const char* const kSummary = "List the fields that differ between two configuration files, block by block.";

int diff_command(const std::vector<std::string>& args_in, std::ostream& out, std::ostream& err) {
    CliArgs args("config diff", kSummary);
    args.positional("A.cfg", "The first configuration file.")
        .positional("B.cfg", "The second configuration file.")
        .positional_count(2, 2);
    if (auto status = args.parse(args_in, out, err)) return *status;
    SiteConfig a, b;
    CliConfigRead read[2];
    for (int i = 0; i < 2; ++i) {
        // An unreadable file ends the command before anything is compared.
        read[i] = read_config_file(args.positional(i), i ? b : a);
        if (!read[i].read()) {
            err << "ondrel-cli config diff: " << unread_reason(args.positional(i), read[i]) << "\n";
            return kExitBadUsage;
        }
    }
    for (int i = 0; i < 2; ++i) report_incomplete_blocks(args, args.positional(i), read[i], err);
    const auto ja = a.to_json(), jb = b.to_json();
    int n = 0;
    for (auto it = ja.begin(); it != ja.end(); ++it) {
        // Each block's lines are buffered, so its header is printed only when it has differences.
        std::ostringstream block;
        int before = n;
        diff_json(it.key(), it.value(), jb.contains(it.key()) ? jb[it.key()] : nlohmann::ordered_json(), block, n);
        if (n > before) out << "[" << it.key() << "]\n" << block.str();
    }
    if (n == 0) out << "no differences\n";
    // The counter decides the status: no differing field gives kExitDone, any other count
    // kExitFailed.
    return n == 0 ? kExitDone : kExitFailed;
}

const CliRegistration diff_registration(
    {"config diff", "A.cfg B.cfg", kSummary, diff_command});

}  // namespace
}  // namespace ondrel
