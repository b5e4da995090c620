// Opening and leaving the upgrade panel: "Upgrade Firmware" reads the unit's versions and opens the
// package; the CANCEL and OKAY buttons disconnect and close it; "Select Com Port" chooses the port.
#include "core/ops/event_pump.h"
#include "core/ops/dialog_panel.h"
#include "firmware/bootloader_commands.h"
#include "firmware/ops/package_ops.h"
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"
#include "link/command_codes.h"
#include "link/comm_device.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace firmware;

const QString kUpgradeTitle = "Varnix Firmware Upgrade";
const QString kConfigureDeviceTitle = "Communications Device Must be Configured";
const QString kConfigureDeviceText =
    " The Communications Device must be configured on the Main Tab before continuing. \n The upgrade utility will "
    "use the configured communication device to retrieve    \n version information from the Varnix before the "
    "upgrade process can begin.     \n\n Select Cancel to abort the upgrade so that the correct communications "
    "device    \n can be configured -or- select OK to continue with the firmware upgrade. ";
const QString kNoModemText =
    " Varnix Cannot be Upgraded from a MODEM         \n\n Select a Serial or Ethernet port on the Main Tab \n as the "
    "Communications Device and then try again. ";
const QString kCannotConnectText =
    " Error - Cannot Connect to the Varnix\n\n A conection could not be established with the Varnix. \n Verify that "
    "the Varnix has power, the Communications \n Device on the Main Tab is correct, and the Varnix \n communications "
    "port is connected (COM-1 and Ethernet).";

// Without an attached operator nothing is shown; the icon is Error unless the caller passes
// another.
void tell(AppContext& ctx, const QString& text, Operator::Icon icon = Operator::Icon::Error) {
    if (ctx.op) ctx.op->message(text, kUpgradeTitle, icon);
}

// Over TCP the card's and the boot loader's versions are asked for when the connection did not learn them.
void complete_versions_over_tcp(AppContext& ctx) {
    BoardInfoBlock& board = ctx.cfg().board_info;
    Bytes reply;
    // Only a version still zero is asked for, so a value the connection already filled in is kept.
    if (board.card_version == 0) {
        send_command(ctx, build_binary_frame(cmd::kCardVersion, {}, 0, 0), 0, reply, 2000, 1);
        if (auto v = card_version_from_reply(reply)) {
            board.card_version = *v;
            // A card that answers also sets interface_kind to 2, which start_upgrade later passes
            // to decide_upgrade_links.
            board.interface_kind = 2;
        }
    }
    if (board.boot_version == 0) {
        const std::uint32_t v = boot_loader_version(ctx);
        // An implausible boot loader answer is stored as 0, the same as no answer.
        board.boot_version = plausible_boot_version(v) ? v : 0;
    }
}

}  // namespace

