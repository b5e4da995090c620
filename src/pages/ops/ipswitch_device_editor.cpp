// The "IP Switch " page's device list editor and the IP switch panel.
#include <algorithm>

#include "pages/ops/device_editors.h"
#include "pages/ops/modal_editor.h"
#include "pages/ops/settings_page.h"

namespace ondrel {
namespace {

const EditorPanel kIpSwitchPanel{"panel_ipgpo_device", "btn_accept_ipgpo_cfg", "btn_cancel_ipgpo_cfg",
                                 kDeviceEditorDialog};

void show_device(AppContext& ctx, const IpSwitchDevice& d) {
    ctx.c("edit_ipgpo_name").setText(QString::fromStdString(d.name));
    ctx.c("edit_ipgpo_ip").setText(d.ip ? QString::fromStdString(ip_to_text(d.ip)) : QString());
    ctx.c("spin_ipgpo_port").setPosition(static_cast<int>(d.port ? d.port : IpSwitchBlock::kDefaultPort));
    show_locations(ctx, "list_ipgpo_fips", "cb_ipgpo_all_fips", d.locations);
}

// False for an address that is not valid or another switch has, or when no location is enabled.
bool take_device(AppContext& ctx, IpSwitchDevice& d, int slot) {
    const auto ip = ip_from_text(ctx.c("edit_ipgpo_ip").text().trimmed().toStdString());
    if (!ip || !ip_is_valid_device_address(*ip) || ctx.cfg().ip_switch.find_device(*ip, slot) >= 0) return false;
    bool none_ticked = false;
    LocationList codes = take_locations(ctx, "list_ipgpo_fips", "cb_ipgpo_all_fips", none_ticked);
    if (none_ticked) return false;
    d.name = ctx.c("edit_ipgpo_name").text().left(31).toStdString();
    d.ip = *ip;
    d.port = static_cast<std::uint32_t>(ctx.c("spin_ipgpo_port").positionInRange());
    d.locations = codes;
    d.location_count = recount_locations(d.locations, true);
    return true;
}

bool edit_device(AppContext& ctx, IpSwitchDevice& d, int slot) {
    EditorSession session(ctx, kIpSwitchPanel);
    show_device(ctx, d);
    return session.run([&] { return take_device(ctx, d, slot); }, kIpSwitchInvalidMessage, kIpSwitchTitle);
}

void store(AppContext& ctx, const IpSwitchDevice& d, int slot) {
    IpSwitchBlock& block = ctx.cfg().ip_switch;
    if (block.put_device(d, slot) < 0) {
        if (ctx.op) ctx.op->message(kIpSwitchFailedMessage, kIpSwitchTitle, Operator::Icon::Error);
        return;
    }
    block.normalise();
    mark_changed(ctx, block);
    fill_ipgpo_grid(ctx);
}

}  // namespace

void click_add_ipgpo(AppContext& ctx) {
    const IpSwitchBlock& block = ctx.cfg().ip_switch;
    if (device_table::count_valid(std::span<const IpSwitchDevice>(block.devices)) >= IpSwitchBlock::kMaxDevices) {
        if (ctx.op) ctx.op->message(kIpSwitchLimitMessage, kIpSwitchTitle, Operator::Icon::Warning);
        return;
    }
    IpSwitchDevice d;
    d.port = IpSwitchBlock::kDefaultPort;
    if (edit_device(ctx, d, -1)) store(ctx, d, -1);
}

void click_edit_ipgpo(AppContext& ctx) {
    const int slot = selected_device(ctx, "list_ipgpo");
    if (slot < 0) return;
    const IpSwitchDevice stored = ctx.cfg().ip_switch.devices[static_cast<std::size_t>(slot)];
    IpSwitchDevice d = stored;
    if (edit_device(ctx, d, slot) && !(d == stored)) store(ctx, d, slot);
}

void click_delete_ipgpo(AppContext& ctx) {
    const int slot = selected_device(ctx, "list_ipgpo");
    if (slot < 0) return;
    IpSwitchBlock& block = ctx.cfg().ip_switch;
    block.delete_device(slot);
    mark_changed(ctx, block);
    fill_ipgpo_grid(ctx);
}

void wire_ipgpo_editor(AppContext& ctx) {
    ctx.vm.declare({"list_ipgpo", "btn_add_ipgpo", "btn_edit_ipgpo", "btn_delete_ipgpo", "edit_ipgpo_name",
                    "edit_ipgpo_ip", "spin_ipgpo_port", "list_ipgpo_fips", "cb_ipgpo_all_fips"});
    wire_editor_panel(ctx, kIpSwitchPanel);
    ctx.c("edit_ipgpo_name").setProperty("MaxLength", 31);
    ctx.c("edit_ipgpo_ip").setProperty("MaxLength", 16);
    ctx.c("spin_ipgpo_port").setRange(1, 65535);
    ctx.c("spin_ipgpo_port").setPosition(static_cast<int>(IpSwitchBlock::kDefaultPort));
    ctx.c("cb_ipgpo_all_fips").setCaption("Enable All Locations");
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("btn_add_ipgpo"), &Component::clicked, &ctx.vm, [c] { click_add_ipgpo(*c); });
    QObject::connect(&ctx.c("btn_edit_ipgpo"), &Component::clicked, &ctx.vm, [c] { click_edit_ipgpo(*c); });
    QObject::connect(&ctx.c("btn_delete_ipgpo"), &Component::clicked, &ctx.vm, [c] { click_delete_ipgpo(*c); });
    QObject::connect(&ctx.c("list_ipgpo"), &Component::doubleClicked, &ctx.vm, [c] { click_edit_ipgpo(*c); });
    wire_grid_keys(ctx, "list_ipgpo", [c] { click_edit_ipgpo(*c); }, [c] { click_delete_ipgpo(*c); });
    QObject::connect(&ctx.c("list_ipgpo_fips"), &Component::edited, &ctx.vm,
                     [c] { check_location_limit(*c, "list_ipgpo_fips"); });
    QObject::connect(&ctx.c("cb_ipgpo_all_fips"), &Component::edited, &ctx.vm,
                     [c] { c->c("list_ipgpo_fips").setEnabled(!c->c("cb_ipgpo_all_fips").checked()); });
}

}  // namespace ondrel
