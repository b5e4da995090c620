/*
 * Reads a configuration file block by block for the command-line tools, so that a file with absent
 * or damaged blocks still yields a complete configuration. read_config_file fills a SiteConfig,
 * resets each block it cannot read to its defaults and lists that block's name as missing or
 * damaged in the returned CliConfigRead. When the file cannot be opened at all, why_not_opened
 * probes it to tell a nonexistent file, a folder, a permission error, an unreadable file and a
 * non-configuration file apart. unread_reason turns that result into a message, and
 * report_incomplete_blocks prints the two name lists.
 */
#include "config/ops/cli_config_file.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/ops/cli_args.h"
#include "config/config_container.h"

namespace ondrel {

namespace {

// Called only after opening has failed. It checks the cheap causes first (existence, then folder).
// A plain fopen then separates permission errors (EACCES or EPERM) from other read errors. A file
// that opens fine must have been rejected for its content, so the result is NotConfigFile.
CliConfigRead::Result why_not_opened(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) return CliConfigRead::Result::NoSuchFile;
    if (info.isDir()) return CliConfigRead::Result::Folder;
    // errno is cleared first so that a value left over from an earlier call is not read as fopen's
    // cause.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno == EACCES || errno == EPERM ? CliConfigRead::Result::PermissionDenied : CliConfigRead::Result::Unreadable;
    std::fclose(f);
    return CliConfigRead::Result::NotConfigFile;
}

// Builds a comma-separated list for messages. For example, {"audio", "scte18"} gives "audio,
// scte18", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

}  // namespace

// Starts from defaults so that every block holds a defined value whatever happens later. Blocks
// are visited in file order, and a block that is absent or fails to decode is reset again, so a
// partial decode leaves nothing behind.
CliConfigRead read_config_file(const std::string& path, SiteConfig& cfg) {
    CliConfigRead r;
    cfg.set_defaults();
    ConfigFileHandle h;
    if (!open_for_reading(path, h)) {
        // A file of the header alone is a configuration file without blocks.
        if (!is_header_only_config_file(path)) {
            r.result = why_not_opened(path);
            return r;
        }
        // A file holding only the header yields every block as missing. They already hold defaults
        // from set_defaults above, and the result keeps its initial value.
        for (const ConfigBlock* b : cfg.blocks_in_file_order()) r.missing.push_back(b->spec().name);
        return r;
    }
    const auto blocks = cfg.blocks_in_file_order();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ConfigBlock& b = *blocks[i];
        const BlockSpec& s = b.spec();
        // An empty tag in the returned entry means the block is not in the file.
        if (find_block(h, s.tag).tag.empty()) {
            r.missing.push_back(s.name);
            b.set_defaults();
        } else {
            Bytes data;
            // A return of 0 means the block could not be read. Any other value is the stored
            // version, which decode_file uses to pick or reject a layout.
            const std::int32_t version = read_block(s.shortest, s.length, data, h, s.tag);
            if (version == 0 || !b.decode_file(data, version)) {
                r.damaged.push_back(s.name);
                b.set_defaults();
            }
        }
        // Cleared for every block, reset ones included, so that a plain read never counts as an
        // edit. after_load may set it again, as the SCTE-18 block does for a converted version-1
        // block.
        b.changed = false;
        // As the whole-file load: the blocks after the character generator have their after-load step.
        if (&b != &cfg.main_info && &b != &cfg.board_info && &b != &cfg.system_settings && &b != &cfg.audio &&
            &b != &cfg.chargen)
            b.after_load();
    }
    // Reset after the loop, whatever the file contained.
    cfg.chargen_display.set_defaults();
    close_config_file(h);
    return r;
}

// Returns the message for a failed read, prefixed with the path. Read has no reason and yields the
// bare path.
std::string unread_reason(const std::string& path, const CliConfigRead& r) {
    switch (r.result) {
        case CliConfigRead::Result::Read: break;
        case CliConfigRead::Result::NoSuchFile: return path + ": no such file";
        case CliConfigRead::Result::Folder: return path + ": is a folder, not a configuration file";
        case CliConfigRead::Result::PermissionDenied: return path + ": permission denied";
        case CliConfigRead::Result::Unreadable: return path + ": cannot be read";
        case CliConfigRead::Result::NotConfigFile: return path + ": not a configuration file";
    }
    return path;
}

// Writes at most two lines to err: one for missing blocks and one for damaged blocks, each naming
// the command and the path. Nothing is written when both lists are empty.
void report_incomplete_blocks(const CliArgs& args, const std::string& path, const CliConfigRead& r,
                              std::ostream& err) {
    if (!r.missing.empty())
        err << "ondrel-cli " << args.command() << ": " << path << ": missing blocks: " << joined(r.missing)
            << " (their defaults are shown)\n";
    if (!r.damaged.empty())
        err << "ondrel-cli " << args.command() << ": " << path << ": damaged blocks: " << joined(r.damaged)
            << " (their defaults are shown)\n";
}

}  // namespace ondrel
