#include "firmware/ops/burn_firmware_steps.h"

#include <QDir>

#include "app/ops/event_pump.h"

namespace ondrel::burn {

BusyDialog::BusyDialog(AppContext& ctx, const QString& text) : ctx_(ctx) {
    ctx.c("pgcMain").setEnabled(false);
    ctx.c("lblULoad").setCaption(text);
    ctx.c("barUload").setMax(100);
    ctx.c("barUload").setPosition(0);
    ctx.c("barUload").setVisible(true);
    ctx.c("btnFAbort").setTag(0);
    ctx.c("btnFAbort").setVisible(true);
    ctx.c("pnlULoad").setVisible(true);
    ctx.c("Tondrel_dialog_wnd").setVisible(true);
}

BusyDialog::~BusyDialog() {
    ctx_.c("Tondrel_dialog_wnd").setVisible(false);
    ctx_.c("pnlULoad").setVisible(false);
    ctx_.c("btnFAbort").setVisible(false);
    ctx_.c("pgcMain").setEnabled(true);
}

bool BusyDialog::aborted() const { return ctx_.c("btnFAbort").tag() != 0; }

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
