// The event table of the EAS page and its editor panel.
#include <algorithm>

#include "core/ops/qt_text.h"
#include "config/event_table.h"
#include "pages/ops/list_editors.h"
#include "pages/ops/modal_editor.h"
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

// Uses EditorPanel's default dialog; wire_events_editor wires it once and click_edit_event opens
// an EditorSession on it for each edit.
const EditorPanel kEventPanel{"panel_event_config", "btn_event_accept", "btn_event_cancel"};
// Table indexes from 60 on may carry a custom three-letter code; below that the code box is
// disabled and the entry's code is never rewritten.
constexpr int kFirstCustomEntry = 60;
using text::utf8::q;

// Bit 0 of the enable flags is the event's state; bit 1 only tells that the entry is in use.
bool enabled(const EventEntry& e) { return (e.enable_flags & 1) != 0; }

// True only for exactly three characters, each in A..Z: "ABC" passes, while "AB" and "A1C" fail.
// The caller upper-cases first, so lower-case input still passes.
bool is_code(const QString& text) {
    if (text.size() != 3) return false;
    for (QChar ch : text)
        if (ch < 'A' || ch > 'Z') return false;
    return true;
}

}  // namespace

// Writes one tab-separated line per table entry. Column 0 holds the entry's table index, which
// click_edit_event parses back to find the entry. The Originator column repeats, on every row, the
// first three characters of the selected originator combo line.
void fill_events_grid(AppContext& ctx) {
    const EasEventsBlock& events = ctx.cfg().eas_events;
    QString originator = ctx.c("combo_originator").line(ctx.c("combo_originator").itemIndex()).left(3);
    auto& grid = ctx.c("grid_events");
    grid.setProperty("Hint", "EAS Events");
    grid.setColumns({"", "Code", "Event", "State", "Alert Type", "Priority", "Originator"});
    QStringList rows;
    for (std::size_t i = 0; i < kEventCodeCount; ++i) {
        const EventEntry& e = events.entries[i];
        rows << QStringList{QString::number(i), q(e.code), q(events.event_name(e.code, static_cast<int>(i))),
                            enabled(e) ? "Enabled" : "Disabled", q(alert_type_name(e.alert_type)),
                            QString::number(e.priority), originator}
                    .join('\t');
    }
    grid.setLines(rows);
    // After the lines are replaced, a selection of -1 or one past the end moves to row 0, so Edit
    // has a row to act on.
    if (grid.itemIndex() < 0 || grid.itemIndex() >= rows.size()) grid.setItemIndex(0);
}

void click_edit_event(AppContext& ctx) {
    int row = selected_row(ctx, "grid_events");
    bool ok = false;
    // The entry comes from the row's index cell, not the row number. No selection, a cell that is
    // not a number, or an index outside the table ends with the retrieve error.
    int index = row < 0 ? -1 : grid_cell(ctx, "grid_events", row, 0).toInt(&ok);
    if (!ok || index < 0 || index >= static_cast<int>(kEventCodeCount)) {
        if (ctx.op) ctx.op->message(kEventRetrieveMessage, kEventRetrieveTitle, Operator::Icon::Error);
        return;
    }
    EasEventsBlock& events = ctx.cfg().eas_events;
    const EventEntry stored = events.entries[static_cast<std::size_t>(index)];
    EventEntry edited = stored;
    bool custom_allowed = index >= kFirstCustomEntry;
    {
        // The session's scope disables the pages and shows the panel. Leaving the block, by the
        // early return or normally, hides the panel again before the grid is refilled.
        EditorSession session(ctx, kEventPanel);
        ctx.c("label_event_name").setCaption(q(stored.code) + " - " + q(events.event_name(stored.code, index)));
        ctx.c("cb_event_enabled").setChecked(enabled(stored));
        ctx.c("combo_event_alert_type").setItemIndex(stored.alert_type);
        ctx.c("spin_event_priority").setPosition(stored.priority);
        ctx.c("edit_event_code").setEnabled(custom_allowed);
        ctx.c("edit_event_code").setText(stored.custom ? q(stored.code) : QString());
        bool accepted = session.run(
            [&] {
                QString code = ctx.c("edit_event_code").text().trimmed().toUpper();
                // An empty box means the standard code; anything else must be three letters.
                // Otherwise run shows the invalid message and keeps the panel open, and nothing
                // has been written to edited yet.
                if (custom_allowed && !code.isEmpty() && !is_code(code)) return false;
                bool on = ctx.c("cb_event_enabled").checked();
                // The flags are rewritten only when the box differs from the stored state, so an
                // unchanged box keeps bit 1 and any other bits. A change replaces the whole value
                // with kEnabled or 0.
                if (on != enabled(stored)) edited.enable_flags = on ? EventEntry::kEnabled : 0;
                edited.alert_type = static_cast<std::uint8_t>(std::clamp(ctx.c("combo_event_alert_type").itemIndex(), 0, 3));
                edited.priority = static_cast<std::uint8_t>(std::clamp(ctx.c("spin_event_priority").position(), 0, 15));
                if (custom_allowed) {
                    edited.custom = code.isEmpty() ? 0 : 1;
                    // Emptying the box clears custom and restores the standard code that
                    // event_codes() holds at the same index.
                    edited.code = code.isEmpty() ? std::string(event_codes()[static_cast<std::size_t>(index)].code)
                                                 : code.toStdString();
                }
                return true;
            },
            kEventInvalidMessage, kEventInvalidTitle);
        if (!accepted) return;
        EventEntry& slot = events.entries[static_cast<std::size_t>(index)];
        slot = edited;
        // validate_events runs on the written entry before the comparison, so only a net change
        // after validation marks the block changed.
        events.validate_events(index);
        if (slot != stored) mark_changed(ctx, events);
    }
    fill_events_grid(ctx);
}

void wire_events_editor(AppContext& ctx) {
    ctx.vm.declare({"grid_events", "btn_edit_event", "label_event_name", "cb_event_enabled", "combo_event_alert_type",
                    "spin_event_priority", "edit_event_code"});
    wire_editor_panel(ctx, kEventPanel);
    ctx.c("combo_event_alert_type").setLines({"Watch", "Warning", "Statement", "Emergency"});
    ctx.c("spin_event_priority").setRange(0, 15);
    ctx.c("edit_event_code").setProperty("MaxLength", 3);
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("btn_edit_event"), &Component::clicked, &ctx.vm, [c] { click_edit_event(*c); });
    QObject::connect(&ctx.c("grid_events"), &Component::doubleClicked, &ctx.vm, [c] { click_edit_event(*c); });
    wire_grid_keys(ctx, "grid_events", [c] { click_edit_event(*c); }, nullptr);
}

}  // namespace ondrel
