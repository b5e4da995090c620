// A warning about something the operation goes on with (the unit's firmware is older or newer than
// this program expects). It is shown as a warning box, but it does not make the operation fail: a front
// end that turns shown warnings into a failure (the command line's exit status) takes it apart.
#pragma once

#include <QString>

#include "core/ops/operator.h"

namespace ondrel {

// An operator that shows cautions in its own way implements this beside Operator.
class CautionSink {
public:
    virtual ~CautionSink() = default;
    virtual void caution(const QString& text, const QString& title) = 0;
};

inline void show_caution(Operator* op, const QString& text, const QString& title) {
    if (!op) return;
    if (auto* sink = dynamic_cast<CautionSink*>(op)) sink->caution(text, title);
    else op->message(text, title, Operator::Icon::Warning);
}

}  // namespace ondrel