void start_upgrade(AppContext& ctx) {
    // The upgrade starts only with an operator attached who accepts the configure warning;
    // otherwise nothing changes.
    if (!ctx.op || !ctx.op->ask_ok_cancel(kConfigureDeviceText, kConfigureDeviceTitle)) return;
    AppState& st = ctx.state;
    // A modem link is refused before any upgrade state is reset.
    if (st.link.is_modem()) {
        tell(ctx, kNoModemText, Operator::Icon::Warning);
        return;
    }
    UpgradeState& up = upgrade_state(ctx);
    // Only the package file name and the backup survive the reset below; the selection, stage,
    // links and versions all return to their defaults.
    const QString package_file = up.package_file;
    const UpgradeBackup backup = up.backup;
    up = UpgradeState{};
    up.package_file = package_file;
    up.backup = backup;
    ctx.c("cb_serial_upgrade").setChecked(false);
    // Disconnecting and clearing board_info first means every version read below comes from this
    // new connection.
    click_disconnect(ctx);
    ctx.cfg().board_info = BoardInfoBlock();
    // The main page control stays disabled while probing; both the failure return and the success
    // path re-enable it.
    ctx.c("pgcMain").setEnabled(false);
    // card_probe is set only for the connection and version reads, and is cleared on failure and
    // on success.
    st.card_probe = true;
    const LinkSettings settings = unit_link_settings(ctx);
    connect_unit(ctx, settings);
    bool connected = st.link.linked();
    // Over TCP a link that did not come up gets one more try through tcp_open with a 30000
    // timeout.
    if (!connected && st.link.is_tcp())
        connected = tcp_open(ctx, QString::fromStdString(settings.tcp_host), settings.tcp_port, 30000);
    if (!connected) {
        st.card_probe = false;
        ctx.c("pgcMain").setEnabled(true);
        tell(ctx, kCannotConnectText);
        return;
    }
    if (st.link.is_tcp()) complete_versions_over_tcp(ctx);
    st.card_probe = false;
    const BoardInfoBlock& board = ctx.cfg().board_info;
    // The versions are stored in the order boot, DSP, firmware, FIPS, card.
    up.unit.current = {board.boot_version, board.dsp_version, board.firmware_version, board.fips_version,
                       board.card_version};
    up.interface_kind = board.interface_kind;
    // The network and serial links for the upgrade are chosen from the boot loader and card
    // versions, whether the link is TCP, and the interface kind.
    const UpgradeLinks links_used = decide_upgrade_links(board.boot_version, board.card_version, st.link.is_tcp(),
                                                         board.interface_kind);
    up.network = links_used.network;
    up.serial = links_used.serial;
    // The panel keeps no link while it waits for the operator.
    click_disconnect(ctx);
    ctx.c("pgcMain").setEnabled(true);

    ctx.c("lblFlashUpgradetTitle").setCaption(kUpgradeTitle);
    up.stage = UpgradeState::Stage::Introduction;
    ctx.c("mmoUpgradeInfo").setLines({});
    show_upgrade_page(ctx, {});
    // With no stored package file a package is opened through open_firmware_package; otherwise the
    // stored file is read. A negative count gives the no-package message, zero the corrupt-package
    // one.
    const int entries = up.package_file.isEmpty() ? open_firmware_package(ctx, up.package)
                                                  : read_package_file(up.package_file.toStdString(), up.package);
    // On either failure the upgrade panel is never made visible.
    if (entries <= 0) {
        if (ctx.op)
            ctx.op->message(entries < 0 ? kNoPackageText : kCorruptPackageText,
                            entries < 0 ? kNoPackageTitle : kCorruptPackageTitle, Operator::Icon::Error);
        return;
    }
    const SeMessageDescription* intro = up.package.message(kMessageBeforeUpgrade);
    // The package's before-upgrade message is shown when it has one, and the built-in introduction
    // otherwise.
    insert_status(ctx, intro ? intro->text : std::string(kBuiltInIntroduction));
    ctx.c("pnlUpgradeFirmware").setVisible(true);
}

// Closing disconnects, clears the page and memo, hides the panel and re-enables the main page
// control, undoing what start_upgrade left open.
void close_upgrade(AppContext& ctx) {
    click_disconnect(ctx);
    show_upgrade_page(ctx, {});
    ctx.c("mmoUpgradeInfo").setLines({});
    ctx.c("pnlUpgradeFirmware").setVisible(false);
    ctx.c("pgcMain").setEnabled(true);
}

void select_upgrade_port(AppContext& ctx) {
    AppState& st = ctx.state;
    // The transport becomes Serial before the dialog runs, so it stays Serial even when the
    // operator cancels.
    st.link.transport = Transport::Serial;
    const QList<SerialPortEntry> ports = present_serial_ports();
    QStringList lines;
    for (const SerialPortEntry& p : ports)
        lines << "COM" + QString::number(p.number) + " (" + p.path +
                     (p.description.isEmpty() ? QString() : ", " + p.description) + ")";
    Component& list = ctx.c("list_comm_devices");
    list.setLines(lines);
    // No item is selected at first, so accepting without picking one leaves index -1 and changes
    // nothing.
    list.setItemIndex(-1);
    if (run_dialog_panel(ctx, "pnlComDev", "btn_comm_dev_accept") < 0) return;
    const int i = list.itemIndex();
    // An index outside the list, or a port numbered 0, is ignored.
    if (i < 0 || i >= ports.size() || ports[i].number == 0) return;
    const QString device = QString::fromStdString(direct_device_text(ports[i].number));
    // The chosen device becomes the link's transport, is shown in the edit box, and its number is
    // kept as the upgrade's COM port.
    select_transport(ctx, device);
    ctx.c("edUpgradeComs").setText(device);
    upgrade_state(ctx).com_port = ports[i].number;
}


}  // namespace ondrel
