// The abort utility's list: loading and saving "site_info.dat", the panel, the grid and the entry editor.
#include <QVariant>
#include <optional>

#include "alerts/ops/abort_list_file.h"
#include "alerts/ops/abort_utility.h"
#include "config/ip_text.h"
#include "core/ops/event_pump.h"
#include "core/ops/qt_text.h"
#include "core/ops/session_state.h"
#include "pages/ops/modal_editor.h"

namespace ondrel {

// The list and its changed flag are shared by every handler in this file through the session
// state.
AbortUnits& abort_units(AppContext& ctx) { return session_state<AbortUnits>(ctx); }

namespace {

const EditorPanel kEntryPanel{"panel_endec_entry", "btn_endec_accept", "btn_endec_cancel"};
constexpr int kKeyEnter = 13, kKeyDelete = 46;

using text::local8::q;

// The list slot of the grid's selected row, or -1 when the row holds no entry.
int selected_entry(AppContext& ctx) {
    // Grid rows are written in list order, so a row is its list slot; the placeholder row of an
    // empty list gives -1 because count is 0.
    const int row = ctx.c("grid_endecs").itemIndex();
    return row >= 0 && static_cast<std::size_t>(row) < abort_units(ctx).list.count() ? row : -1;
}

void show_entry(AppContext& ctx, const AbortUnit& u) {
    ctx.c("edit_endec_name").setText(q(u.name));
    // An address of 0 shows as an empty field rather than as address text.
    ctx.c("edit_abort_endec_ip").setText(u.ip ? q(ip_to_text(u.ip)) : QString());
    Component& port = ctx.c("spin_endec_port");
    port.setRange(1, 65535);
    port.setPosition(u.port);
}

// The dialog's entry, when it is one the list may hold (its address not used by another entry).
std::optional<AbortUnit> entry_from_dialog(AppContext& ctx, int editing) {
    // A rejected dialog gives nullopt when the address is empty or not a valid device address,
    // when the port is outside 1 to 65535, or when the address is already used.
    const QString ip_text = ctx.c("edit_abort_endec_ip").text().trimmed();
    const int port = ctx.c("spin_endec_port").position();
    if (ip_text.isEmpty() || port <= 0 || port > 65535) return std::nullopt;
    const auto ip = ip_from_text(ip_text.toStdString());
    if (!ip || !ip_is_valid_device_address(*ip)) return std::nullopt;
    // find_address gets the slot being edited (-1 when adding); any slot it returns means the
    // address is taken.
    if (abort_units(ctx).list.find_address(*ip, editing) >= 0) return std::nullopt;
    AbortUnit u;
    u.ip = *ip;
    u.port = static_cast<std::uint16_t>(port);
    // The name is cut to kAbortNameCapacity characters, the same limit set as the edit's
    // MaxLength.
    u.name = ctx.c("edit_endec_name").text().left(static_cast<int>(kAbortNameCapacity)).toStdString();
    return u;
}

}  // namespace

// Each handler calls this first, so the names below resolve before ctx.c looks them up.
void declare_abort_components(ViewModel& vm) {
    vm.declare({"btn_abort_all_endecs", "btn_close_abort_utility", "panel_endec_abort", "memo_abort_status",
                "grid_endecs", "radio_btns_abort_dev", "btn_abort_endecs", "btn_test_endec_comms", "btn_add_endec",
                "btn_edit_endec", "btn_delete_endec", kEndecEditorDialog, kEntryPanel.panel, kEntryPanel.accept,
                kEntryPanel.cancel, "edit_endec_name", "edit_abort_endec_ip", "spin_endec_port", "pgcMain",
                "Tondrel_dialog_wnd", "lblWait", "btnEXT"});
}

std::string abort_list_file(const AppContext& ctx) { return abort_list_path(ctx.folders.app_folder); }

void refresh_endecs_grid(AppContext& ctx) {
    Component& grid = ctx.c("grid_endecs");
    grid.setColumns({"", "Encoder/Decoder Name", "IP Address", "Port"});
    const AbortList& list = abort_units(ctx).list;
    QStringList rows;
    for (std::size_t i = 0; i < list.count(); ++i) {
        const AbortUnit u = list.unit(i);
        // The untitled first column holds the address as 8 hex digits.
        rows << QStringList{q(hex_text(u.ip, 8)), q(u.name), q(ip_to_text(u.ip)), QString::number(u.port)}.join('\t');
    }
    // The grid always shows a row under its titles; an empty list shows it empty.
    if (rows.isEmpty()) rows << QString("\t\t\t");
    // The selection survives the refresh and is pulled back to the last row when the list shrank.
    // With 3 rows, row 2 selected and that row deleted, 2 rows remain and row 1 is selected.
    const int selected = grid.itemIndex();
    grid.setLines(rows);
    grid.setItemIndex(selected < rows.size() ? selected : rows.size() - 1);
}

void load_abort_unit_list(AppContext& ctx) {
    AbortList& list = abort_units(ctx).list;
    // Loading never writes the file. changed is cleared, so a list that is merely loaded is not
    // saved back.
    list.read_file(abort_list_file(ctx));
    list.recount();
    abort_units(ctx).changed = false;
    // The operator hears of a damaged list at once; the file is left as it is.
    if (!list.reading().whole && ctx.op)
        ctx.op->message("The Encoder/Decoder list " + q(abort_list_damage_text(abort_list_file(ctx), list.reading())) +
                            ".\n\n" + QString::number(list.count()) + kAbortListDamagedShown,
                        kAbortListSaveTitle, Operator::Icon::Warning);
}

bool save_abort_unit_list(AppContext& ctx) {
    // Nothing to write counts as success.
    if (!abort_units(ctx).changed) return true;
    AbortList& list = abort_units(ctx).list;
    list.recount();
    const std::string path = abort_list_file(ctx);
    // A file that was not read whole is written over only when the operator says so; a copy stays.
    if (!list.reading().whole &&
        (!ctx.op || !ctx.op->ask_yes_no("The Encoder/Decoder list " +
                                            q(abort_list_damage_text(path, list.reading())) + ".\n\nReplace it with the " +
                                            QString::number(list.count()) + kAbortListReplaceQuestion +
                                            q(abort_list_copy_folder(ctx.folders.app_folder)),
                                        kAbortListSaveTitle)))
        return false;
    std::string why;
    if (!write_abort_list(ctx.folders.app_folder, list, &why)) {
        if (ctx.op)
            ctx.op->message(kAbortListSaveFailedMessage + q(path) + "\n\n" + q(why), kAbortListSaveTitle,
                            Operator::Icon::Error);
        // changed stays set on failure, so the next close or exit tries the save again.
        return false;
    }
    abort_units(ctx).changed = false;
    return true;
}

// The result is dropped: at exit there is nothing left to do when the save fails.
void save_abort_unit_list_at_exit(AppContext& ctx) { save_abort_unit_list(ctx); }

void set_up_abort_utility(AppContext& ctx) {
    declare_abort_components(ctx.vm);
    wire_editor_panel(ctx, kEntryPanel);
    ctx.c("panel_endec_abort").setVisible(false);
    ctx.c("btn_abort_all_endecs").setCaption("System Wide\r\nAbort Utility");
    ctx.c("btn_close_abort_utility").setCaption("Close System Abort Utility");
    ctx.c("btn_abort_endecs").setCaption("Abort Alert in Progress");
    ctx.c("btn_test_endec_comms").setCaption("Test Communications");
    ctx.c("btn_add_endec").setCaption("Add");
    ctx.c("btn_edit_endec").setCaption("Edit");
    ctx.c("btn_delete_endec").setCaption("Delete");
    ctx.c("memo_abort_status").setCaption("Status Information");
    ctx.c("grid_endecs").setProperty("Hint", "Encoder/Decoder List");
    Component& range = ctx.c("radio_btns_abort_dev");
    range.setLines({"All Configured Encoder/Decoders", "Selected Encoder/Decoder"});
    range.setItemIndex(0);
    ctx.c("edit_endec_name").setProperty("MaxLength", static_cast<int>(kAbortNameCapacity));
    ctx.c("edit_abort_endec_ip").setProperty("MaxLength", 16);

    // The handlers keep a pointer to the context, so it must outlive the components they are
    // connected to.
    AppContext* c = &ctx;
    auto on_click = [c](const char* name, auto handler) {
        Component* button = &c->c(name);
        QObject::connect(button, &Component::clicked, button, [c, handler] { handler(*c); });
    };
    on_click("btn_abort_all_endecs", [](AppContext& x) { click_show_abort_utility(x, true); });
    on_click("btn_close_abort_utility", [](AppContext& x) { click_show_abort_utility(x, false); });
    on_click("btn_add_endec", [](AppContext& x) { click_add_endec(x, false); });
    on_click("btn_edit_endec", [](AppContext& x) { click_add_endec(x, true); });
    on_click("btn_delete_endec", click_delete_endec);
    on_click("btn_abort_endecs", [](AppContext& x) { click_system_wide_abort(x, true); });
    on_click("btn_test_endec_comms", [](AppContext& x) { click_system_wide_abort(x, false); });
    Component* grid = &ctx.c("grid_endecs");
    QObject::connect(grid, &Component::doubleClicked, grid, [c] { dblclick_endecs_grid(*c); });
    wire_grid_keys(ctx, "grid_endecs", [c] { press_key_endecs_grid(*c, kKeyEnter); },
                   [c] { press_key_endecs_grid(*c, kKeyDelete); });
    Component* memo = &ctx.c("memo_abort_status");
    QObject::connect(memo, &Component::doubleClicked, memo, [c] { dblclick_abort_status_window(*c); });

    // The list is loaded only after the components are wired, and the grid is filled from it.
    load_abort_unit_list(ctx);
    refresh_endecs_grid(ctx);
}

void click_show_abort_utility(AppContext& ctx, bool open) {
    declare_abort_components(ctx.vm);
    if (open) {
        refresh_endecs_grid(ctx);
        ctx.c("panel_endec_abort").setVisible(true);
        return;
    }
    // The panel closes even when the save is declined or fails; changed then stays set.
    if (abort_units(ctx).changed) {
        ctx.c("lblWait").setCaption(kAbortUpdatingText);
        ctx.c("Tondrel_dialog_wnd").setVisible(true);
        save_abort_unit_list(ctx);
    }
    ctx.c("panel_endec_abort").setVisible(false);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
}

void click_add_endec(AppContext& ctx, bool edit) {
    declare_abort_components(ctx.vm);
    AbortList& list = abort_units(ctx).list;
    int editing = -1;
    if (edit) {
        editing = selected_entry(ctx);
        // Editing needs a selected entry; adding needs room below kMaxAbortUnits.
        if (editing < 0) return;
    } else if (list.count() >= kMaxAbortUnits) {
        if (ctx.op) ctx.op->message(kAbortListFullMessage, kAbortListFullTitle, Operator::Icon::Warning);
        return;
    }
    const AbortUnit before = editing >= 0 ? list.unit(static_cast<std::size_t>(editing)) : AbortUnit{};
    show_entry(ctx, before);

    std::optional<AbortUnit> accepted;
    {
        EditorSession session(ctx, kEntryPanel);
        if (!session.run([&] { return (accepted = entry_from_dialog(ctx, editing)).has_value(); },
                         kAbortEntryInvalidMessage, kAbortEntryInvalidTitle))
            return;
    }
    // Either way a negative stored means the list refused the entry.
    const int stored = editing >= 0 ? (list.store_at(static_cast<std::size_t>(editing), *accepted) ? editing : -1)
                                    : list.add(*accepted);
    if (stored < 0) {
        if (ctx.op) ctx.op->message(kAbortEntryStoreMessage, kAbortUtilityTitle, Operator::Icon::Error);
        return;
    }
    const AbortUnit held = editing >= 0 ? before : AbortUnit{};
    // An edit that changed nothing leaves the flag and the grid alone.
    if (editing < 0 || held.ip != accepted->ip || held.port != accepted->port || held.name != accepted->name) {
        abort_units(ctx).changed = true;
        // Selected before the refresh, which keeps the grid's current index, so the new or edited
        // row stays selected.
        ctx.c("grid_endecs").setItemIndex(stored);
        refresh_endecs_grid(ctx);
    }
}

void click_delete_endec(AppContext& ctx) {
    declare_abort_components(ctx.vm);
    const int index = selected_entry(ctx);
    // A failed remove leaves the flag and the grid untouched.
    if (index < 0 || !abort_units(ctx).list.remove(static_cast<std::size_t>(index))) return;
    abort_units(ctx).changed = true;
    refresh_endecs_grid(ctx);
}

void dblclick_endecs_grid(AppContext& ctx) {
    declare_abort_components(ctx.vm);
    // A double-click or Enter on an entry edits it; on the placeholder row it adds one.
    click_add_endec(ctx, selected_entry(ctx) >= 0);
}

void press_key_endecs_grid(AppContext& ctx, int key) {
    if (key == kKeyDelete) click_delete_endec(ctx);
    if (key == kKeyEnter) dblclick_endecs_grid(ctx);
}

void dblclick_abort_status_window(AppContext& ctx) {
    declare_abort_components(ctx.vm);
    // A double-click clears the status window.
    ctx.c("memo_abort_status").setLines({});
}

}  // namespace ondrel
