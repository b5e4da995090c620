// The " SNMP " page's trap server list editor and the SNMP server panel.
#include <algorithm>

#include "pages/ops/device_editors.h"
#include "pages/ops/modal_editor.h"
#include "pages/ops/settings_page.h"

namespace ondrel {
namespace {

const EditorPanel kSnmpPanel{"panel_snmp_server", "btn_accept_snmp_cfg", "btn_cancel_snmp_cfg", kDeviceEditorDialog};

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

void show_server(AppContext& ctx, const SnmpServer& s) {
    ctx.c("edit_snmp_ip").setText(s.address ? QString::fromStdString(ip_to_text(s.address)) : QString());
    ctx.c("spin_snmp_port").setPosition(s.port);
    for (const Trap& t : kTraps) ctx.c(t.box).setChecked((s.kinds & t.bits) == t.bits);
}

// False when the address is not valid or another server has it.
bool take_server(AppContext& ctx, SnmpServer& s, int slot) {
    const auto ip = ip_from_text(ctx.c("edit_snmp_ip").text().trimmed().toStdString());
    if (!ip || !ip_is_valid_device_address(*ip)) return false;
    const SnmpBlock& block = ctx.cfg().snmp;
    for (int i = 0; i < SnmpBlock::kServerCount; ++i)
        if (i != slot && block.servers[static_cast<std::size_t>(i)].usable() &&
            block.servers[static_cast<std::size_t>(i)].address == *ip)
            return false;
    s.address = *ip;
    s.port = static_cast<std::uint16_t>(ctx.c("spin_snmp_port").positionInRange());
    // A trap kind spans two bits; one the box did not change keeps the bits it had.
    for (const Trap& t : kTraps) {
        const bool shown = (s.kinds & t.bits) == t.bits;
        if (ctx.c(t.box).checked() != shown) s.kinds = shown ? (s.kinds & ~t.bits) : (s.kinds | t.bits);
    }
    return true;
}

bool edit_server(AppContext& ctx, SnmpServer& s, int slot) {
    EditorSession session(ctx, kSnmpPanel);
    show_server(ctx, s);
    return session.run([&] { return take_server(ctx, s, slot); }, kSnmpInvalidMessage, kSnmpTitle);
}

void store(AppContext& ctx, const SnmpServer& s, int slot) {
    SnmpBlock& block = ctx.cfg().snmp;
    if (block.put_server(s, slot) < 0) {
        if (ctx.op) ctx.op->message(kSnmpFailedMessage, kSnmpTitle, Operator::Icon::Error);
        return;
    }
    block.validate();
    mark_changed(ctx, block);
    fill_snmp_grid(ctx);
}

}  // namespace

void click_add_snmp(AppContext& ctx) {
    const SnmpBlock& block = ctx.cfg().snmp;
    const auto used = std::count_if(block.servers.begin(), block.servers.end(), [](const SnmpServer& s) { return s.usable(); });
    if (used >= SnmpBlock::kServerCount) {
        if (ctx.op) ctx.op->message(kSnmpLimitMessage, kSnmpTitle, Operator::Icon::Warning);
        return;
    }
    SnmpServer s;
    if (edit_server(ctx, s, -1)) store(ctx, s, -1);
}

void click_edit_snmp(AppContext& ctx) {
    const int slot = selected_device(ctx, "grid_snmp");
    if (slot < 0) return;
    const SnmpServer stored = ctx.cfg().snmp.servers[static_cast<std::size_t>(slot)];
    SnmpServer s = stored;
    if (edit_server(ctx, s, slot) && !(s == stored)) store(ctx, s, slot);
}

void click_delete_snmp(AppContext& ctx) {
    const int slot = selected_device(ctx, "grid_snmp");
    if (slot < 0) return;
    SnmpBlock& block = ctx.cfg().snmp;
    block.delete_server(slot);
    mark_changed(ctx, block);
    fill_snmp_grid(ctx);
}

void wire_snmp_editor(AppContext& ctx) {
    ctx.vm.declare({"grid_snmp", "btn_add_snmp", "btn_edit_snmp", "btn_delete_snmp", "edit_snmp_ip", "spin_snmp_port"});
    for (const Trap& t : kTraps) {
        ctx.vm.declare({t.box});
        ctx.c(t.box).setCaption(t.caption);
    }
    wire_editor_panel(ctx, kSnmpPanel);
    ctx.c("edit_snmp_ip").setProperty("MaxLength", 16);
    ctx.c("spin_snmp_port").setRange(1, 65535);
    ctx.c("spin_snmp_port").setPosition(SnmpServer::kDefaultPort);
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("btn_add_snmp"), &Component::clicked, &ctx.vm, [c] { click_add_snmp(*c); });
    QObject::connect(&ctx.c("btn_edit_snmp"), &Component::clicked, &ctx.vm, [c] { click_edit_snmp(*c); });
    QObject::connect(&ctx.c("btn_delete_snmp"), &Component::clicked, &ctx.vm, [c] { click_delete_snmp(*c); });
    QObject::connect(&ctx.c("grid_snmp"), &Component::doubleClicked, &ctx.vm, [c] { click_edit_snmp(*c); });
    wire_grid_keys(ctx, "grid_snmp", [c] { click_edit_snmp(*c); }, [c] { click_delete_snmp(*c); });
}

}  // namespace ondrel
