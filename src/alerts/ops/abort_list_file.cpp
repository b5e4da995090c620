#include "alerts/ops/abort_list_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/file_io.h"

namespace ondrel {
namespace {

// No header count names more than this: anything behind it cannot be part of a list.
constexpr std::int64_t kLargestListFile = kAbortFileHeaderSize + 65535 * kAbortEntrySize;

QRegularExpression copy_name_pattern() { return QRegularExpression(R"(^site_info_\d{8}_\d{6}_\d{3}(_\d+)?\.dat$)"); }

void prune_copies(const QString& folder) {
    const QRegularExpression pattern = copy_name_pattern();
    QStringList names;
    for (const QString& name : QDir(folder).entryList({"site_info_*.dat"}, QDir::Files, QDir::Name))
        if (pattern.match(name).hasMatch()) names << name;
    for (qsizetype i = 0; i + kAbortListCopiesKept < names.size(); ++i) QFile::remove(folder + names[i]);
}

// The file's bytes, read without waiting on anything that is not a regular file (a FIFO would block
// the open); nullopt when it cannot be read. At most what a list file can hold.
std::optional<std::string> read_list_bytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(st.st_size, kLargestListFile)), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == bytes.size()) out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

}  // namespace

std::string abort_list_path(const std::string& app_folder) { return app_folder + kAbortListFileName; }

std::string abort_list_copy_folder(const std::string& app_folder) { return app_folder + "Configs/Backup/"; }

std::optional<std::string> keep_abort_list_copy(const std::string& app_folder) {
    const std::string source = abort_list_path(app_folder);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    const auto bytes = read_list_bytes(source);
    const QString folder = QString::fromStdString(abort_list_copy_folder(app_folder));
    if (!bytes || !QDir().mkpath(folder)) return std::nullopt;
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_zzz");
    // Created only where no file is, so two writers at the same moment never share a copy.
    auto written = write_numbered_copy((folder + "site_info_" + stamp).toStdString(), ".dat", bytes->data(), bytes->size());
    if (written) prune_copies(folder);
    return written;
}

bool write_abort_list(const std::string& app_folder, AbortList& list, std::string* why) {
    const std::string path = abort_list_path(app_folder);
    if (!keep_abort_list_copy(app_folder)) {
        if (why) *why = "no copy of " + path + " could be kept in " + abort_list_copy_folder(app_folder) +
                        ", so it was not written over";
        return false;
    }
    list.recount();
    if (!list.write_file(path)) {
        if (why) *why = "cannot write " + path;
        return false;
    }
    list.set_read_whole();
    return true;
}

std::string abort_list_damage_text(const std::string& path, const AbortListReading& reading) {
    return path + " is damaged: " + reading.problem;
}

}  // namespace ondrel
