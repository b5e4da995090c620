#include "firmware/ops/burn_firmware_steps.h"

#include <QDir>

#include "core/ops/event_pump.h"

namespace ondrel::burn {

QString temporary_folder(AppContext& ctx) { return QString::fromStdString(ctx.folders.app_folder) + "tmpdat/"; }

QString extract_to_temporary(AppContext& ctx, const firmware::FirmwarePackage& package, int entry, qint64 min_size,
                             const QString& other_name) {
    if (entry < 0 || entry >= static_cast<int>(package.files.size())) return {};
    firmware::SeFileDescription e = package.files[static_cast<std::size_t>(entry)];
    if (!other_name.isEmpty()) {
        e.name = other_name.toStdString();
        e.name_length = static_cast<std::uint8_t>(e.name.size());
        e.flags = static_cast<std::uint8_t>(e.flags & ~firmware::kFlagTagInFront);
    }
    const QString folder = temporary_folder(ctx);
    QDir().mkpath(folder);
    const QString path = folder + QString::fromStdString(e.name);
    const std::uint32_t n = firmware::extract_entry(package.path, e, folder.toStdString());
    if (static_cast<qint64>(n) < min_size) {
        QFile::remove(path);
        return {};
    }
    return path;
}

void tell(AppContext& ctx, const QString& text, const QString& title) {
    if (ctx.op) ctx.op->message(text, title, Operator::Icon::Error);
}

void warn(AppContext& ctx, const QString& text, const QString& title) {
    if (ctx.op) ctx.op->message(text, title, Operator::Icon::Warning);
}

void pause(int ms) {
    if (ms > 0) EventPump::wait_until([] { return false; }, ms);
}

}  // namespace ondrel::burn
