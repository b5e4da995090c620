// The link page: which serial port carries the mainboard files, which address the network card is
// reached at, and the checks that both answer before the list of files is shown.
#include "config/ip_text.h"
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"
#include "link/comm_device.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace firmware;

// Drives the link page: it fills the serial device and card address fields from the Main tab's
// settings, enables the controls that match the serial and network flags, and checks that each
// needed link answers before it shows the list of files. ClickContinueUpgrade moves the stage from
// Introduction to Links on the first press and runs the check on the next. check_upgrade_links
// stores the address it checked in UpgradeState::card_link, which the run later uses, and returns
// the stage to Introduction. A failed check shows an error message and leaves the current page
// visible.
const QString kLinkTitle = "Varnix Firmware Upgrade";
const QString kNoComPortText = "Error - No COM Port Selected\nSelect a valid COM Port in order to upgrade the Varnix Mainboard";
const QString kNoComAnswerText =
    "Error - Cannot Connect to the Varnix COM Port\nNo response was received from the Varnix COM Port.\n\nVerify "
    "that power is applied to the Varnix, and the\ncorrect PC COM Port is selected. Make sure that the\nPC COM Port "
    "is connected to the Varnix COM1 port.";
const QString kNoIpText = "Error - No IP Address Selected\nSelect a valid IP Address in order to upgrade the Varnix";
const QString kNoIpAnswerText =
    "Error - Cannot Connect to the Varnix IP Address\nNo response was received from the Varnix.\n\nVerify that power "
    "is applied to the Varnix and the\nEthernet ports on the PC and Varnix are connected.\nVerify the correct IP "
    "Address and TCP Port are selected.";

void tell(AppContext& ctx, const QString& text) {
    // Does nothing when the context has no operator, so a failed check still returns false but
    // shows no message.
    if (ctx.op) ctx.op->message(text, kLinkTitle, Operator::Icon::Error);
}

// The serial port the Main tab's device names, written into the link page and the Main tab.
void take_main_serial_port(AppContext& ctx) {
    const int port = links(ctx).port_number;
    // Only ports 1 to 32 are taken. Any other number leaves both fields and com_port unchanged.
    if (port < 1 || port > 32) return;
    // Written with a space behind "COM" here (the port chooser writes it without); both read back alike.
    const QString device = QString::fromStdString(std::string(kDirectDevicePrefix)) + " " + QString::number(port);
    ctx.c("edUpgradeComs").setText(device);
    ctx.c("edit_comm_device").setText(device);
    upgrade_state(ctx).com_port = port;
}

bool valid_address(const QString& text) {
    // Surrounding whitespace is ignored. Text that does not parse, the all-zero address and the
    // all-ones address are all refused.
    auto ip = ip_from_text(text.trimmed().toStdString());
    return ip && *ip != 0 && *ip != 0xFFFFFFFFu;
}

// The serial port answers: the unit's application on the chosen port.
bool serial_port_answers(AppContext& ctx, const QString& device) {
    // An empty or blank device is refused before any port is opened.
    if (device.trimmed().isEmpty()) {
        tell(ctx, kNoComPortText);
        return false;
    }
    select_transport(ctx, device.trimmed());
    ctx.state.card_probe = true;
    const bool ok = connect_serial(ctx, false);
    ctx.state.card_probe = false;
    // The disconnect runs whatever the outcome, so the port is free again for the run.
    click_disconnect(ctx);
    if (!ok) tell(ctx, kNoComAnswerText);
    return ok;
}

// The network card answers: over TCP when it carries everything, else (or when that fails) its FTP server.
bool card_answers(AppContext& ctx, bool serial, const UpgradeLinkRequest& links) {
    const QString address = links.card_address.trimmed();
    if (!valid_address(address)) {
        tell(ctx, kNoIpText);
        return false;
    }
    const int port = links.card_port;
    bool reachable = false;
    AppState& st = ctx.state;
    // When serial carries the mainboard files, TCP is not tried, and the card is checked only
    // through its FTP server.
    if (!serial) {
        set_unit_tcp_address(ctx, address.toStdString(), port);
        select_transport(ctx, QString::fromStdString(std::string(kTcpDeviceText)));
        st.card_probe = true;
        // The open is limited to 30000 ms, and probe_unit runs only after the socket has opened.
        reachable = tcp_open(ctx, address, port, 30000) && probe_unit(ctx);
        st.card_probe = false;
        click_disconnect(ctx);
    }
    // The wait dialog and the disabled main page cover the FTP log-on, which may take up to
    // ftp_logon_ms. The caption is set back to the upload text before the dialog is hidden.
    if (!reachable) {
        ctx.c("lblWait").setCaption("... Wait a Moment ...\nConnecting to IP " + address);
        ctx.c("Tondrel_dialog_wnd").setVisible(true);
        ctx.c("pgcMain").setEnabled(false);
        // The dereference relies on valid_address having already parsed this same trimmed text.
        reachable = ftp_connect(ctx, *ip_from_text(address.toStdString()), card_ftp().user, upgrade_waits().ftp_logon_ms,
                                card_ftp().password, card_ftp().port);
        ctx.c("lblWait").setCaption("... Wait a Moment ...\nUploading Data to the Encoder/Decoder");
        ctx.c("Tondrel_dialog_wnd").setVisible(false);
        ctx.c("pgcMain").setEnabled(true);
    }
    // Called on every path, including a successful TCP probe that never used FTP.
    ftp_close(ctx, 10);
    if (!reachable) tell(ctx, kNoIpAnswerText);
    return reachable;
}

}  // namespace

