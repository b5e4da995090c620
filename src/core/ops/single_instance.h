// Only one copy of the application runs per application folder: a lock file there stands for the
// running copy. A second copy ends at once without showing anything.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace ondrel {

// Takes the lock of the folder; nullptr when another running copy holds it.
std::unique_ptr<QLockFile> claim_single_instance(const QString& app_folder);
// The same, waiting up to wait_ms while the holder is another run of this program (a short command
// editing the folder), so that commands started together take their turns. A folder held by the
// application itself is refused at once.
std::unique_ptr<QLockFile> claim_single_instance_in_turn(const QString& app_folder, int wait_ms);

}  // namespace ondrel
