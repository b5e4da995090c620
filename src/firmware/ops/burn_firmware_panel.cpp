// The advanced firmware utility's panel on the view model: opening and closing it, the source choice,
// picking a file, and its two actions.
#include <QDir>
#include <QFileInfo>

#include "core/ops/component_declarations.h"
#include "firmware/ops/burn_firmware.h"
#include "firmware/ops/burn_firmware_steps.h"

namespace ondrel {
namespace {

// Declared by declare_burn_firmware_components together with kSharedComponents, so each handler
// below can look them up by name.
const QStringList kPanelComponents = {"panel_burn_firmware", "btn_flash_firmware", "btn_close_flash_firmware",
                                      "combo_firmware_type", "radio_firmware_file", "edit_firmware_file",
                                      "btn_select_firmware", "label_cur_firmware", "btn_burn_firmware",
                                      "btn_reboot_hardware"};
// Owned by other pages; radBLver is read for the boot loader choice in shown_burn_request, and
// srec_list holds the loaded S-record lines that the S-record path counts for its progress bar.
const QStringList kSharedComponents = {"pgcMain", "mmoRXtx", "Tondrel_dialog_wnd", "pnlULoad", "lblULoad",
                                       "barUload", "btnFAbort", "edit_comm_ip", "spin_comm_tcp_port", "radBLver",
                                       "srec_list"};

// Item 1 of the source choice means a chosen file; item 0, or no selection, means the package.
bool from_chosen_file(AppContext& ctx) { return ctx.c("radio_firmware_file").itemIndex() == 1; }

}  // namespace

// The file field and its button are usable only for a chosen file; switching to the package also
// empties the field.
void apply_burn_source_choice(AppContext& ctx) {
    const bool chosen = from_chosen_file(ctx);
    if (!chosen) ctx.c("edit_firmware_file").setText({});
    ctx.c("edit_firmware_file").setEnabled(chosen);
    ctx.c("btn_select_firmware").setEnabled(chosen);
}

void select_burn_firmware_file(AppContext& ctx) {
    // Without an operator there is no file dialog, so the field stays as it is.
    if (!ctx.op) return;
    const bool card = ctx.c("combo_firmware_type").itemIndex() == kNetworkCardKind;
    // The network card kind offers only .bin, because resolve refuses an S-record file for the
    // card.
    const QString filter = card ? "Varnix Firmware Files|*.bin" : "Varnix Firmware Files|*.bin;*.mot";
    // The dialog starts where the last file was picked, or in the site files' folder.
    const QString current = ctx.c("edit_firmware_file").text().trimmed();
    const QString folder = !current.isEmpty() && QFileInfo(current).dir().exists()
                               ? QFileInfo(current).absolutePath()
                               : QString::fromStdString(ctx.folders.configs_folder);
    const QString path = ctx.op->choose_open_file("Firmware File", filter, folder);
    if (path.isEmpty()) return;
    // A cancelled dialog has already returned silently above; a path shorter than 3 characters, or
    // one that is not a regular file, is refused with a message and leaves the field unchanged.
    if (path.size() < 3 || !QFileInfo(path).isFile()) {
        burn::tell(ctx, kCannotOpenSelectedFile, "Firmware File");
        return;
    }
    ctx.c("edit_firmware_file").setText(path);
}

namespace {

// Hidden panel, network card kind and package source; this matches the disabled file field and
// button.
void set_up_panel(ViewModel& vm) {
    vm["panel_burn_firmware"].setCaption("Advanced Firmware Upgrade");
    vm["panel_burn_firmware"].setVisible(false);
    vm["btn_flash_firmware"].setCaption("Advanced\r\nFirmware Upgrade");
    vm["btn_close_flash_firmware"].setCaption("Close");
    vm["btn_burn_firmware"].setCaption("Program Firmware");
    vm["btn_reboot_hardware"].setCaption("Reboot Hardware");
    vm["btn_select_firmware"].setCaption("Select File");
    QStringList kinds;
    for (const auto& k : kBurnKinds) kinds << k.name;
    vm["combo_firmware_type"].setLines(kinds);
    vm["combo_firmware_type"].setItemIndex(kNetworkCardKind);
    vm["radio_firmware_file"].setLines({"Use the firmware files included with the Quorra Configuration Software",
                                        "Select a file for the firmware"});
    vm["radio_firmware_file"].setItemIndex(0);
    vm["label_cur_firmware"].setCaption({});
    vm["edit_firmware_file"].setText({});
    vm["edit_firmware_file"].setEnabled(false);
    vm["btn_select_firmware"].setEnabled(false);
}

}  // namespace

void declare_burn_firmware_components(ViewModel& vm) {
    // Tested before declare adds the component, so only the first declaration sets up the panel
    // and a later bind does not wipe the operator's choices; init_burn_firmware_panel resets it
    // unconditionally.
    const bool fresh = !vm.has("combo_firmware_type");
    vm.declare(kPanelComponents);
    vm.declare(kSharedComponents);
    // The panel starts hidden, with the network card and the package chosen.
    if (fresh) set_up_panel(vm);
}

void init_burn_firmware_panel(AppContext& ctx) {
    declare_burn_firmware_components(ctx.vm);
    set_up_panel(ctx.vm);
}

void bind_burn_firmware_panel(AppContext& ctx) {
    declare_burn_firmware_components(ctx.vm);
    AppContext* c = &ctx;
    // The connected lambdas keep only the pointer c and the handler, so the AppContext must
    // outlive these connections.
    auto on_click = [&](const char* name, void (*handler)(AppContext&)) {
        QObject::connect(&ctx.c(name), &Component::clicked, &ctx.vm, [c, handler] { handler(*c); });
    };
    on_click("btn_flash_firmware", open_burn_firmware_panel);
    on_click("btn_close_flash_firmware", close_burn_firmware_panel);
    on_click("btn_select_firmware", select_burn_firmware_file);
    // reboot_hardware returns bool, so a captureless lambda adapts it to the handler's void
    // function pointer type.
    on_click("btn_reboot_hardware", [](AppContext& x) { reboot_hardware(x); });
    QObject::connect(&ctx.c("radio_firmware_file"), &Component::edited, &ctx.vm, [c] { apply_burn_source_choice(*c); });
    QObject::connect(&ctx.c("btn_burn_firmware"), &Component::clicked, &ctx.vm, [c] { click_burn_firmware(*c); });
}

void open_burn_firmware_panel(AppContext& ctx) {
    ctx.c("panel_burn_firmware").setVisible(true);
    apply_burn_source_choice(ctx);
}

void close_burn_firmware_panel(AppContext& ctx) { ctx.c("panel_burn_firmware").setVisible(false); }

// Returns nullopt when no valid kind is selected, for example index -1.
std::optional<BurnRequest> shown_burn_request(AppContext& ctx) {
    BurnRequest r;
    r.kind = ctx.c("combo_firmware_type").itemIndex();
    if (r.kind < 0 || r.kind >= static_cast<int>(kBurnKinds.size())) return std::nullopt;
    r.from_package = !from_chosen_file(ctx);
    if (!r.from_package) r.file = ctx.c("edit_firmware_file").text().trimmed();
    // Only indices 0 to 2 map to a boot loader generation; any other index, such as -1 on an unset
    // Flash page, keeps the default V0200OrLater.
    const int generation = ctx.c("radBLver").itemIndex();
    if (generation >= 0 && generation <= 2) r.boot_loader = static_cast<firmware::BootLoaderGeneration>(generation);
    return r;
}

bool click_burn_firmware(AppContext& ctx) {
    const std::optional<BurnRequest> request = shown_burn_request(ctx);
    // Without a valid request nothing is programmed and the click reports false.
    return request && program_firmware(ctx, *request);
}

}  // namespace ondrel
