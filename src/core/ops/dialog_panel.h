// A modal panel of a dialog: shown, announced to the operator seam, and waited for until its accept
// button's Tag is not 0 (the operator's answer: > 0 accepted, < 0 cancelled); the Tag is returned.
// Every wait for a panel's answer goes through here.
#pragma once

#include "core/ops/app_context.h"

namespace ondrel {

struct DialogPanelOptions {
    // The window that holds the panel.
    QString dialog = "Tondrel_dialog_wnd";
    // Hidden with its dialog once answered. A caller that asks again after an answer it refuses, or
    // that puts the panel away itself, keeps it shown.
    bool hide_when_answered = true;

    // A panel of the dialog that stays shown once answered.
    static DialogPanelOptions kept_shown(const QString& dialog = "Tondrel_dialog_wnd") {
        DialogPanelOptions o;
        o.dialog = dialog;
        o.hide_when_answered = false;
        return o;
    }
};

int run_dialog_panel(AppContext& ctx, const QString& panel, const QString& accept,
                     const DialogPanelOptions& options = {});

}  // namespace ondrel
