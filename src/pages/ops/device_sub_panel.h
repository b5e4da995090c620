// A panel opened from a device panel that is open (the SCTE-18 recipient's descriptors, exceptions and
// locations): the open panel steps aside while it shows, and comes back on every way out. The page
// control stays disabled and the dialog visible throughout, as the outer editor holds them.
#pragma once

#include "core/ops/dialog_panel.h"
#include "pages/ops/modal_editor.h"

namespace ondrel {

class SubPanelSession {
public:
    SubPanelSession(AppContext& ctx, const QString& over, const EditorPanel& p) : ctx_(ctx), over_(over), p_(p) {
        ctx_.c(over_).setVisible(false);
        ctx_.c(p_.panel).setVisible(true);
    }
    ~SubPanelSession() {
        ctx_.c(p_.panel).setVisible(false);
        ctx_.c(over_).setVisible(true);
    }
    SubPanelSession(const SubPanelSession&) = delete;
    SubPanelSession& operator=(const SubPanelSession&) = delete;

    // Waits for the operator: true when the panel was accepted, false when cancelled.
    bool wait() { return run_dialog_panel(ctx_, p_.panel, p_.accept, DialogPanelOptions::kept_shown(p_.dialog)) > 0; }

private:
    AppContext& ctx_;
    QString over_;
    EditorPanel p_;
};

}  // namespace ondrel
