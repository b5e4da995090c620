// Only one copy of the application runs per application folder: a lock file there stands for the
// running copy. A second copy ends at once without showing anything.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace ondrel {

// Takes the lock of the folder; nullptr when another running copy holds it.
std::unique_ptr<QLockFile> claim_single_instance(const QString& app_folder);

}  // namespace ondrel
