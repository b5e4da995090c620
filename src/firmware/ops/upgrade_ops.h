// The guided firmware upgrade of the main window's Utilities page: the panel pnlUpgradeFirmware and its
// pages (the introduction, the link page pnlUpgradeComs, the list of files pnlStartUpgrade with the
// advanced selection panel_advanced_upgrade, the progress page pnlUpgradingFirmwareFiles and the
// completion page pnlUpgradeComplete), and the run: the network card application over FTP, the
// mainboard files through the boot loader (over the card or a serial port), the reset, and a check
// that the unit then reports what was programmed.
//
// View-model components: "btnGOflash"; "pnlUpgradeFirmware" with "lblFlashUpgradetTitle",
// "mmoUpgradeInfo" (Lines, newest first), "btnContinueUpgrade", "btnCancelUpgrade";
// "pnlUpgradeComs" with "lblUpgradeComs", "label_serial_com_dev", "edUpgradeComs", "btnUpgradeComs",
// "cb_serial_upgrade", "lblUpgradeIp", "label_upgrade_ip", "label_upgrade_tcp_port", "edUpgradeIp",
// "edUpgradeTcpPort" (Position); "pnlStartUpgrade" with "btnUpgradeOldFiles", "btn_advanced_upgrade",
// "btnCancelUpgradeFiles"; "panel_advanced_upgrade" with "cb_upgrade_endec", "cb_upgrade_trvl",
// "cb_upgrade_dsp", "cb_upgrade_fips", "cb_upgrade_boot", "btn_advanced_accept", "btn_advanced_cancel";
// "pnlUpgradingFirmwareFiles" with "pbarUpgradeProgress", "pbarFileUpload", "lblFileProgress";
// "pnlUpgradeComplete" with "btnUpgradeComplete". A label that does not apply is greyed (disabled).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "core/ops/app_context.h"
#include "firmware/ops/card_ftp.h"
#include "firmware/firmware_package.h"

namespace ondrel {

// The waits the unit needs during the upgrade, kept in one place so that tests and labs can shorten them
// (ONDREL_UPGRADE_STEP_MS sets the step for a whole program).
struct UpgradeWaits {
    int step_ms = 1000;          // one step of the card-install and reboot progress bars
    int ftp_pause_ms = 50;       // after logging off FTP
    int ftp_logon_ms = 10000;    // FTP log-on limit
    int confirm_steps = 90;      // steps the check after the reset waits for the unit to answer again
    // How long the run waits for the card to answer again after it took a new application, before
    // the mainboard files go over it. The progress steps above may be shortened; this wait is on the
    // card itself, so it still covers the card's own restart.
    int card_back_ms = 60000;
};
UpgradeWaits& upgrade_waits();


// What one run did, for the command line and the tests.
struct UpgradeRunResult {
    bool ran = false;            // the progress page was reached
    int files_upgraded = 0;
    int errors = 0;
    bool reset_sent = false;
    bool boot_loader_entered = false;
    // Every selected file was programmed (or found current) and the unit was reset, without an error.
    bool completed = false;
    // The run failed after the unit was sent into its boot loader and before its reset: the unit
    // stays in its boot loader until it is restarted ("Reboot Hardware", ondrel-cli firmware reboot).
    bool left_in_boot_loader = false;
    // The unit answered after the run and reported every programmed version.
    bool confirmed = false;
    QStringList status;          // the information box at the end, newest first
};

// "GO" (btnGOflash): after the operator's confirmation reads the unit's versions, decides the links and
// opens the panel on the package's introduction.
void start_upgrade(AppContext& ctx);
// "Select" beside the serial port (btnUpgradeComs): the operator picks the port the mainboard files take.
void select_upgrade_port(AppContext& ctx);
// Every way out of the panel (btnCancelUpgrade, btnCancelUpgradeFiles, btnUpgradeComplete).
void close_upgrade(AppContext& ctx);
// CONTINUE: from the introduction to the link page (filled from the Main tab's link), from the link
// page to the list of files once the links answer.
void ClickContinueUpgrade(AppContext& ctx);
// The links of the link page: the serial port's device (when the mainboard files go over serial) and
// the network card's address and TCP port (when the card carries files).
struct UpgradeLinkRequest {
    QString serial_device;
    QString card_address;
    int card_port = 0;
};
UpgradeLinkRequest shown_upgrade_links(AppContext& ctx);
// Checks that the links the upgrade needs answer, then shows the list of files. False after a message.
bool check_upgrade_links(AppContext& ctx, const UpgradeLinkRequest& links);
void cb_serial_upgradeClick(AppContext& ctx);
// The advanced selection: which kinds the package holds a file for; programming exactly the chosen kinds
// of those (the information box then names the files). "Advanced" (btn_advanced_upgrade) opens the
// selection with the kinds the run would program checked, its OK (btn_advanced_accept) chooses the
// checked kinds, its Cancel (btn_advanced_cancel) leaves the selection as it was.
std::array<bool, firmware::kFirmwareKinds> upgrade_kinds_available(AppContext& ctx);
void choose_upgrade_files(AppContext& ctx, const std::array<bool, firmware::kFirmwareKinds>& kinds);
void open_upgrade_selection(AppContext& ctx);
void accept_upgrade_selection(AppContext& ctx);
void cancel_upgrade_selection(AppContext& ctx);
UpgradeRunResult ClickStartFlashUpgrade(AppContext& ctx);

// The current selection (which kinds the run will program, and their versions).
const firmware::UpgradeSelection& upgrade_selection(AppContext& ctx);
// Whether the network / serial upgrade flags are set.
bool upgrade_over_network(AppContext& ctx);
bool upgrade_over_serial(AppContext& ctx);
// The result of the last run.
const UpgradeRunResult& last_upgrade_run(AppContext& ctx);

// Connects the panel's buttons and check box to their handlers.
void bind_upgrade_panel(AppContext& ctx);

}  // namespace ondrel
