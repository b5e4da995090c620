// The editing model shared by every settings page: fill (block → controls, with change handlers
// silenced), store (controls → block, marking only what really changed), and the change handler that
// every control of a page calls.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "core/ops/app_context.h"
#include "pages/ops/page_field.h"

namespace ondrel {

struct SettingsPage {
    QString tab;
    std::vector<PageField> fields;
    // Cross-field rules, run when the operator changed `component`, before the page is stored.
    std::function<void(AppContext&, const QString& component)> on_change;
    // What follows the values after a fill or store: enabled controls, dependent lists.
    std::function<void(AppContext&)> after_fill;
    // Other components the page owns (buttons, grids), declared with the fields.
    QStringList other_components;
};

// Editing state of the pages that the application state does not carry: the fill flag.
class PagesState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool filling = false;
    bool wired = false;
    // Set by a window that shows the pages: a fill then stores what a control shows where it cannot
    // show the block's value, and the notice stays up for it (see adopt_shown_values).
    bool adopt_shown_values = false;
    // A fill stored shown values since the notice was last hidden.
    bool shown_values_adopted = false;
};
PagesState& pages_state(AppContext& ctx);

// While a page fills, or a site loads, or the window is built, every change handler returns at once.
bool edits_suppressed(AppContext& ctx);

// Sets the fill flag for its lifetime and restores its previous value.
class FillGuard {
public:
    explicit FillGuard(AppContext& ctx) : state_(pages_state(ctx)), was_(state_.filling) { state_.filling = true; }
    ~FillGuard() { state_.filling = was_; }
    FillGuard(const FillGuard&) = delete;
    FillGuard& operator=(const FillGuard&) = delete;

private:
    PagesState& state_;
    bool was_;
};

// The bytes a store compares: the block's file form (without scrambling for the users block).
Bytes block_bytes(const ConfigBlock& b);

// Declares the page's components and sets up ranges and items.
void declare_page(AppContext& ctx, const SettingsPage& page);
void fill_page(AppContext& ctx, const SettingsPage& page);
// Rebuilds the page's blocks from the controls. A block's changed mark is set only when its bytes
// differ from the copy taken while the mark was clear; once set it stays set until the blocks are
// saved. With a mark set, config_changed is set and the notice shown. Controls whose value the
// block's normalisation corrected show the corrected value afterwards.
void store_page(AppContext& ctx, const SettingsPage& page);
// The change handler of every control of a page.
void page_control_changed(AppContext& ctx, const SettingsPage& page, const QString& component);

// Stores, for every field of the page whose control cannot show the block's value, the value the
// control shows, and marks the blocks changed (the unit is to get what the operator sees). True when
// anything was stored.
bool adopt_shown_values(AppContext& ctx, const SettingsPage& page);
// For a window that shows the pages: from now on a fill stores what a control shows where it cannot
// show the block's value, and when the notice is hidden after such a fill (a retrieve, a site switch,
// the first showing) it comes back: those values are changes the unit does not have yet.
void adopt_shown_values_on_fill(AppContext& ctx);

// Marks a block changed together with config_changed and shows the notice (list editors).
void mark_changed(AppContext& ctx, ConfigBlock& block);

}  // namespace ondrel
