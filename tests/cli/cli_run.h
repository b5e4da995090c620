// Runs ondrel-cli as operators and scripts run it: a separate process.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <map>
#include <string>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/ops/event_pump.h"
#include "support/app_fixture.h"
#include "support/cli_environment.h"

namespace ondrel::testing {

struct CliRun {
    int status = -1;
    std::string out, err;
};

struct CliRunOptions {
    QString working_folder;
    // Run without the superuser's right to read and write any file, so file permissions count even
    // when the tests run as root.
    bool as_plain_user = false;
    // Settings of this run's environment beside cli_environment()'s, as NAME=VALUE.
    QStringList environment = {};
};

inline CliRun run_cli(const QStringList& args, const CliRunOptions& options = {}) {
    qt_app();
    QProcess p;
    if (!options.working_folder.isEmpty()) p.setWorkingDirectory(options.working_folder);
    if (options.as_plain_user && ::geteuid() == 0) {
        p.setChildProcessModifier([] {
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        });
    }
    QProcessEnvironment env = cli_environment();
    for (const QString& setting : options.environment)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    // The event loop keeps running: a unit served by the test process answers meanwhile.
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every file under a folder with its size and time of change: equal snapshots mean nothing was
// created, removed or written.
inline std::map<QString, std::pair<qint64, qint64>> folder_snapshot(const QString& folder) {
    std::map<QString, std::pair<qint64, qint64>> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files[info.filePath()] = {info.size(), info.lastModified().toMSecsSinceEpoch()};
    }
    return files;
}

}  // namespace ondrel::testing
