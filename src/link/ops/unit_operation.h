// The pattern every operation that talks to a unit follows, on every exit path.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/ops/app_context.h"

namespace ondrel {

// The constructor connects, disables the pages, shows the busy dialog, writes pending configuration
// changes (with save_changes, the site's write-back) and logs on with the main page's password; the
// destructor logs off, drops a TCP link, hides the dialog and enables the pages.
class UnitOperation {
public:
    UnitOperation(AppContext& ctx, const QString& busy_text, const std::function<bool(AppContext&)>& save_changes,
                  bool with_log_on = true);
    ~UnitOperation();
    UnitOperation(const UnitOperation&) = delete;
    UnitOperation& operator=(const UnitOperation&) = delete;
    // Connected, and logged on when asked.
    bool ready() const { return ready_; }
    std::int32_t session() const { return session_; }

private:
    AppContext& ctx_;
    bool ready_ = false;
    bool connected_ = false;
    std::int32_t session_ = 0;
};

}  // namespace ondrel
