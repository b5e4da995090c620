// Reading a configuration file for the command line's read-only commands (config dump, config diff):
// opened for reading only, so a read-only file reads; a file that cannot be read is told apart from one
// that is not a configuration file; and the blocks that were missing or damaged are named.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "config/site_config.h"

namespace ondrel {

class CliArgs;

struct CliConfigRead {
    enum class Result { Read, NoSuchFile, Folder, PermissionDenied, Unreadable, NotConfigFile, NotRegularFile, Locked };
    Result result = Result::Read;
    std::string lock;  // Locked: who holds the file
    // The stable block names (as in the dump) of the blocks that had their defaults put in their place.
    std::vector<std::string> missing;
    std::vector<std::string> damaged;

    bool read() const { return result == Result::Read; }
    bool complete() const { return read() && missing.empty() && damaged.empty(); }
};

// Reads every block of the file into cfg; a missing or damaged block gets its defaults.
CliConfigRead read_config_file(const std::string& path, SiteConfig& cfg);

// "FILE: why" for a file that was not read (bad input: the caller exits kExitBadUsage; a file another
// process keeps locked is a failure, kExitFailed).
std::string unread_reason(const std::string& path, const CliConfigRead& r);
// Writes one line per kind of incomplete block ("FILE: missing blocks: a, b (defaults shown)") on err.
void report_incomplete_blocks(const CliArgs& args, const std::string& path, const CliConfigRead& r,
                              std::ostream& err);

}  // namespace ondrel
