// What the network device list editors (IP switches, SNMP trap servers, SCTE-18 recipients, vision
// overlay devices) do the same way around their panels:
// - Add refuses a full list with its limit message; otherwise a new record is edited and stored.
// - Edit takes the selected row's record and stores the edited copy only when it changed, so an
//   unchanged record marks nothing.
// - Storing puts the record into its slot (a new one into the slot the block chooses), then normalises
//   the table: the units read a device table's first `count` entries, so the entries stay packed at
//   the front. The block is marked changed and the grid refilled; a put the block refuses shows the
//   list's failure message instead.
// - Delete removes the selected record.
//
// Traits gives the list's own parts:
//   using Block, Entry;
//   static const DeviceListNames names;  static const DeviceListMessages messages;
//   static Block& block(AppContext&);
//   static bool full(const Block&);
//   static Entry new_entry();
//   static const Entry& entry(const Block&, int slot);
//   static bool edit(AppContext&, Entry&, int slot, const QString& error_title);  // the panel
//   static int put(Block&, const Entry&, int slot);                                // the slot, or -1
//   static void erase(Block&, int slot);
//   static void normalise(Block&);
//   static void fill_grid(AppContext&);
//   optional: static void after_store(AppContext&, const Block&, const Entry&);
#pragma once

#include <QObject>
#include <QString>

#include "core/ops/app_context.h"
#include "pages/ops/device_editors.h"
#include "pages/ops/modal_editor.h"
#include "pages/ops/settings_page.h"

namespace ondrel {

// The list page's components.
struct DeviceListNames {
    QString grid, add, edit, remove;
};

struct DeviceListMessages {
    QString limit, limit_title;
    // Titles of the panel's validation message and of the failure message, when adding or modifying.
    QString add_title, modify_title;
    QString add_failed, modify_failed;
};

template <class Traits>
class DeviceListEditor {
public:
    using Block = typename Traits::Block;
    using Entry = typename Traits::Entry;

    static void add(AppContext& ctx) {
        const DeviceListMessages& m = Traits::messages;
        if (Traits::full(Traits::block(ctx))) {
            if (ctx.op) ctx.op->message(m.limit, m.limit_title, Operator::Icon::Warning);
            return;
        }
        Entry e = Traits::new_entry();
        if (!Traits::edit(ctx, e, -1, m.add_title)) return;
        if (!store(ctx, e, -1) && ctx.op) ctx.op->message(m.add_failed, m.add_title, Operator::Icon::Error);
    }

    static void edit(AppContext& ctx) {
        const DeviceListMessages& m = Traits::messages;
        const int slot = selected_device(ctx, Traits::names.grid);
        if (slot < 0) return;
        const Entry stored = Traits::entry(Traits::block(ctx), slot);
        Entry e = stored;
        if (!Traits::edit(ctx, e, slot, m.modify_title) || e == stored) return;
        if (!store(ctx, e, slot) && ctx.op) ctx.op->message(m.modify_failed, m.modify_title, Operator::Icon::Error);
    }

    static void remove(AppContext& ctx) {
        const int slot = selected_device(ctx, Traits::names.grid);
        if (slot < 0) return;
        Block& block = Traits::block(ctx);
        Traits::erase(block, slot);
        mark_changed(ctx, block);
        Traits::fill_grid(ctx);
    }

    // The add, edit and delete buttons, a double-click on a row, Enter and Delete in the grid.
    static void wire_buttons(AppContext& ctx) {
        const DeviceListNames& n = Traits::names;
        ctx.vm.declare({n.grid, n.add, n.edit, n.remove});
        AppContext* c = &ctx;
        QObject::connect(&ctx.c(n.add), &Component::clicked, &ctx.vm, [c] { add(*c); });
        QObject::connect(&ctx.c(n.edit), &Component::clicked, &ctx.vm, [c] { edit(*c); });
        QObject::connect(&ctx.c(n.remove), &Component::clicked, &ctx.vm, [c] { remove(*c); });
        QObject::connect(&ctx.c(n.grid), &Component::doubleClicked, &ctx.vm, [c] { edit(*c); });
        wire_grid_keys(ctx, n.grid, [c] { edit(*c); }, [c] { remove(*c); });
    }

private:
    static bool store(AppContext& ctx, const Entry& e, int slot) {
        Block& block = Traits::block(ctx);
        if (Traits::put(block, e, slot) < 0) return false;
        Traits::normalise(block);
        mark_changed(ctx, block);
        Traits::fill_grid(ctx);
        if constexpr (requires { Traits::after_store(ctx, block, e); }) Traits::after_store(ctx, block, e);
        return true;
    }
};

}  // namespace ondrel
