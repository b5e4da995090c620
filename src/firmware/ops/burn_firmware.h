// The advanced firmware utility (panel_burn_firmware): programs one file of a chosen kind, taken from
// the firmware package or chosen by the operator (a binary image, or over the serial port an S-record
// file), into the unit's flash through its boot loader, or for the network card by FTP; and reboots the
// unit. Revealed by the "EXPERT FLASH MODE REQUEST" site name (or debug mode).
//
// Components: panel_burn_firmware with combo_firmware_type (the kind), radio_firmware_file (0: the
// package, 1: a chosen file), edit_firmware_file, btn_select_firmware, label_cur_firmware (the kind and
// version programmed from the package), btn_burn_firmware "Program Firmware", btn_reboot_hardware
// "Reboot Hardware", btn_close_flash_firmware; opened by btn_flash_firmware. Shared: pgcMain, mmoRXtx,
// the busy dialog (Tondrel_dialog_wnd, pnlULoad, lblULoad, barUload, btnFAbort), edit_comm_ip,
// spin_comm_tcp_port.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "core/ops/app_context.h"
#include "firmware/ops/card_ftp.h"
#include "firmware/srecord.h"

namespace ondrel {

// One kind the utility programs, in the order of combo_firmware_type's items.
struct BurnKind {
    const char* name;       // the item's text
    const char* tag;        // the package entry's tag
    const char* cli_name;   // ondrel-cli's name for it
    std::uint32_t address;  // flash address; 0 for the network card, which takes its file by FTP
};
inline constexpr std::array<BurnKind, 5> kBurnKinds = {{{"Quorra", "Eas+", "app", 0x30000},
                                                        {"Torvel", "Salv", "card", 0},
                                                        {"FIPS Codes", "fIpS", "fips", 0x1C0010},
                                                        {"DSP Firware", "DSPe", "dsp", 0x10000},
                                                        {"Boot Loader", "FLdr", "boot", 0x2000}}};
inline constexpr int kNetworkCardKind = 1;
std::optional<int> burn_kind_of(const QString& cli_name);


// Declares the panel's components and gives them their captions, items and first states.
void init_burn_firmware_panel(AppContext& ctx);
// Connects the panel's buttons and its source choice to their handlers.
void bind_burn_firmware_panel(AppContext& ctx);

// The panel's buttons: "Advanced Firmware Upgrade" opens the panel, "Close" closes it, the source
// choice enables the file field (a chosen file) or empties it (the package), "Select File" picks a
// file into the field.
void open_burn_firmware_panel(AppContext& ctx);
void close_burn_firmware_panel(AppContext& ctx);
void apply_burn_source_choice(AppContext& ctx);
void select_burn_firmware_file(AppContext& ctx);

// What "Program Firmware" programs: one kind, from the package or from a file.
struct BurnRequest {
    int kind = kNetworkCardKind;  // an index into kBurnKinds
    bool from_package = true;
    QString file;                 // when not from the package
    bool verify = true;           // read a binary image back from the flash
    // How the unit's boot loader erases, for an S-record file (the Flash page's choice).
    firmware::BootLoaderGeneration boot_loader = firmware::BootLoaderGeneration::V0200OrLater;
};
// The request the panel holds: its kind and source, the Flash page's boot loader choice ("V02.00 or
// Later" when that page was never set up, never the oldest, which erases the whole flash).
std::optional<BurnRequest> shown_burn_request(AppContext& ctx);
// "Program Firmware": the panel's request. True when the firmware was programmed.
bool click_burn_firmware(AppContext& ctx);

// Programs one kind from the package or from the file, over the selected transport. Every refusal and
// failure is shown to the operator; true when the firmware was programmed (a binary image, with verify,
// read back identical from the flash).
bool program_firmware(AppContext& ctx, const BurnRequest& request);
// "Reboot Hardware": the unit's reset in its frame kind, plus the boot loader's reset over TCP and the
// text reset over serial. True when the unit acknowledged a reset.
bool reboot_hardware(AppContext& ctx);

inline const QString kBurnTitle = "Program Firmware";
inline const QString kCannotOpenSelectedFile = "Cannot Open Selected File";
inline const QString kCannotFindPackageFile = "Cannot Find or Open the Selected Firmware File";
inline const QString kCannotFindSelectedFile = "Cannot find selected firmware file";
inline const QString kCardNeedsBinary = "Torvel Firmware must be a binary file";
inline const QString kSRecordNeedsSerial = "This type of firmware file can only be programmed using a serial port";
inline const QString kCannotOpenFirmwareFile = "Cannot Open Firmware File";
inline const QString kFirmwareFileCorrupt = "Firmware File is Corrupt";
inline const QString kNoModem = "Cannot use MODEM to Program Firmware";
inline const QString kCannotConnect = " Error - Cannot Connect to the Varnix";
inline const QString kCannotLogInFtp = "Cannot login to the Varnix FTP server";
inline const QString kCardFileCorrupt = "Torvel Firmware File is Corrupt";
inline const QString kCardUpgradeFailed = "Torvel Firmware Upgrade Failed";
inline const QString kCardNeedsEthernet = "Torvel firmware must be programmed from the Ethernet port";
inline const QString kEthernetBootLoaderFailed = "Cannot communicate with the Varnix from the Ethernet port";
inline const QString kProgramFailed = "Error - Failed to Program the Firmware";
inline const QString kProgrammed = "The Firmware was Programmed";
inline const QString kRebootTitle = "Reboot Hardware";
inline const QString kNoModemReboot = "Cannot use MODEM to Reboot the Hardware";

// The smallest file the utility programs; smaller ones are taken for damaged files.
inline constexpr qint64 kMinFirmwareFile = 1024;
// The smallest network card application.
inline constexpr qint64 kMinCardFile = 4096;

}  // namespace ondrel
