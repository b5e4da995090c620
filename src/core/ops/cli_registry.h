// The command-line tool's commands. Each subsystem registers its own commands from its own source file
// with a static CliRegistration; the tool dispatches on the longest registered prefix of its arguments
// ("config dump", "locations", ...).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ondrel {

struct CliCommand {
    std::string name;   // one or two words, e.g. "config dump"
    std::string usage;  // the arguments, shown in the help text
    std::string summary;
    // Receives the arguments after the command's words. Exit status: 0 success, 1 operation failed,
    // 2 bad input (a clear message on err).
    std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)> run;
    // Whether the run with these arguments draws a document (a PDF): text needs the fonts of a
    // graphical application, which the tool then makes on no screen.
    std::function<bool(const std::vector<std::string>& args)> paints = {};
};

std::vector<CliCommand>& cli_commands();

struct CliRegistration {
    explicit CliRegistration(CliCommand command) { cli_commands().push_back(std::move(command)); }
};

}  // namespace ondrel
