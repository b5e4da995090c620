// The Counties page: the county grid, adding counties, choosing the county of license and deleting.
#include <vector>

#include "core/ops/qt_text.h"
#include "pages/ops/list_editors.h"
#include "pages/ops/modal_editor.h"
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

const EditorPanel kCountyPanel{"panel_county_select", "btn_county_accept", "btn_county_cancel"};
constexpr int kFipsColumn = 4;
using text::utf8::q;

void fill_county_list(AppContext& ctx) {
    int state_index = ctx.c("combo_county_state").itemIndex();
    QStringList items;
    if (state_index >= 0 && state_index < static_cast<int>(state_rows().size()))
        for (const LocationRow& row : state_locations(state_rows()[static_cast<std::size_t>(state_index)].number))
            items << q(location_label(row));
    ctx.c("list_county_select").setLines(items);
    ctx.c("list_county_select").setSelected({});
    ctx.c("list_county_select").setItemIndex(-1);
}

// The codes the operator picked in the panel.
std::vector<std::uint32_t> picked_codes(AppContext& ctx) {
    int state_index = ctx.c("combo_county_state").itemIndex();
    std::vector<std::uint32_t> codes;
    if (state_index < 0 || state_index >= static_cast<int>(state_rows().size())) return codes;
    auto rows = state_locations(state_rows()[static_cast<std::size_t>(state_index)].number);
    Component& list = ctx.c("list_county_select");
    QList<int> picks = list.multiSelect() ? list.selected() : QList<int>{list.itemIndex()};
    for (int i : picks)
        if (i >= 0 && i < static_cast<int>(rows.size())) codes.push_back(rows[static_cast<std::size_t>(i)].code);
    return codes;
}

// Opens the county panel; true with the picks when the operator accepted.
bool choose_counties(AppContext& ctx, bool multiple, const QString& title, std::vector<std::uint32_t>& codes) {
    EditorSession session(ctx, kCountyPanel);
    ctx.c("label_county_select").setCaption(title);
    ctx.c("list_county_select").setMultiSelect(multiple);
    if (ctx.c("combo_county_state").itemIndex() < 0) ctx.c("combo_county_state").setItemIndex(0);
    fill_county_list(ctx);
    return session.run([&] { codes = picked_codes(ctx); return true; }, {}, {});
}

// Puts the county into entry 0, keeping the former county of license as a selected county.
bool make_county_of_license(CountiesBlock& counties, std::uint32_t code) {
    auto& e = counties.entries;
    int found = counties.find_entry(code);
    if (found == 0) return true;
    if (found > 0) {
        std::swap(e[0], e[static_cast<std::size_t>(found)]);
        return true;
    }
    CountyEntry license;
    license.code = code;
    license.state = static_cast<std::uint16_t>(code / 1000);
    license.subdivisions = kAllSubdivisions;
    if (e[0].empty()) {
        e[0] = license;
        counties.validate_entries(0);
        return true;
    }
    for (std::size_t i = 1; i < e.size(); ++i)
        if (e[i].empty()) {
            e[i] = e[0];
            e[0] = license;
            counties.validate_entries(0);
            return true;
        }
    return false;
}

}  // namespace

void fill_counties_grid(AppContext& ctx) {
    const CountiesBlock& counties = ctx.cfg().counties;
    auto& grid = ctx.c("grid_fips");
    grid.setProperty("Hint", "Selected Counties");
    grid.setColumns({"", "County of License", "Selected County", "State", "FIPS", "County Subdivisions"});
    QStringList rows;
    for (std::size_t i = 0; i < counties.entries.size(); ++i) {
        const CountyEntry& e = counties.entries[i];
        if (e.empty()) continue;
        const LocationRow* row = location_by_code(e.code);
        const StateRow* state = state_by_number(e.state);
        rows << QStringList{QString::number(i), i == 0 ? "*" : "", row ? q(row->name) : QString::number(e.code),
                            state ? q(state->name) : QString::number(e.state),
                            QString("%1").arg(e.code, 5, 10, QChar('0')), q(counties.subdivisions_text(e.code))}
                    .join('\t');
    }
    grid.setLines(rows);
    if (grid.itemIndex() >= rows.size()) grid.setItemIndex(rows.size() - 1);
}

void click_add_county(AppContext& ctx) {
    CountiesBlock& counties = ctx.cfg().counties;
    if (counties.count() >= CountiesBlock::kEntryCount) {
        if (ctx.op) ctx.op->message(kCountyLimitMessage, kCountyLimitTitle, Operator::Icon::Warning);
        return;
    }
    std::vector<std::uint32_t> codes;
    QString title = QString("Select Counties (%1 selected)").arg(counties.count());
    if (!choose_counties(ctx, true, title, codes) || codes.empty()) return;
    Bytes before = counties.encode_file();
    bool all_fitted = counties.add_locations(codes);
    if (counties.encode_file() != before) mark_changed(ctx, counties);
    if (!all_fitted && ctx.op) ctx.op->message(kCountyLimitMessage, kCountyLimitTitle, Operator::Icon::Warning);
    fill_counties_grid(ctx);
}

void click_county_of_license(AppContext& ctx) {
    std::vector<std::uint32_t> codes;
    if (!choose_counties(ctx, false, "Select the County of License", codes) || codes.empty()) return;
    CountiesBlock& counties = ctx.cfg().counties;
    Bytes before = counties.encode_file();
    if (!make_county_of_license(counties, codes.front())) {
        if (ctx.op) ctx.op->message(kCountyLimitMessage, kCountyLimitTitle, Operator::Icon::Warning);
        return;
    }
    if (counties.encode_file() != before) mark_changed(ctx, counties);
    fill_counties_grid(ctx);
}

void click_delete_county(AppContext& ctx) {
    int row = selected_row(ctx, "grid_fips");
    if (row < 0) return;
    bool ok = false;
    std::uint32_t code = grid_cell(ctx, "grid_fips", row, kFipsColumn).toUInt(&ok);
    if (!ok || !is_location_code(code)) return;
    ctx.cfg().counties.remove_entry(code);
    mark_changed(ctx, ctx.cfg().counties);
    fill_counties_grid(ctx);
}

void wire_counties_editor(AppContext& ctx) {
    ctx.vm.declare({"grid_fips", "btn_add_county", "btn_delete_county", "btn_county_of_license", "label_county_select",
                    "combo_county_state", "list_county_select"});
    wire_editor_panel(ctx, kCountyPanel);
    QStringList states;
    for (const StateRow& s : state_rows()) states << q(s.name);
    ctx.c("combo_county_state").setLines(states);
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("combo_county_state"), &Component::edited, &ctx.vm, [c] { fill_county_list(*c); });
    QObject::connect(&ctx.c("btn_add_county"), &Component::clicked, &ctx.vm, [c] { click_add_county(*c); });
    QObject::connect(&ctx.c("btn_county_of_license"), &Component::clicked, &ctx.vm,
                     [c] { click_county_of_license(*c); });
    QObject::connect(&ctx.c("btn_delete_county"), &Component::clicked, &ctx.vm, [c] { click_delete_county(*c); });
    wire_grid_keys(ctx, "grid_fips", nullptr, [c] { click_delete_county(*c); });
}

}  // namespace ondrel
