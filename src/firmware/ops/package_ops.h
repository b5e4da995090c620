// The firmware package as the application finds it: upgrade files in the application folder, else the
// application's own executable.
#pragma once

#include <QString>

#include "core/ops/app_context.h"
#include "firmware/firmware_package.h"

namespace ondrel {

// The application's executable: this program, or "ondrel" beside it when this is another of the
// project's programs (the command-line tool). ONDREL_PACKAGE_EXECUTABLE names another file (tests).
QString application_executable();
// Opens the package afresh: entries (1 to 8), 0 when invalid, -1 when there is none.
int open_firmware_package(AppContext& ctx, firmware::FirmwarePackage& package);

inline const QString kNoPackageText =
    "Cannot find the Varnix Upgrade Firmware Files\n\nDownload the latest Varnix application from the Morvane \nWeb "
    "Site or contact Morvane EAS Customer Support";
inline const QString kNoPackageTitle = "Cannot find Firmware Upgrade Files";
inline const QString kCorruptPackageText =
    "Varnix Firmware Files are Corrupt\n\nDownload the latest Varnix application from the Morvane \nWeb Site or "
    "contact Morvane EAS Customer Support";
inline const QString kCorruptPackageTitle = "Corrupt Firmware Upgrade Files";

}  // namespace ondrel
