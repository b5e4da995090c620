// The pieces the advanced firmware utility's operations share: the operator's messages, pauses, and the
// temporary folder firmware is extracted into. They run under a BusyPanel.
#pragma once

#include <QFile>
#include <QString>

#include "core/ops/app_context.h"
#include "core/ops/busy_panel.h"
#include "firmware/firmware_package.h"

namespace ondrel::burn {

// A file extracted for one run, deleted when the run ends whatever its outcome.
class TemporaryFile {
public:
    TemporaryFile() = default;
    explicit TemporaryFile(QString path) : path_(std::move(path)) {}
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void reset(const QString& path) {
        remove();
        path_ = path;
    }
    const QString& path() const { return path_; }

private:
    void remove() {
        if (!path_.isEmpty()) QFile::remove(path_);
        path_.clear();
    }
    QString path_;
};

// "tmpdat/" in the application folder.
QString temporary_folder(AppContext& ctx);
// Extracts the entry into the temporary folder (as it is, or under another name without the tag in
// front); the extracted file's path when at least min_size data bytes came out whole, else empty (and
// the partial file deleted).
QString extract_to_temporary(AppContext& ctx, const firmware::FirmwarePackage& package, int entry, qint64 min_size,
                             const QString& other_name = {});

void tell(AppContext& ctx, const QString& text, const QString& title);
void warn(AppContext& ctx, const QString& text, const QString& title);
// Waits without blocking the window.
void pause(int ms);

// Uploads the network card application (the package entry, or the chosen file) by FTP to the Main
// page's address. Shows its own failures.
bool upload_card_firmware(AppContext& ctx, const firmware::FirmwarePackage* package, int entry, const QString& file,
                          const BusyPanel& busy);

}  // namespace ondrel::burn
