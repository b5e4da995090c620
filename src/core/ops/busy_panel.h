// The busy panel of the message dialog ("pnlULoad" in "Tondrel_dialog_wnd"): its message "lblULoad",
// its progress bar "barUload", its "ABORT" button "btnFAbort" (whose Tag is the abort flag) and its
// "Enable Terminal" box "cbTerm". A multi-step operation holds one BusyPanel for as long as it runs;
// whichever way the operation ends, the destructor hides the dialog and puts every part back.
#pragma once

#include <QMetaObject>
#include <QString>

#include "core/ops/app_context.h"

namespace ondrel {

class UnitOperationView;

// The busy panel as the view of unit operations (UnitOperation): while one holds the unit the dialog
// shows the panel with its message and the abort flag cleared, the pages held; it is hidden again and
// the pages enabled once the operation lets the unit go.
UnitOperationView& busy_panel_unit_view();

class BusyPanel {
public:
    struct Options {
        // "ABORT" shown with its flag cleared; a press sets the flag. Off for waits that cannot be stopped.
        bool abort = true;
        // The page control disabled while the panel shows and enabled again after it.
        bool hold_pages = true;
        // "Enable Terminal" shown while the Debug tab is.
        bool terminal_box = false;
        // The terminal window "mmoRXtx" emptied, so it shows this operation's exchanges only.
        bool clear_terminal = false;
    };

    // The message a hidden panel keeps, so that a panel shown without one says something true.
    static const QString kRestingMessage;

    BusyPanel(AppContext& ctx, const QString& message, const Options& options);
    BusyPanel(AppContext& ctx, const QString& message) : BusyPanel(ctx, message, Options{}) {}
    ~BusyPanel();
    BusyPanel(const BusyPanel&) = delete;
    BusyPanel& operator=(const BusyPanel&) = delete;

    // The panel says one thing at a time: a new message replaces the one shown.
    void set_message(const QString& message);

    // The progress bar. It is left as the operation ends it: what it reached stays readable.
    void set_bar(int max, int position);
    void set_max(int max);
    // Forward by the steps, never past the end.
    void step(int by = 1);
    // Forward to the position when that is still below the end; never back.
    void advance_to(int position);
    void fill();
    int position() const;
    int max() const;
    Component& bar() const;

    // The abort flag: set by "ABORT", or by the operation itself when a failing step is to stop it.
    bool aborted() const;
    void abort();

private:
    AppContext& ctx_;
    Options options_;
    QMetaObject::Connection abort_click_;
};

}  // namespace ondrel
