// Plain state a feature keeps beside its window components (a struct, not a component's Tag or
// caption): one value of each type per view model, made on first use and owned by it.
#pragma once

#include <QObject>

#include "core/ops/app_context.h"

namespace ondrel {

template <typename T>
class SessionValue : public QObject {
public:
    T value{};
};

template <typename T>
T& session_state(AppContext& ctx) {
    if (auto* held = ctx.vm.session_object<SessionValue<T>>()) return held->value;
    return ctx.vm.add_session_object(new SessionValue<T>).value;
}

}  // namespace ondrel
