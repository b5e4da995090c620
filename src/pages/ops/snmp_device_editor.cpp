// The " SNMP " page's trap server list editor and the SNMP server panel.
#include <algorithm>

#include "pages/ops/device_list_editor.h"

namespace ondrel {
namespace {

// The panel and the accept and cancel buttons that `EditorSession` shows while `show_server` fills
// the fields and `take_server` reads them back.
const EditorPanel kSnmpPanel{"panel_snmp_server", "btn_accept_snmp_cfg", "btn_cancel_snmp_cfg", kDeviceEditorDialog};

// One trap check box: its component, its caption and the mask of the `kinds` bits it stands for,
// which can be more than one bit.
struct Trap {
    const char* box;
    const char* caption;
    std::uint32_t bits;
};
const Trap kTraps[] = {
    {"cb_snmp_heartbeat", "Enable Heartbeat Trap Messages", SnmpServer::kHeartbeat},
    {"cb_snmp_fault_status", "Enable Fault && Status Trap Messages", SnmpServer::kFaultStatus},
    {"cb_snmp_eas_activation", "Enable EAS Activation Trap Messages", SnmpServer::kEasActivation},
    {"cb_snmp_eas_logging", "Enable EAS Logging Trap Messages", SnmpServer::kEasLogging},
    {"cb_snmp_alert_ready", "Send Traps when an EAS Alert is Ready", SnmpServer::kAlertReady},
};

// An address of 0 shows an empty field. A box is ticked only when every bit of its mask is set, so
// a kind with one of its two bits set shows clear.
void show_server(AppContext& ctx, const SnmpServer& s) {
    ctx.c("edit_snmp_ip").setText(s.address ? QString::fromStdString(ip_to_text(s.address)) : QString());
    ctx.c("spin_snmp_port").setPosition(s.port);
    for (const Trap& t : kTraps) ctx.c(t.box).setChecked((s.kinds & t.bits) == t.bits);
}

// False when the address is not valid or another server has it.
bool take_server(AppContext& ctx, SnmpServer& s, int slot) {
    // The typed address is trimmed first. Text that does not parse, or an address that
    // `ip_is_valid_device_address` refuses, makes the panel's values unacceptable.
    const auto ip = ip_from_text(ctx.c("edit_snmp_ip").text().trimmed().toStdString());
    if (!ip || !ip_is_valid_device_address(*ip)) return false;
    const SnmpBlock& block = ctx.cfg().snmp;
    // The slot being edited is skipped, so accepting a server with its own address again passes. A
    // slot matching no index, such as a negative one, is compared with every usable server.
    for (int i = 0; i < SnmpBlock::kServerCount; ++i)
        if (i != slot && block.servers[static_cast<std::size_t>(i)].usable() &&
            block.servers[static_cast<std::size_t>(i)].address == *ip)
            return false;
    // `s` is written only after every check has passed, so a refused panel leaves the entry as it
    // was.
    s.address = *ip;
    // `wire_snmp_editor` sets the spin's range to 1..65535, so the position fits the 16-bit port.
    s.port = static_cast<std::uint16_t>(ctx.c("spin_snmp_port").positionInRange());
    // A trap kind spans two bits; one the box did not change keeps the bits it had.
    for (const Trap& t : kTraps) {
        // Example with mask 0b11 and kinds holding only 0b01: `shown` is false. An unticked box
        // leaves 0b01 alone, and a ticked one sets both bits. A kind shown as ticked and then
        // unticked loses both bits.
        const bool shown = (s.kinds & t.bits) == t.bits;
        if (ctx.c(t.box).checked() != shown) s.kinds = shown ? (s.kinds & ~t.bits) : (s.kinds | t.bits);
    }
    return true;
}

// The traits `DeviceListEditor` is built on: component names, messages, and the block operations
// it calls for add, edit and delete.
struct SnmpList {
    using Block = SnmpBlock;
    using Entry = SnmpServer;
    static inline const DeviceListNames names{"grid_snmp", "btn_add_snmp", "btn_edit_snmp", "btn_delete_snmp"};
    static inline const DeviceListMessages messages{kSnmpLimitMessage, kSnmpTitle,         kSnmpTitle,
                                                    kSnmpTitle,        kSnmpFailedMessage, kSnmpFailedMessage};

    static Block& block(AppContext& ctx) { return ctx.cfg().snmp; }
    // Usable servers are counted across the whole array, wherever they sit.
    static bool full(const Block& b) {
        return std::count_if(b.servers.begin(), b.servers.end(), [](const SnmpServer& s) { return s.usable(); }) >=
               SnmpBlock::kServerCount;
    }
    static Entry new_entry() { return {}; }
    static const Entry& entry(const Block& b, int slot) { return b.servers[static_cast<std::size_t>(slot)]; }
    static bool edit(AppContext& ctx, Entry& s, int slot, const QString& title) {
        EditorSession session(ctx, kSnmpPanel);
        show_server(ctx, s);
        // `take_server` is the acceptance check for the panel. `kSnmpInvalidMessage` is the text
        // given with it for a refusal.
        return session.run([&] { return take_server(ctx, s, slot); }, kSnmpInvalidMessage, title);
    }
    static int put(Block& b, const Entry& s, int slot) { return b.put_server(s, slot); }
    static void erase(Block& b, int slot) { b.delete_server(slot); }
    static void normalise(Block& b) { b.normalise(); }
    static void fill_grid(AppContext& ctx) { fill_snmp_grid(ctx); }
};
using SnmpListEditor = DeviceListEditor<SnmpList>;

}  // namespace

void click_add_snmp(AppContext& ctx) { SnmpListEditor::add(ctx); }
void click_edit_snmp(AppContext& ctx) { SnmpListEditor::edit(ctx); }
void click_delete_snmp(AppContext& ctx) { SnmpListEditor::remove(ctx); }

void wire_snmp_editor(AppContext& ctx) {
    // The panel's components are declared before `ctx.c` is used on them below.
    ctx.vm.declare({"edit_snmp_ip", "spin_snmp_port"});
    SnmpListEditor::wire_buttons(ctx);
    for (const Trap& t : kTraps) {
        ctx.vm.declare({t.box});
        ctx.c(t.box).setCaption(t.caption);
    }
    wire_editor_panel(ctx, kSnmpPanel);
    ctx.c("edit_snmp_ip").setProperty("MaxLength", 16);
    ctx.c("spin_snmp_port").setRange(1, 65535);
    // The default port is set after the range, so it falls inside 1..65535.
    ctx.c("spin_snmp_port").setPosition(SnmpServer::kDefaultPort);
}

}  // namespace ondrel
