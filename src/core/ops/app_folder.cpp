/*
 * Derives a context's three folders from one application folder, made absolute and ending in '/'
 * so subfolder names append directly.
 */
#include "core/ops/app_folder.h"

#include <QDir>

namespace ondrel {

void set_app_folder(AppContext& ctx, const QString& app_folder) {
    QString folder = QDir(app_folder).absolutePath();
    if (!folder.endsWith('/')) folder += '/';
    ctx.folders.app_folder = folder.toStdString();
    ctx.folders.configs_folder = ctx.folders.app_folder + "Configs/";
    ctx.folders.logs_folder = ctx.folders.app_folder + "Logs/";
}

}  // namespace ondrel
