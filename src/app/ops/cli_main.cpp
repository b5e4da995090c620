// ondrel-cli: the application's operations without windows, for scripts and for checking file formats.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <sstream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/event_pump_skip.h"
#include "core/ticks.h"

namespace {

// Labs and the command-line tests: with ONDREL_SKIP_IDLE_WAITS_MS=N, a wait that nothing has ended for N
// ms of real time ends at its deadline at once, the program's clock moving on by the time it skipped (a
// unit's reboot, a reply that never comes, a pause). A reply that comes still ends its wait as always.
// Unset, as operators run the tool, every wait runs to its deadline.
void skip_idle_waits_from_environment() {
    bool ok = false;
    const int idle_ms = qEnvironmentVariableIntValue("ONDREL_SKIP_IDLE_WAITS_MS", &ok);
    if (!ok || idle_ms <= 0) return;
    auto shift = std::make_shared<std::atomic<std::int64_t>>(0);
    ondrel::set_tick_source([shift] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + *shift);
    });
    ondrel::set_idle_wait_skip(idle_ms, [shift](std::uint32_t left) { *shift += left; });
}

std::vector<std::string> words_of(const std::string& name) {
    std::istringstream in(name);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

void print_help(std::ostream& out) {
    auto commands = ondrel::cli_commands();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    out << "usage: ondrel-cli COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& c : commands) out << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
    out << "\nTRANSPORT is --tcp HOST:PORT, --serial N|PATH [--baud B], or --modem PORT --dial NUMBER.\n"
           "'ondrel-cli COMMAND --help' describes a command's options.\n"
           "Exit status: 0 done, 1 the operation failed, 2 bad usage or unreadable input.\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const ondrel::CliCommand* best = nullptr;
    std::size_t best_words = 0;
    for (const auto& c : ondrel::cli_commands()) {
        auto words = words_of(c.name);
        if (words.size() > args.size() || words.size() <= best_words) continue;
        if (std::equal(words.begin(), words.end(), args.begin())) {
            best = &c;
            best_words = words.size();
        }
    }
    std::vector<std::string> rest;
    if (best) rest.assign(args.begin() + static_cast<std::ptrdiff_t>(best_words), args.end());
    // A command that draws a document gets a graphical application on no screen: it shows nothing, and
    // runs where there is no display (a nightly job).
    std::unique_ptr<QCoreApplication> app;
    if (best && best->paints && best->paints(rest)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    skip_idle_waits_from_environment();
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_help(args.empty() ? std::cerr : std::cout);
        return args.empty() ? ondrel::kExitBadUsage : ondrel::kExitDone;
    }
    if (!best) {
        std::cerr << "ondrel-cli: unknown command '" << args[0] << "'\n";
        std::cerr << "Try 'ondrel-cli --help'.\n";
        return ondrel::kExitBadUsage;
    }
    // Every reader is bounded by what its format holds; should memory still run out, the command ends
    // with a message instead of an abort.
    try {
        return best->run(rest, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "ondrel-cli " << best->name << ": out of memory; nothing more was done\n";
    } catch (const std::length_error&) {
        std::cerr << "ondrel-cli " << best->name << ": out of memory; nothing more was done\n";
    }
    return ondrel::kExitFailed;
}
