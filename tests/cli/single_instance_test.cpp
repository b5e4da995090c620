// The application as a process: first start in an empty folder, and a second copy that ends at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "core/ops/event_pump.h"
#include "support/app_fixture.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

TEST(SingleInstance, ASecondCopyInTheSameFolderEndsAtOnceShowingNothing) {
    testing::qt_app();
    testing::TempFolder dir;
    QString folder = QString::fromStdString(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString exe = QString(ONDREL_BINARY_DIR) + "/ondrel";

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {"--app-folder", folder});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString site_file = folder + "Configs/default_ondrel_config.cfg";
    // The file appears without an event of this process: look again every 20 ms.
    QTimer look_again;
    look_again.start(20);
    EventPump::wait_until([&] { return QFile::exists(site_file) || first.state() == QProcess::NotRunning; }, 20000);
    ASSERT_TRUE(QFile::exists(site_file)) << "the first copy writes the default site";

    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    second.start(exe, {"--app-folder", folder});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    first.waitForFinished(10000);
}

}  // namespace
}  // namespace ondrel
