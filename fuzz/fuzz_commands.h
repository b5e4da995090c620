// Running a command of the command-line tool inside a harness, as ondrel-cli would.
#pragma once

#include <QCoreApplication>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/ops/cli_registry.h"

namespace ondrel::fuzz {

struct CommandRun {
    int status = 0;
    std::string out, err;
};

inline const CliCommand& command_named(const std::string& name) {
    for (const CliCommand& c : cli_commands())
        if (c.name == name) return c;
    std::abort();
}

// Exit statuses other than 0 (done), 1 (failed) and 2 (bad usage) are a fault.
inline CommandRun run_command(const std::string& name, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CommandRun r;
    r.status = command_named(name).run(args, out, err);
    if (r.status < 0 || r.status > 2) std::abort();
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The application object the commands expect, made once.
inline void make_application() {
    static int argc = 1;
    static char name[] = "ondrel-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

}  // namespace ondrel::fuzz
