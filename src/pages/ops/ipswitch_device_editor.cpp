// The "IP Switch " page's device list editor and the IP switch panel.
#include <algorithm>

#include "pages/ops/device_list_editor.h"

namespace ondrel {
namespace {

// This panel lives in kDeviceEditorDialog rather than in EditorPanel's default dialog.
const EditorPanel kIpSwitchPanel{"panel_ipgpo_device", "btn_accept_ipgpo_cfg", "btn_cancel_ipgpo_cfg",
                                 kDeviceEditorDialog};

// Fills the panel from a device. An address of 0 shows an empty box and a port of 0 shows
// kDefaultPort.
void show_device(AppContext& ctx, const IpSwitchDevice& d) {
    ctx.c("edit_ipgpo_name").setText(QString::fromStdString(d.name));
    ctx.c("edit_ipgpo_ip").setText(d.ip ? QString::fromStdString(ip_to_text(d.ip)) : QString());
    ctx.c("spin_ipgpo_port").setPosition(static_cast<int>(d.port ? d.port : IpSwitchBlock::kDefaultPort));
    show_locations(ctx, "list_ipgpo_fips", "cb_ipgpo_all_fips", d.locations);
}

// False for an address that is not valid or another switch has, or when no location is enabled.
bool take_device(AppContext& ctx, IpSwitchDevice& d, int slot) {
    // Checks the address before the locations. d is written only after every check passes, so a
    // refused take leaves the entry as it was while the panel stays open with the invalid message.
    const auto ip = ip_from_text(ctx.c("edit_ipgpo_ip").text().trimmed().toStdString());
    if (!ip || !ip_is_valid_device_address(*ip) || ctx.cfg().ip_switch.find_device(*ip, slot) >= 0) return false;
    bool none_ticked = false;
    // take_locations reports through none_ticked when no location is enabled, and the device is
    // then refused.
    LocationList codes = take_locations(ctx, "list_ipgpo_fips", "cb_ipgpo_all_fips", none_ticked);
    if (none_ticked) return false;
    // Truncated to 31 characters, matching the box's MaxLength.
    d.name = ctx.c("edit_ipgpo_name").text().left(31).toStdString();
    d.ip = *ip;
    d.port = static_cast<std::uint32_t>(ctx.c("spin_ipgpo_port").positionInRange());
    d.locations = codes;
    // location_count is recomputed from the newly taken list rather than kept from before.
    d.location_count = recount_locations(d.locations, true);
    return true;
}

// Trait struct for DeviceListEditor. It names the list's components and messages and supplies the
// static hooks the template calls to read, edit, store, delete and redraw IP switch entries.
struct IpSwitchList {
    using Block = IpSwitchBlock;
    using Entry = IpSwitchDevice;
    static inline const DeviceListNames names{"list_ipgpo", "btn_add_ipgpo", "btn_edit_ipgpo", "btn_delete_ipgpo"};
    static inline const DeviceListMessages messages{kIpSwitchLimitMessage,  kIpSwitchTitle,          kIpSwitchTitle,
                                                    kIpSwitchTitle,         kIpSwitchFailedMessage, kIpSwitchFailedMessage};

    static Block& block(AppContext& ctx) { return ctx.cfg().ip_switch; }
    static bool full(const Block& b) {
        // Counts only the entries device_table::count_valid accepts, and reports full once they
        // reach kMaxDevices.
        return device_table::count_valid(std::span<const Entry>(b.devices)) >= IpSwitchBlock::kMaxDevices;
    }
    // A new device starts on the default port; its other members keep Entry's defaults.
    static Entry new_entry() {
        Entry d;
        d.port = IpSwitchBlock::kDefaultPort;
        return d;
    }
    static const Entry& entry(const Block& b, int slot) { return b.devices[static_cast<std::size_t>(slot)]; }
    static bool edit(AppContext& ctx, Entry& d, int slot, const QString& title) {
        EditorSession session(ctx, kIpSwitchPanel);
        show_device(ctx, d);
        // True only when the operator accepts and take_device has taken the panel's values into d.
        return session.run([&] { return take_device(ctx, d, slot); }, kIpSwitchInvalidMessage, title);
    }
    static int put(Block& b, const Entry& d, int slot) { return b.put_device(d, slot); }
    static void erase(Block& b, int slot) { b.delete_device(slot); }
    static void normalise(Block& b) { b.normalise(); }
    static void fill_grid(AppContext& ctx) { fill_ipgpo_grid(ctx); }
};
using IpSwitchListEditor = DeviceListEditor<IpSwitchList>;

}  // namespace

void click_add_ipgpo(AppContext& ctx) { IpSwitchListEditor::add(ctx); }
void click_edit_ipgpo(AppContext& ctx) { IpSwitchListEditor::edit(ctx); }
void click_delete_ipgpo(AppContext& ctx) { IpSwitchListEditor::remove(ctx); }

void wire_ipgpo_editor(AppContext& ctx) {
    ctx.vm.declare({"edit_ipgpo_name", "edit_ipgpo_ip", "spin_ipgpo_port", "list_ipgpo_fips", "cb_ipgpo_all_fips"});
    IpSwitchListEditor::wire_buttons(ctx);
    wire_editor_panel(ctx, kIpSwitchPanel);
    ctx.c("edit_ipgpo_name").setProperty("MaxLength", 31);
    ctx.c("edit_ipgpo_ip").setProperty("MaxLength", 16);
    // The panel offers ports 1..65535 only; show_device shows a stored 0 as the default port.
    ctx.c("spin_ipgpo_port").setRange(1, 65535);
    ctx.c("spin_ipgpo_port").setPosition(static_cast<int>(IpSwitchBlock::kDefaultPort));
    ctx.c("cb_ipgpo_all_fips").setCaption("Enable All Locations");
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("list_ipgpo_fips"), &Component::edited, &ctx.vm,
                     [c] { check_location_limit(*c, "list_ipgpo_fips"); });
    // Ticking all locations disables the list, and unticking enables it again.
    QObject::connect(&ctx.c("cb_ipgpo_all_fips"), &Component::edited, &ctx.vm,
                     [c] { c->c("list_ipgpo_fips").setEnabled(!c->c("cb_ipgpo_all_fips").checked()); });
}

}  // namespace ondrel
