// The widget tests of this program need a QApplication (on the offscreen platform), made before any test.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
    }
};

[[maybe_unused]] const auto* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

}  // namespace
