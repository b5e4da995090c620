// The network device pages (EAC servers, IP switches, SCTE-18 recipients, SNMP trap servers, vision
// overlay devices): their grids, their list editors and the panels of the device editor dialog.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/ops/app_context.h"
#include "config/device_table.h"

namespace ondrel {

inline const QString kDeviceEditorDialog = "Twnd_ipdev_cfg_gui";

// ---- EAC servers ----
inline const QString kEacDeviceLimitMessage = "A maximum of 16 devices are supported.";
inline const QString kEacDeviceLimitTitle = "Maximum Number of Devices Reached";
inline const QString kEacMiddlewareLimitMessage =
    "A maximum of 8 Middleware Servers are supported.\nNo more Middleware Servers can be configured.";
inline const QString kEacServerLimitMessage =
    "A maximum of 8 EAC Servers are supported.\nNo more EAC Servers can be configured.";
inline const QString kEacSplicerLimitMessage =
    "A maximum of 8 DCM Splicers are supported.\nNo more DCM Splicers can be configured.";
inline const QString kEacInvalidMessage =
    "  The SA DNCS/Evertz Device Could Not be Added.\n\n  Verify that a valid IP Address & TCP Port are configured.  "
    "\n\n  A valid FTP username and password must also be entered.  \n\n  Also make sure that at least one location "
    "is enabled.  \n\n  Note - Duplicate IP Addresses are Not Allowed.";
inline const QString kEacAddErrorTitle = "Error Adding EAC Server";
inline const QString kEacModifyErrorTitle = "Error Modifying EAC Server";
inline const QString kEacAddFailedMessage = "An Unknown Error Occurred While Adding the Device.";
inline const QString kEacModifyFailedMessage = "An Unknown Error Occurred While Modifying the Device.";

// The EAC protocols in the order of `combo_protocol_type`.
enum class EacProtocol { SaDncs = 0, DcmSplicer = 1, FtpAlert = 2, EasText = 3, Mediaroom = 4 };
QString eac_protocol_name(EacProtocol p);
// The protocol a stored server shows in the editor (FTP, EAS text, DCM splicer, Mediaroom, else SA DNCS).
EacProtocol eac_protocol_of(std::uint32_t flags);
// The protocol the grid shows (Mediaroom, EAS text, FTP, DCM splicer, else SA DNCS).
QString eac_protocol_column(std::uint32_t flags);

void click_add_eac(AppContext& ctx);
void click_edit_eac(AppContext& ctx);
void click_delete_eac(AppContext& ctx);
// Sets the panel's other controls for the protocol now chosen in `combo_protocol_type`.
void change_protocol_type(AppContext& ctx);

// ---- SNMP trap servers ----
inline const QString kSnmpLimitMessage = "A maximum of 8 servers are supported";
inline const QString kSnmpInvalidMessage =
    "  The SNMP Server Could Not be Added\n  Verify that a valid IP Address is configured.\n  Duplicate IP Addresses "
    "are Not Allowed.";
inline const QString kSnmpFailedMessage = "An Error Occurred While Configuring the SNMP Server";
inline const QString kSnmpTitle = "SNMP Server";
void click_add_snmp(AppContext& ctx);
void click_edit_snmp(AppContext& ctx);
void click_delete_snmp(AppContext& ctx);
void wire_snmp_editor(AppContext& ctx);

// ---- IP switches ----
inline const QString kIpSwitchLimitMessage = "A maximum of 50 IP Switch devices are supported";
inline const QString kIpSwitchInvalidMessage =
    "  The IP Switch Could Not be Added\n  Verify that a valid IP Address is entered and at least one\n  location is "
    "enabled. Duplicate IP Addresses are Not Allowed.";
inline const QString kIpSwitchFailedMessage = "An Error Occurred while Configuring the IP Switch";
inline const QString kIpSwitchTitle = "IP Switch";
void click_add_ipgpo(AppContext& ctx);
void click_edit_ipgpo(AppContext& ctx);
void click_delete_ipgpo(AppContext& ctx);
void wire_ipgpo_editor(AppContext& ctx);

// ---- SCTE-18 recipients ----
inline const QString kScte18LimitMessage = "A Maximum of 64 SCTE-18 Recipients are Supported.";
inline const QString kScte18LimitTitle = "Maximum Number of Recipients Reached";
inline const QString kScte18InvalidMessage =
    "  The SCTE-18 Recipient Could Not be Added.\n\n  Verify that a valid IP Address & TCP Port are configured.  "
    "\n\n  Also make sure that at least one location is enabled.  \n\n  Duplicates (IP Address and Port) are Not "
    "Allowed.";
inline const QString kScte18AddErrorTitle = "Error Adding a SCTE-18 Recipient";
inline const QString kScte18ModifyErrorTitle = "Error Modifying a SCTE-18 Recipient";
inline const QString kScte18AddFailedMessage = "An Unknown Error Occurred While Adding the Recipient.";
inline const QString kScte18ModifyFailedMessage = "An Unknown Error Occurred While Modifying the Recipient.";
void click_add_scte18(AppContext& ctx);
void click_edit_scte18(AppContext& ctx);
void click_delete_scte18(AppContext& ctx);
// Shows and hides the PID and MTU for the transport chosen in `combo_scte18_transport`.
void change_scte18_transport(AppContext& ctx);
void wire_scte18_editor(AppContext& ctx);

// ---- Vision overlay (Prismet) devices ----
inline const QString kVisionLimitMessage = "A Maximum of 8 Prismet Devices is Supported.";
inline const QString kVisionLimitTitle = "Maximum Number of Prismet Devices Reached";
inline const QString kVisionInvalidMessage =
    "  The Prismet Overlay Device Could Not be Added.\n\n  Verify that a valid IP Address & TCP Port are "
    "configured.  \n\n  Also make sure that at least one location is enabled.  \n\n  Duplicate IP Addresses are Not "
    "Allowed.";
inline const QString kVisionAddErrorTitle = "Error Adding a Prismet Overlay Device";
inline const QString kVisionModifyErrorTitle = "Error Modifying a Prismet Overlay Device";
inline const QString kVisionAddFailedMessage = "An Unknown Error Occurred While Adding the Prismet Device.";
inline const QString kVisionModifyFailedMessage = "An Unknown Error Occurred While Modifying the Prismet Device.";
void click_add_vision(AppContext& ctx);
void click_edit_vision(AppContext& ctx);
void click_delete_vision(AppContext& ctx);
void wire_vision_editor(AppContext& ctx);

// ---- Location lists of the device panels ----
inline const QString kLocationLimitMessage =
    "Cannot add Location/User\nThe maximum number of locations/users has been reached";
// The codes a location list offers: the site's counties, then its user accounts.
std::vector<std::uint32_t> location_choices(AppContext& ctx);
// Fills the check list with the choices ("Name (NNNNN)") and ticks the device's codes; the
// "Enable All Locations" box is ticked (and the list disabled) for the single location 0.
void show_locations(AppContext& ctx, const QString& list, const QString& all_box, const LocationList& codes);
// The ticked codes in list order (at most 32), or the single location 0 when "Enable All Locations"
// is ticked. Empty (nothing ticked) gives an empty list of codes: the caller decides.
LocationList take_locations(AppContext& ctx, const QString& list, const QString& all_box, bool& none_ticked);
// Refuses a 33rd tick: the message, and the highlighted item (or the newest tick) unticked again.
void check_location_limit(AppContext& ctx, const QString& list);

// The grid columns "Locations" (the counties, or "All Locations") and "User Accounts" ("N/A" for none).
QString device_counties_text(AppContext& ctx, const LocationList& codes);
QString device_users_text(AppContext& ctx, const LocationList& codes);

// ---- The grids and the wiring ----
void fill_eac_grid(AppContext& ctx);
void fill_ipgpo_grid(AppContext& ctx);
void fill_scte18_grid(AppContext& ctx);
void fill_vision_grid(AppContext& ctx);
void fill_snmp_grid(AppContext& ctx);
void fill_device_grids(AppContext& ctx);
// Declares the device pages' components and the editor dialog's panels and connects their handlers.
void wire_device_editors(AppContext& ctx);
void wire_eac_editor(AppContext& ctx);

// The block entry a device grid's selected row stands for (rows are the valid entries in order); -1
// when no row or the title row is selected or the entry is not in use.
int selected_device(AppContext& ctx, const QString& grid);
// The same for a row given by its number from 0.
int device_at_row(AppContext& ctx, const QString& grid, int row);

}  // namespace ondrel
