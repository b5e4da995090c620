// The upgrade of an older program's site database: every unit it lists becomes a site of its own.
#pragma once

#include <string>
#include <vector>

#include "core/ops/app_context.h"

namespace ondrel {

struct LegacyUnitOutcome {
    enum class Kind {
        Imported,
        FileMissing,     // the unit's configuration file is not there
        FileUnreadable,  // neither a configuration file nor an importable older one
        NameTaken,       // its name and its name + "~" + index are both sites already
        SaveFailed,      // the new site file could not be written
    };
    std::size_t index = 0;
    std::string legacy_file;  // full path
    std::string site_name;    // the site it became (or would have become)
    Kind kind = Kind::Imported;
};

struct LegacyUpgradeResult {
    bool found = false;     // the database file was there
    bool readable = false;  // it is such a database
    bool archived = false;  // it was moved into the archive folder
    std::vector<LegacyUnitOutcome> units;
    std::size_t imported() const;
};

// The folder the database and the imported older files are moved into: Configs/archive/.
std::string legacy_archive_folder(const AppContext& ctx);

// Imports every unit of the database as a site in the configuration folder, under its cleaned name
// (the primary unit as the default site), with the unit's address, port and telephone number. A name
// that is taken gets "~" + the record's index once; taken again, the unit is skipped. With archive, the
// database (also an unreadable one) and each imported unit's file are moved into the archive folder.
// The configuration in memory is left as it is: the units are converted in a configuration of their own.
LegacyUpgradeResult upgrade_legacy_site_config(AppContext& ctx, const std::string& database_file, bool archive);

// A line describing one unit's outcome, for the command line.
std::string describe(const LegacyUnitOutcome& unit);

}  // namespace ondrel
