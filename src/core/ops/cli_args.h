// One command-line dialect for every command of ondrel-cli: the arguments are parsed by
// QCommandLineParser, the same things carry the same option names in every command, each command
// answers --help, and the exit status means the same everywhere.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ondrel {

// Exit status of every command (docs/cli.md).
inline constexpr int kExitDone = 0;      // the operation was done
inline constexpr int kExitFailed = 1;    // the operation failed; the message says why
inline constexpr int kExitBadUsage = 2;  // bad usage or unreadable input; the message says why

class CliArgs {
public:
    // command: the command's words ("logs download"); summary: one sentence for --help.
    CliArgs(std::string command, std::string summary);

    // --app-folder DIR (alias --folder) and --site NAME.
    CliArgs& with_site();
    // --tcp HOST:PORT, --serial N|PATH, --baud 9600|38400, --modem PORT, --dial NUMBER, --password TEXT, --yes.
    CliArgs& with_transport();
    // An option without a value; names[0] is the one value_of / is_set take.
    CliArgs& flag(const QStringList& names, const QString& description);
    // An option with a value.
    CliArgs& option(const QStringList& names, const QString& description, const QString& value_name,
                    const QString& default_value = {});
    // A positional argument, for --help; the count is checked with positional_count.
    CliArgs& positional(const QString& name, const QString& description, const QString& syntax = {});
    // The allowed number of positional arguments (default: none).
    CliArgs& positional_count(int min, int max);

    // Parses. nullopt: the command goes on. Otherwise the command ends with that exit status:
    // kExitDone after --help (help on out), kExitBadUsage after bad usage (message on err).
    std::optional<int> parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    bool is_set(const QString& name) const;
    QString value_of(const QString& name) const;
    QStringList values_of(const QString& name) const;
    const QStringList& positionals() const { return positionals_; }
    std::string positional(int index) const;

    // A whole number in decimal or with 0x in hexadecimal; anything else (including trailing
    // characters) is nullopt.
    static std::optional<std::uint64_t> number(const QString& text);

    // Writes "ondrel-cli COMMAND: why" and the hint to --help on err; returns kExitBadUsage.
    int bad_usage(std::ostream& err, const std::string& why) const;
    // Writes "ondrel-cli COMMAND: why" on err; returns kExitFailed.
    int failed(std::ostream& err, const std::string& why) const;

    const std::string& command() const { return command_; }
    std::string help_text() const;

private:
    std::string command_;
    std::string summary_;
    QCommandLineParser parser_;
    QStringList positionals_;
    std::vector<std::string> positional_names_;
    int min_positionals_ = 0;
    int max_positionals_ = 0;
};

}  // namespace ondrel
