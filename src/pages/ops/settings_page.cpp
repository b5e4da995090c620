#include "pages/ops/settings_page.h"

#include <map>

#include "app/ops/startup.h"

namespace ondrel {

PagesState& pages_state(AppContext& ctx) {
    if (auto* state = ctx.vm.session_object<PagesState>()) return *state;
    return ctx.vm.add_session_object(new PagesState);
}

bool edits_suppressed(AppContext& ctx) {
    return pages_state(ctx).filling || ctx.state.gui_loading || ctx.state.site_switching;
}

Bytes block_bytes(const ConfigBlock& b) {
    if (auto* users = dynamic_cast<const UsersBlock*>(&b)) return users->encode_plain();
    return b.encode_file();
}

void declare_page(AppContext& ctx, const SettingsPage& page) {
    QStringList names = page.other_components;
    for (const PageField& f : page.fields) names << f.component;
    ctx.vm.declare(names);
    for (const PageField& f : page.fields) set_up_control(ctx.c(f.component), f);
}

void fill_page(AppContext& ctx, const SettingsPage& page) {
    FillGuard guard(ctx);
    for (const PageField& f : page.fields) show_value(ctx.c(f.component), f, shown_value(f, ctx.cfg()));
    if (page.after_fill) page.after_fill(ctx);
}

void mark_changed(AppContext& ctx, ConfigBlock& block) {
    block.changed = true;
    if (&block == &ctx.cfg().text_ean) ctx.cfg().eas_events.changed = true;
    ctx.cfg().config_changed = true;
    show_config_changed_notice(ctx, true);
}

void store_page(AppContext& ctx, const SettingsPage& page) {
    SiteConfig& cfg = ctx.cfg();
    // The transient copies of the blocks whose mark is still clear.
    std::map<ConfigBlock*, Bytes> before;
    for (const PageField& f : page.fields) {
        ConfigBlock* b = &f.block(cfg);
        if (!before.count(b)) before[b] = b->changed ? Bytes{} : block_bytes(*b);
    }
    // Only the controls that differ from what the block shows are written, so a value the block keeps
    // outside a control's range (or fields the page does not show) survives an unrelated change.
    for (const PageField& f : page.fields) {
        QVariant now = control_value(ctx.c(f.component), f);
        if (now != shown_value(f, cfg)) f.write(cfg, now);
    }
    for (auto& [b, bytes] : before) {
        b->validate();
        if (!b->changed && block_bytes(*b) == bytes) continue;
        mark_changed(ctx, *b);
    }
    FillGuard guard(ctx);
    for (const PageField& f : page.fields) {
        Component& c = ctx.c(f.component);
        QVariant shown = shown_value(f, cfg);
        if (control_value(c, f) != shown) show_value(c, f, shown);
    }
    if (page.after_fill) page.after_fill(ctx);
}

void page_control_changed(AppContext& ctx, const SettingsPage& page, const QString& component) {
    if (edits_suppressed(ctx)) return;
    if (page.on_change) {
        FillGuard guard(ctx);
        page.on_change(ctx, component);
    }
    store_page(ctx, page);
}

}  // namespace ondrel
