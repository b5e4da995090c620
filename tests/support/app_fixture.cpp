/*
 * Gives each fixture a fresh context tied to its operator and temp folder; restart destroys the
 * form first, then rebuilds that context and starts it.
 */
#include "support/app_fixture.h"

#include "app/ops/startup.h"

namespace ondrel::testing {

QCoreApplication& qt_app() {
    static int argc = 1;
    static char name[] = "ondrel-tests";
    static char* argv[] = {name, nullptr};
    // Reuses any existing instance; argc and argv are static because QCoreApplication keeps
    // referring to them for as long as it lives.
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

AppFixture::AppFixture() {
    qt_app();
    ctx = std::make_unique<AppContext>();
    ctx->op = &op;
    set_app_folder(*ctx, QString::fromStdString(folder.path()));
}

void AppFixture::start() {
    form_create(*ctx);
    form_show(*ctx);
}

void AppFixture::restart() {
    form_destroy(*ctx);
    ctx = std::make_unique<AppContext>();
    ctx->op = &op;
    set_app_folder(*ctx, QString::fromStdString(folder.path()));
    start();
}

}  // namespace ondrel::testing
