#include "core/ops/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>

#include "core/ops/event_pump.h"
#include "core/ticks.h"

namespace ondrel {

std::unique_ptr<QLockFile> claim_single_instance(const QString& app_folder) {
    auto lock = std::make_unique<QLockFile>(QDir(app_folder).filePath(".ondrel.lock"));
    // A lock left by a copy that crashed is stale and is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

std::unique_ptr<QLockFile> claim_single_instance_in_turn(const QString& app_folder, int wait_ms) {
    // The holder's lock file going away changes the folder: each change is a moment to try again, so
    // the wait needs no polling. The watch starts before the first try, so no release is missed.
    QFileSystemWatcher watcher({app_folder});
    bool changed = false;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&changed] { changed = true; });
    const std::uint32_t since = tick_ms();
    for (;;) {
        changed = false;
        if (auto lock = claim_single_instance(app_folder)) return lock;
        QLockFile probe(QDir(app_folder).filePath(".ondrel.lock"));
        qint64 pid = 0;
        QString host, holder;
        if (probe.getLockInfo(&pid, &host, &holder) && holder != QCoreApplication::applicationName()) return nullptr;
        const std::uint32_t spent = elapsed_ms(since);
        if (spent >= static_cast<std::uint32_t>(wait_ms)) return nullptr;
        EventPump::wait_until([&changed] { return changed; }, static_cast<int>(static_cast<std::uint32_t>(wait_ms) - spent));
    }
}

}  // namespace ondrel
