// Export of the current site's configuration file, import of a configuration file into the current
// site, and import of an older program's site database ("KXsites.dat").
#pragma once

#include <QString>

#include "core/ops/app_context.h"
#include "sites/ops/legacy_upgrade.h"

namespace ondrel {

inline const QString kExportConfigTitle = "Export Ondrel Configuration";
inline const QString kImportConfigTitle = "Import Ondrel Configuration";
inline const QString kExportConfigFilter = "Ondrel Configuration Files|*.cfg";
inline const QString kImportConfigFilter = "Ondrel Configuration Files|*.cfg;*.dat";
inline const QString kConfigFileErrorMessage = "Error Opening Ondrel Configuration File.";
inline const QString kConfigFileErrorTitle = "Configuration File Error";
inline const QString kImportMultipleQuestion =
    " The selected file is a database of multiple Encoder/Decoder systems. \n\n This Operation will import "
    "configurations for all referenced Encoder/Decoder systems.  \n\n Select OK to Continue Importing -or- Cancel "
    "to Abort the Import Process.";
inline const QString kImportMultipleTitle = "Warning - Import Multiple Configurations";
inline const QString kImportingWait = "... Wait a Moment ...\nImporting Encoder/Decoder Configurations";

// A configuration file, or an older one that imports (a version new enough).
bool importable_config_file(const std::string& path);

// Handler of "EXPORT\r\nConfiguration" (export true) and "IMPORT\r\nConfiguration": asks for the file,
// then exports or imports.
void click_import_config(AppContext& ctx, bool export_config);

// Writes the current site's configuration (with its pending edits) to the export path of the chosen
// file (see config_export_path), replacing a file there. False, with the operator told why, when the
// name is not usable or the file cannot be written.
bool export_config_to(AppContext& ctx, const QString& chosen);

// Imports the chosen file. A configuration file (or an importable older one) replaces the current
// site's configuration and takes the site's name; the site's previous file is kept in the backup folder
// first. A file named "KXsites.dat" imports every unit it lists as sites of their own, after the
// operator confirms. False, with the operator told why, when nothing was imported; units is filled
// for a site database.
bool import_config_from(AppContext& ctx, const QString& chosen, LegacyUpgradeResult* units = nullptr);

}  // namespace ondrel
