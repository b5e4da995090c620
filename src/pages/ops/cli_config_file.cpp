#include "pages/ops/cli_config_file.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/ops/cli_args.h"
#include "config/config_container.h"

namespace ondrel {

namespace {

CliConfigRead::Result why_not_opened(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) return CliConfigRead::Result::NoSuchFile;
    if (info.isDir()) return CliConfigRead::Result::Folder;
    // Never opened to find out more: a FIFO would block the open.
    if (!info.isFile()) return CliConfigRead::Result::NotRegularFile;
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno == EACCES || errno == EPERM ? CliConfigRead::Result::PermissionDenied : CliConfigRead::Result::Unreadable;
    std::fclose(f);
    return CliConfigRead::Result::NotConfigFile;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

}  // namespace

CliConfigRead read_config_file(const std::string& path, SiteConfig& cfg) {
    CliConfigRead r;
    cfg.set_defaults();
    ConfigFileHandle h;
    if (!open_for_reading(path, h)) {
        if (auto conflict = take_lock_conflict()) {
            r.result = CliConfigRead::Result::Locked;
            r.lock = describe_lock_conflict(*conflict);
            return r;
        }
        // A file of the header alone is a configuration file without blocks.
        if (!is_header_only_config_file(path)) {
            r.result = why_not_opened(path);
            return r;
        }
        cfg.load_header_only();
    } else {
        cfg.load_blocks(h);
        close_config_file(h);
        if (auto conflict = take_lock_conflict()) {
            r.result = CliConfigRead::Result::Locked;
            r.lock = describe_lock_conflict(*conflict);
            return r;
        }
    }
    r.missing = cfg.gap_names(false);
    r.damaged = cfg.gap_names(true);
    return r;
}

std::string unread_reason(const std::string& path, const CliConfigRead& r) {
    switch (r.result) {
        case CliConfigRead::Result::Read: break;
        case CliConfigRead::Result::NoSuchFile: return path + ": no such file";
        case CliConfigRead::Result::Folder: return path + ": is a folder, not a configuration file";
        case CliConfigRead::Result::PermissionDenied: return path + ": permission denied";
        case CliConfigRead::Result::Unreadable: return path + ": cannot be read";
        case CliConfigRead::Result::NotConfigFile: return path + ": not a configuration file";
        case CliConfigRead::Result::NotRegularFile: return path + ": not a regular file";
        case CliConfigRead::Result::Locked: return r.lock;
    }
    return path;
}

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
