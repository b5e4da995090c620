// Everything an operation works on: the folders, the application state, the one in-memory
// configuration, the window view model and the operator seam. One instance per running application.
#pragma once

#include <memory>

#include "core/app_state.h"
#include "core/ops/component_declarations.h"
#include "core/ops/operator.h"
#include "core/ops/view_model.h"
#include "config/site_config.h"

namespace ondrel {

struct AppContext {
    // Every module's components are declared before anything names them.
    AppContext() { declare_all_components(vm); }
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    AppFolders folders;
    AppState state;
    std::unique_ptr<SiteConfig> config = std::make_unique<SiteConfig>();
    ViewModel vm;
    Operator* op = nullptr;

    Component& c(const QString& name) { return vm[name]; }
    SiteConfig& cfg() { return *config; }
};

}  // namespace ondrel
