// The abort list's file "site_info.dat" in an application folder: what a reading found, said for the
// operator, and the file's replacement, which first keeps a copy of what the file held, so a list
// written over by mistake can always be taken back.
#pragma once

#include <optional>
#include <string>

#include "alerts/abort_list.h"

namespace ondrel {

// The newest copies kept, as for a site's backups.
inline constexpr int kAbortListCopiesKept = 20;

// "site_info.dat" in the folder (a path ending with '/').
std::string abort_list_path(const std::string& app_folder);
// Where the copies go: the configuration backups' folder, "Configs/Backup/".
std::string abort_list_copy_folder(const std::string& app_folder);

// Keeps a copy of the file as it is now: "site_info_yyyyMMdd_HHmmss_zzz.dat" in the copy folder,
// owner-only, never over another copy; only the newest kAbortListCopiesKept are kept. Returns the
// copy's path, empty when there is no file to copy, nullopt when the copy could not be made.
std::optional<std::string> keep_abort_list_copy(const std::string& app_folder);

// Replaces the folder's file with the list after keeping a copy of what it held, and marks the list
// read whole. False, with the reason in why, when the copy or the write failed: the file is then as
// it was.
bool write_abort_list(const std::string& app_folder, AbortList& list, std::string* why = nullptr);

// "FILE is damaged: PROBLEM" for a reading that was not whole.
std::string abort_list_damage_text(const std::string& path, const AbortListReading& reading);

}  // namespace ondrel