UpgradeLinkRequest shown_upgrade_links(AppContext& ctx) {
    return UpgradeLinkRequest{ctx.c("edUpgradeComs").text(), ctx.c("edUpgradeIp").text(),
                              ctx.c("edUpgradeTcpPort").position()};
}

bool check_upgrade_links(AppContext& ctx, const UpgradeLinkRequest& links) {
    UpgradeState& up = upgrade_state(ctx);
    // Serial is checked before the card, and the first failure returns. With neither flag set,
    // nothing is checked and the list appears at once.
    if (up.serial && !serial_port_answers(ctx, links.serial_device)) return false;
    if (up.network && !card_answers(ctx, up.serial, links)) return false;
    // The run reaches the card where the check did.
    up.card_link.ip = ip_from_text(links.card_address.trimmed().toStdString()).value_or(0);
    up.card_link.port = links.card_port;
    // The selection is recomputed from the package and the unit's versions on every check that
    // passes.
    up.selection = select_entries_to_upgrade(up.package, up.unit, up.network);
    // Back to Introduction, so the next Continue sets up the link page again instead of rechecking
    // the links.
    up.stage = UpgradeState::Stage::Introduction;
    show_upgrade_page(ctx, "pnlStartUpgrade");
    // Cleared so that the box holds only the list of files.
    ctx.c("mmoUpgradeInfo").setLines({});
    insert_status(ctx, files_to_upgrade_text(up.selection));
    return true;
}

void cb_serial_upgradeClick(AppContext& ctx) {
    UpgradeState& up = upgrade_state(ctx);
    // The serial controls follow the check box. The network controls follow up.network, which this
    // handler never changes.
    up.serial = ctx.c("cb_serial_upgrade").checked();
    ctx.c("btnUpgradeComs").setEnabled(up.serial);
    ctx.c("edUpgradeComs").setEnabled(up.serial);
    ctx.c("label_serial_com_dev").setEnabled(up.serial);
    if (up.serial) {
        ctx.c("lblUpgradeComs").setCaption(
            "Select the PC COM Port to use for the firmware upgrade\nthis must be connected to the Varnix COM-1 port");
        // Fills the serial field from the Main tab only when the field is empty, and only with a
        // port from 1 to 32.
        if (ctx.c("edUpgradeComs").text().isEmpty()) take_main_serial_port(ctx);
    } else {
        ctx.c("lblUpgradeComs").setCaption(
            "A serial port is not required for the Varnix upgrade\nThe Ethernet port can be used to upgrade all firmware");
    }
    for (const char* name : {"edUpgradeIp", "edUpgradeTcpPort", "label_upgrade_ip", "label_upgrade_tcp_port"})
        ctx.c(name).setEnabled(up.network);
    if (up.network) {
        ctx.c("lblUpgradeIp").setCaption(up.serial ? "Enter the IP Address and TCP port of the Varnix\nin order to "
                                                     "upgrade the Torvel card firmware"
                                                   : "Enter the IP Address and TCP port of the Varnix\nto upgrade the "
                                                     "Varnix and Torvel firmware");
        // An address the operator typed is kept; the unit's host is used only to fill an empty
        // field.
        if (ctx.c("edUpgradeIp").text().isEmpty())
            ctx.c("edUpgradeIp").setText(QString::fromStdString(unit_link_settings(ctx).tcp_host));
    } else {
        ctx.c("lblUpgradeIp").setCaption("The Ethernet port cannot be used to upgrade\nthe Varnix, a serial port must be used");
    }
}

void ClickContinueUpgrade(AppContext& ctx) {
    UpgradeState& up = upgrade_state(ctx);
    // The first press (stage Introduction) prepares the link page; a later press (stage Links)
    // checks the links shown.
    if (up.stage == UpgradeState::Stage::Introduction) {
        up.stage = UpgradeState::Stage::Links;
        if (up.serial) {
            // Unlike cb_serial_upgradeClick, this overwrites the serial field with the Main tab's
            // port even when the field already holds text.
            take_main_serial_port(ctx);
            ctx.c("cb_serial_upgrade").setChecked(true);
            // A unit that needs the serial port cannot be switched to the network.
            ctx.c("cb_serial_upgrade").setEnabled(false);
        } else {
            ctx.c("cb_serial_upgrade").setChecked(false);
            ctx.c("cb_serial_upgrade").setEnabled(true);
        }
        if (up.network) {
            // The fields are overwritten only when the unit's settings provide values, so a blank
            // host or port 0 keeps what the fields already hold.
            const LinkSettings unit = unit_link_settings(ctx);
            const QString host = QString::fromStdString(unit.tcp_host).trimmed();
            if (!host.isEmpty()) ctx.c("edUpgradeIp").setText(host);
            if (unit.tcp_port > 0) ctx.c("edUpgradeTcpPort").setPosition(unit.tcp_port);
        }
        // Runs the check box handler so the captions and enabled states follow the flags set
        // above.
        cb_serial_upgradeClick(ctx);
        show_upgrade_page(ctx, "pnlUpgradeComs");
        return;
    }
    // The result is not used; a failure has already shown its message and left the link page
    // visible.
    check_upgrade_links(ctx, shown_upgrade_links(ctx));
}

}  // namespace ondrel
