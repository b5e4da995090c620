// The pattern every operation that talks to a unit follows, on every exit path.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/ops/app_context.h"
#include "core/ops/unit_operation_view.h"

namespace ondrel {

// The constructor connects, reports that it holds the unit, writes pending configuration changes
// (with save_changes, the site's write-back) and logs on with the unit's password
// (unit_link_settings); the destructor logs off, drops a TCP link and reports the unit released. A
// connect that fails reports nothing.
class UnitOperation {
public:
    // view: who shows it; none given, the busy panel.
    UnitOperation(AppContext& ctx, const QString& busy_text, const std::function<bool(AppContext&)>& save_changes,
                  bool with_log_on = true, UnitOperationView* view = nullptr);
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
