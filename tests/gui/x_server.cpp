// The window tests run on a real X server: a private Xvfb started for this program (on a display number
// it picks itself), with the xcb platform, so widgets get real window-system events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

namespace {

class XServer : public ::testing::Environment {
public:
    void SetUp() override {
        xvfb_.setProgram("Xvfb");
        // -displayfd 1: Xvfb writes the display number it found free on its standard output.
        xvfb_.setArguments({"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        xvfb_.start();
        ASSERT_TRUE(xvfb_.waitForStarted(10000)) << "Xvfb did not start (scripts/install-deps.sh installs it)";
        QByteArray display;
        while (!display.contains('\n') && xvfb_.waitForReadyRead(10000)) display += xvfb_.readAllStandardOutput();
        display = display.trimmed();
        ASSERT_FALSE(display.isEmpty()) << "Xvfb named no display";
        qputenv("DISPLAY", ":" + display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }

    void TearDown() override {
        delete app_;
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }

private:
    QProcess xvfb_;
    QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new XServer);

}  // namespace
