// The "Prismet" page's overlay device list editor and the vision device panel.
#include <algorithm>

#include "pages/ops/device_list_editor.h"

namespace ondrel {
namespace {

// The device panel with its accept and cancel buttons, shown by `EditorSession` in `edit_device`.
const EditorPanel kVisionPanel{"panel_vision_config", "btn_vision_accept", "btn_vision_cancel", kDeviceEditorDialog};
// The block keeps horizontal positions up to 850 and resets larger ones, so the spins stop there.
constexpr int kMaxX = 850, kMaxY = 479, kDefaultPosition = 40;

// A check box bound to a `VisionEntry` member through a member pointer. `show_device` and
// `take_device` loop over the table, so adding a row adds both directions.
struct Box {
    const char* name;
    const char* caption;
    std::uint32_t VisionEntry::*field;
};
// Each member holds 0 or 1 as written by `take_device`. Any non-zero value shows ticked.
const Box kBoxes[] = {{"cb_vision_gpi2", "Use Input Trigger (GPI-2)", &VisionEntry::use_gpi2},
                      {"cb_vision_gpi4", "Use Hold-off Input (GPI-4)", &VisionEntry::use_gpi4},
                      {"cb_vision_alert_image", "Show EAS Alert Image", &VisionEntry::show_alert_image},
                      {"cb_vision_station_logo", "Show Station ID Logo", &VisionEntry::show_logo},
                      {"cb_vision_full_screen", "Full screen replacement", &VisionEntry::full_screen}};

// A spin bound to a `VisionEntry` member, with the range `wire_vision_editor` gives it.
struct Spin {
    const char* name;
    int min, max;
    std::uint32_t VisionEntry::*field;
};
// Positions start at 1. X stops at `kMaxX` (850) and Y at `kMaxY` (479).
const Spin kSpins[] = {{"spin_vision_tcp_port", 1, 65535, &VisionEntry::port},
                       {"spin_vision_stream_port", 1, 65535, &VisionEntry::udp_port},
                       {"spin_alert_image_xpos", 1, kMaxX, &VisionEntry::alert_image_x},
                       {"spin_alert_image_ypos", 1, kMaxY, &VisionEntry::alert_image_y},
                       {"spin_station_id_xpos", 1, kMaxX, &VisionEntry::logo_x},
                       {"spin_station_id_ypos", 1, kMaxY, &VisionEntry::logo_y}};

void show_device(AppContext& ctx, const VisionEntry& d) {
    ctx.c("edit_vision_name").setText(QString::fromStdString(d.name));
    ctx.c("edit_vision_ip").setText(d.ip ? QString::fromStdString(ip_to_text(d.ip)) : QString());
    for (const Spin& s : kSpins) ctx.c(s.name).setPosition(static_cast<int>(d.*s.field));
    for (const Box& b : kBoxes) ctx.c(b.name).setChecked(d.*b.field != 0);
    // Streaming audio is a bit of `flags`, not a member of its own.
    ctx.c("cb_vision_streaming").setChecked(d.flags & VisionEntry::kFlagStreamingAudio);
    // Stored resolutions 1..3 map to rows 0..2 ("525", "720", "1080"). Values outside are clamped:
    // 0 shows "525" and 7 shows "1080".
    ctx.c("combo_vision_resolution").setItemIndex(std::clamp(static_cast<int>(d.resolution), 1, 3) - 1);
    show_locations(ctx, "list_vision_fips", "cb_all_fips", d.locations);
}

bool take_device(AppContext& ctx, VisionEntry& d, int slot) {
    const auto ip = ip_from_text(ctx.c("edit_vision_ip").text().trimmed().toStdString());
    // `find_device` is given the slot being edited, and a non-negative result refuses the address
    // as a duplicate.
    if (!ip || !ip_is_valid_device_address(*ip) || ctx.cfg().vision.find_device(*ip, slot) >= 0) return false;
    bool none_ticked = false;
    LocationList codes = take_locations(ctx, "list_vision_fips", "cb_all_fips", none_ticked);
    // No location ticked refuses the device.
    if (none_ticked) return false;
    // The name is cut to 31 characters rather than refused.
    d.name = ctx.c("edit_vision_name").text().left(31).toStdString();
    d.ip = *ip;
    for (const Spin& s : kSpins) d.*s.field = static_cast<std::uint32_t>(ctx.c(s.name).positionInRange());
    for (const Box& b : kBoxes) d.*b.field = ctx.c(b.name).checked() ? 1 : 0;
    // Only the streaming bit is changed; the other bits of `flags` keep their values.
    if (ctx.c("cb_vision_streaming").checked()) d.flags |= VisionEntry::kFlagStreamingAudio;
    else d.flags &= ~VisionEntry::kFlagStreamingAudio;
    // The reverse of the mapping in `show_device`: rows 0..2 become 1..3.
    d.resolution = static_cast<std::uint32_t>(std::clamp(ctx.c("combo_vision_resolution").itemIndex(), 0, 2) + 1);
    d.locations = codes;
    // The count is recomputed from the new list, so it always matches `locations`.
    d.location_count = recount_locations(d.locations, true);
    return true;
}

bool edit_device(AppContext& ctx, VisionEntry& d, int slot, const QString& title) {
    EditorSession session(ctx, kVisionPanel);
    show_device(ctx, d);
    return session.run([&] { return take_device(ctx, d, slot); }, kVisionInvalidMessage, title);
}

// The traits `DeviceListEditor` is built on for the overlay devices.
struct VisionList {
    using Block = VisionBlock;
    using Entry = VisionEntry;
    static inline const DeviceListNames names{"list_vision_devices", "btn_add_vision", "btn_edit_vision",
                                              "btn_delete_vision"};
    static inline const DeviceListMessages messages{kVisionLimitMessage,     kVisionLimitTitle,
                                                    kVisionAddErrorTitle,    kVisionModifyErrorTitle,
                                                    kVisionAddFailedMessage, kVisionModifyFailedMessage};

