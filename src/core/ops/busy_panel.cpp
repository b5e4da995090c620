/*
 * Shows the message dialog's busy panel and puts it back in two ways. A shared unit-operation view
 * toggles the panel around a held unit. A BusyPanel shows it according to its options in the
 * constructor and restores every part in the destructor. The abort flag is the ABORT button's tag:
 * it is cleared to 0 on show and set to 1 by a click.
 */
#include "core/ops/busy_panel.h"

#include <algorithm>

#include "core/ops/unit_operation_view.h"

namespace ondrel {
namespace {

class BusyPanelUnitView : public UnitOperationView {
public:
    // Clearing the tag first stops a press from an earlier operation from aborting this one.
    void holding(AppContext& ctx, const QString& busy_text) override {
        ctx.c("pgcMain").setEnabled(false);
        ctx.c("lblULoad").setCaption(busy_text);
        ctx.c("btnFAbort").setTag(0);
        ctx.c("pnlULoad").setVisible(true);
        ctx.c("Tondrel_dialog_wnd").setVisible(true);
    }
    void released(AppContext& ctx) override {
        ctx.c("pnlULoad").setVisible(false);
        ctx.c("Tondrel_dialog_wnd").setVisible(false);
        ctx.c("pgcMain").setEnabled(true);
    }
};

}  // namespace

UnitOperationView& busy_panel_unit_view() {
    static BusyPanelUnitView view;
    return view;
}

const QString BusyPanel::kRestingMessage = "... Wait a Moment ...\nUploading Data to the Encoder/Decoder";

BusyPanel::BusyPanel(AppContext& ctx, const QString& message, const Options& options)
    : ctx_(ctx), options_(options) {
    if (options_.hold_pages) ctx_.c("pgcMain").setEnabled(false);
    Component& abort = ctx_.c("btnFAbort");
    abort.setTag(0);
    abort.setVisible(options_.abort);
    if (options_.abort) {
        // The button is the connection's context object, so Qt drops the connection if the button
        // is destroyed.
        Component* button = &abort;
        abort_click_ = QObject::connect(button, &Component::clicked, button, [button] { button->setTag(1); });
    }
    ctx_.c("cbTerm").setVisible(options_.terminal_box && ctx_.c("tab_debug").visible());
    ctx_.c("barUload").setVisible(true);
    ctx_.c("lblULoad").setCaption(message);
    ctx_.c("pnlULoad").setVisible(true);
    ctx_.c("Tondrel_dialog_wnd").setVisible(true);
    if (options_.clear_terminal) ctx_.c("mmoRXtx").setLines({});
}

BusyPanel::~BusyPanel() {
    // Disconnected first, so a late click cannot set the flag again after it is cleared below.
    QObject::disconnect(abort_click_);
    ctx_.c("Tondrel_dialog_wnd").setVisible(false);
    ctx_.c("pnlULoad").setVisible(false);
    Component& abort = ctx_.c("btnFAbort");
    abort.setVisible(false);
    abort.setTag(0);
    ctx_.c("cbTerm").setVisible(false);
    ctx_.c("lblULoad").setCaption(kRestingMessage);
    // Re-enabled only if this panel disabled them, which leaves any outer hold in place.
    if (options_.hold_pages) ctx_.c("pgcMain").setEnabled(true);
}

void BusyPanel::set_message(const QString& message) { ctx_.c("lblULoad").setCaption(message); }

Component& BusyPanel::bar() const { return ctx_.c("barUload"); }

void BusyPanel::set_bar(int max, int position) {
    bar().setMax(max);
    bar().setPosition(position);
}

void BusyPanel::set_max(int max) { bar().setMax(max); }

void BusyPanel::step(int by) {
    Component& b = bar();
    // Example: with max 10 and position 8, step(5) gives 10; at 10 nothing moves.
    if (b.position() < b.max()) b.setPosition(std::min(b.max(), b.position() + by));
}

void BusyPanel::advance_to(int position) {
    Component& b = bar();
    // Example: with max 10 and position 3, advance_to(7) gives 7, while advance_to(2) or
    // advance_to(10) changes nothing.
    if (position < b.max() && b.position() < position) b.setPosition(position);
}

void BusyPanel::fill() { bar().setPosition(bar().max()); }

int BusyPanel::position() const { return bar().position(); }
int BusyPanel::max() const { return bar().max(); }

bool BusyPanel::aborted() const { return ctx_.c("btnFAbort").tag() != 0; }
void BusyPanel::abort() { ctx_.c("btnFAbort").setTag(1); }

}  // namespace ondrel
