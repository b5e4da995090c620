#include "pages/ops/settings_page.h"

#include <algorithm>
#include <map>

#include "core/ops/config_changed_notice.h"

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
    {
        FillGuard guard(ctx);
        for (const PageField& f : page.fields) show_value(ctx.c(f.component), f, shown_value(f, ctx.cfg()));
        if (page.after_fill) page.after_fill(ctx);
    }
    PagesState& state = pages_state(ctx);
    if (state.adopt_shown_values && adopt_shown_values(ctx, page)) state.shown_values_adopted = true;
}

bool adopt_shown_values(AppContext& ctx, const SettingsPage& page) {
    SiteConfig& cfg = ctx.cfg();
    std::vector<ConfigBlock*> blocks;
    for (const PageField& f : page.fields) {
        if (!control_cannot_show(f, cfg)) continue;
        f.write(cfg, shown_value(f, cfg));
        ConfigBlock* b = &f.block(cfg);
        if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) blocks.push_back(b);
    }
    for (ConfigBlock* b : blocks) {
        b->validate();
        mark_changed(ctx, *b);
    }
    return !blocks.empty();
}

void adopt_shown_values_on_fill(AppContext& ctx) {
    PagesState& state = pages_state(ctx);
    if (state.adopt_shown_values) return;
    state.adopt_shown_values = true;
    Component& notice = ctx.c("panel_config_changed");
    AppContext* c = &ctx;
    QObject::connect(&notice, &Component::changed, &state, [c, &notice, &state] {
        if (notice.visible() || !state.shown_values_adopted) return;
        state.shown_values_adopted = false;
        c->cfg().config_changed = true;
        notice.setVisible(true);
    });
}

namespace {

// An address typed in full that the block does not keep as typed: not an address at all, or one the
// block's rules refuse for this field (it then holds what its rules make of it).
void report_refused_address(AppContext& ctx, const PageField& f, const QString& typed) {
    if (typed.isEmpty() || !ctx.op) return;
    const std::optional<std::uint32_t> wanted = address_from_text(typed);
    const QString kept = shown_value(f, ctx.cfg()).toString();
    if (wanted && address_from_text(kept).value_or(0) == *wanted) return;
    ctx.op->message(QString("\"%1\" is not a valid %2.\n\nThe %2 %3.")
                        .arg(typed, f.label, kept.isEmpty() ? QString("is left empty") : "stays " + kept),
                    "Invalid IP Address", Operator::Icon::Warning);
}

}  // namespace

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
    // Only the controls that differ from what the block holds are written, so fields the page does not
    // show survive an unrelated change.
    // An address that does not read as one is not written: the block keeps the address it holds.
    std::vector<std::pair<const PageField*, QString>> typed_addresses;
    for (const PageField& f : page.fields) {
        QVariant now = control_value(ctx.c(f.component), f);
        // A value the control cannot show is replaced by what it shows, even when the operator left it.
        if (now == shown_value(f, cfg) && !control_cannot_show(f, cfg)) continue;
        if (f.address) {
            const QString typed = now.toString().trimmed();
            typed_addresses.emplace_back(&f, typed);
            if (!typed.isEmpty() && !address_from_text(typed)) continue;
        }
        f.write(cfg, now);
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
    for (const auto& [f, typed] : typed_addresses) report_refused_address(ctx, *f, typed);
}

void page_control_changed(AppContext& ctx, const SettingsPage& page, const QString& component) {
    if (edits_suppressed(ctx)) return;
    const PageField* changed = nullptr;
    for (const PageField& f : page.fields)
        if (f.component == component) changed = &f;
    const QVariant set = changed ? control_value(ctx.c(component), *changed) : QVariant();
    if (page.on_change) {
        FillGuard guard(ctx);
        page.on_change(ctx, component);
    }
    store_page(ctx, page);
    // A number the block's rules did not keep (a station outside its band) is not changed silently.
    if (changed && changed->kind == ControlKind::Spin && !changed->label.isEmpty() && ctx.op) {
        const QVariant now = control_value(ctx.c(component), *changed);
        if (now == set) return;
        const QString kept = changed->describe ? changed->describe(ctx.cfg()) : now.toString();
        ctx.op->message(QString("%1 is out of range for the %2.\nThe %2 is set to %3.").arg(set.toString(), changed->label, kept),
                        "Value Corrected", Operator::Icon::Warning);
    }
}

}  // namespace ondrel
