// Binds every widget of a page laid out in a form file to the view-model component of the same name,
// choosing the binding by the widget's class. A page therefore costs its layout and its own rules.
//
// A widget whose component is not declared yet is left alone (with a debug note) and bound the moment
// a module declares the component, so a layout may name components its model does not have yet.
#pragma once

#include <functional>

#include "core/ops/view_model.h"

class QWidget;

namespace ondrel::ui {

// True for the object names that name components (prefixes such as btn, cb, combo, edit, spin, list,
// grid, panel, label, vol, rad …); layout-only widgets carry other names.
bool names_component(const QString& object_name);

// Binds the named widgets under root (root itself excluded).
void bind_named_widgets(QWidget* root, ViewModel& vm);

// Runs bind with the component of that name now, or once a module declares it; owner ends the wait.
void when_declared(ViewModel& vm, const QString& name, QObject* owner, std::function<void(Component&)> bind);

}  // namespace ondrel::ui
