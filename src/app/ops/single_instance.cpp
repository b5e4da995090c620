#include "app/ops/single_instance.h"

#include <QDir>

namespace ondrel {

std::unique_ptr<QLockFile> claim_single_instance(const QString& app_folder) {
    auto lock = std::make_unique<QLockFile>(QDir(app_folder).filePath(".ondrel.lock"));
    // A lock left by a copy that crashed is stale and is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

}  // namespace ondrel
