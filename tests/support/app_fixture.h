// An application started in a folder of its own, driven through the view model by a scripted operator.
#pragma once

#include <QCoreApplication>
#include <memory>

#include "core/ops/app_context.h"
#include "support/scripted_operator.h"
#include "support/temp_folder.h"

namespace ondrel::testing {

// The Qt application object the operations need for their event loop; created once per test program.
QCoreApplication& qt_app();

class AppFixture {
public:
    AppFixture();
    // Runs FormCreate and FormShow in the folder.
    void start();
    // FormDestroy, then a fresh context in the same folder, started again.
    void restart();

    TempFolder folder;
    ScriptedOperator op;
    std::unique_ptr<AppContext> ctx;

    Component& c(const char* name) { return ctx->c(name); }
};

}  // namespace ondrel::testing