    static Block& block(AppContext& ctx) { return ctx.cfg().vision; }
    // Only the first entries are devices the unit serves.
    static bool full(const Block& b) {
        // Only the first `kMaxDevices` entries are counted, so valid entries beyond them do not
        // make the list full.
        return device_table::count_valid(std::span<const Entry>(b.devices.data(), VisionBlock::kMaxDevices)) >=
               VisionBlock::kMaxDevices;
    }
    static Entry new_entry() {
        Entry d;
        // A new device starts with both images at position 40, inside every position range.
        d.alert_image_x = d.alert_image_y = d.logo_x = d.logo_y = kDefaultPosition;
        return d;
    }
    static const Entry& entry(const Block& b, int slot) { return b.devices[static_cast<std::size_t>(slot)]; }
    static bool edit(AppContext& ctx, Entry& d, int slot, const QString& title) { return edit_device(ctx, d, slot, title); }
    static int put(Block& b, const Entry& d, int slot) { return b.put_device(d, slot); }
    static void erase(Block& b, int slot) { b.delete_device(slot); }
    static void normalise(Block& b) { b.normalise(); }
    static void fill_grid(AppContext& ctx) { fill_vision_grid(ctx); }
};
using VisionListEditor = DeviceListEditor<VisionList>;

}  // namespace

void click_add_vision(AppContext& ctx) { VisionListEditor::add(ctx); }
void click_edit_vision(AppContext& ctx) { VisionListEditor::edit(ctx); }
void click_delete_vision(AppContext& ctx) { VisionListEditor::remove(ctx); }

void wire_vision_editor(AppContext& ctx) {
    VisionListEditor::wire_buttons(ctx);
    ctx.vm.declare({"edit_vision_name", "edit_vision_ip", "cb_vision_streaming", "combo_vision_resolution", "list_vision_fips",
                    "cb_all_fips"});
    for (const Spin& s : kSpins) {
        ctx.vm.declare({s.name});
        // Ranges are set per spin from `kSpins`. `positionInRange` in `take_device` reads values
        // within them.
        ctx.c(s.name).setRange(s.min, s.max);
    }
    for (const Box& b : kBoxes) {
        ctx.vm.declare({b.name});
        ctx.c(b.name).setCaption(b.caption);
    }
    wire_editor_panel(ctx, kVisionPanel);
    ctx.c("cb_vision_streaming").setCaption("Use streaming audio for open ended audio");
    ctx.c("combo_vision_resolution").setLines({"525", "720", "1080"});
    ctx.c("edit_vision_name").setProperty("MaxLength", 31);
    ctx.c("edit_vision_ip").setProperty("MaxLength", 16);
    AppContext* c = &ctx;
    // Each edit of the location list checks it against the location limit.
    QObject::connect(&ctx.c("list_vision_fips"), &Component::edited, &ctx.vm,
                     [c] { check_location_limit(*c, "list_vision_fips"); });
    QObject::connect(&ctx.c("cb_all_fips"), &Component::edited, &ctx.vm,
                     [c] { c->c("list_vision_fips").setEnabled(!c->c("cb_all_fips").checked()); });
}

}  // namespace ondrel
