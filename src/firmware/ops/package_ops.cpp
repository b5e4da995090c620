/*
 * Finds the executable that carries the firmware package and opens the package from it and the
 * application folder; open_firmware_package only passes both to firmware::open_package and returns
 * its result unchanged.
 */
#include "firmware/ops/package_ops.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ondrel {

QString application_executable() {
    const QString forced = qEnvironmentVariable("ONDREL_PACKAGE_EXECUTABLE");
    if (!forced.isEmpty()) return forced;
    // applicationFilePath needs a QCoreApplication, so without one the running binary is found
    // through the Linux /proc/self/exe link.
    QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QFileInfo("/proc/self/exe").canonicalFilePath();
    QFileInfo info(self);
    // A program already named "ondrel" is used as is; otherwise an "ondrel" beside it wins,
    // falling back to this program when there is none.
    if (info.fileName() == "ondrel") return self;
    QString beside = info.absolutePath() + "/ondrel";
    return QFileInfo::exists(beside) ? beside : self;
}

int open_firmware_package(AppContext& ctx, firmware::FirmwarePackage& package) {
    return firmware::open_package(ctx.folders.app_folder, application_executable().toStdString(), package);
}

}  // namespace ondrel
