// What an operation that holds a unit reports, for whoever shows it to the operator.
#pragma once

#include <QString>

#include "core/ops/app_context.h"

namespace ondrel {

// Whoever shows the operator that an operation holds the unit. The window's (and the command line's)
// is the busy panel's (busy_panel_unit_view, src/core/ops/busy_panel.h).
class UnitOperationView {
public:
    virtual ~UnitOperationView() = default;
    // The operation reached the unit and holds it; busy_text says what it does.
    virtual void holding(AppContext& ctx, const QString& busy_text) = 0;
    // It let the unit go: logged off, a TCP link dropped.
    virtual void released(AppContext& ctx) = 0;
};

}  // namespace ondrel
