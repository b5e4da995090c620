// The pattern every operation that talks to a unit follows, on every exit path.
#pragma once

#include <QString>
#include <cstdint>

#include "app/ops/app_context.h"

namespace ondrel {

// Whoever shows the operator that an operation holds the unit. The window's (and the command line's)
// is the busy panel's (busy_panel_unit_view, src/app/ops/busy_panel.h).
class UnitOperationView {
public:
    virtual ~UnitOperationView() = default;
    // The operation reached the unit and holds it; busy_text says what it does.
    virtual void holding(AppContext& ctx, const QString& busy_text) = 0;
    // It let the unit go: logged off, a TCP link dropped.
    virtual void released(AppContext& ctx) = 0;
};

// The constructor connects, reports that it holds the unit, writes pending configuration changes and
// logs on with the unit's password (unit_link_settings); the destructor logs off, drops a TCP link and
// reports the unit released. A connect that fails reports nothing.
class UnitOperation {
public:
    // view: who shows it; none given, the busy panel.
    UnitOperation(AppContext& ctx, const QString& busy_text, bool with_log_on = true,
                  UnitOperationView* view = nullptr);
    ~UnitOperation();
    UnitOperation(const UnitOperation&) = delete;
    UnitOperation& operator=(const UnitOperation&) = delete;
    // Connected, and logged on when asked.
    bool ready() const { return ready_; }
    // Connected: the unit is held until the destructor.
    bool holding() const { return connected_; }
    std::int32_t session() const { return session_; }

private:
    AppContext& ctx_;
    UnitOperationView& view_;
    bool ready_ = false;
    bool connected_ = false;
    std::int32_t session_ = 0;
};

}  // namespace ondrel
