// The guided firmware upgrade as plain rules and texts: which link carries which files, the order the
// kinds are programmed in, the lines of the information box (inserted at the top, so it reads newest
// first) and the summary that ends a run. No unit and no window here; the operations drive these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"
#include "firmware/firmware_package.h"

namespace ondrel::firmware {

// What the operator sees of each kind: the name in status lines, the line of a failed programming,
// the line in the list of files, and the advanced selection's check box.
struct UpgradeKindText {
    const char* status_name;
    const char* failure_line;
    const char* list_label;
    const char* check_box;
};
const UpgradeKindText& upgrade_text(FirmwareKind kind);

// The list of files names the kinds in this order.
inline constexpr std::array<FirmwareKind, kFirmwareKinds> kListOrder = {
    FirmwareKind::BootLoader, FirmwareKind::Application, FirmwareKind::Dsp, FirmwareKind::Fips,
    FirmwareKind::NetworkCard};
// The mainboard kinds are programmed through the boot loader in this order, after the network card.
inline constexpr std::array<FirmwareKind, 4> kMainboardOrder = {FirmwareKind::BootLoader, FirmwareKind::Dsp,
                                                               FirmwareKind::Application, FirmwareKind::Fips};

// "3.00": major, ".", two-digit minor.
std::string version_digits(std::uint32_t packed);

// Which links the upgrade uses, from the unit's versions at the start.
struct UpgradeLinks {
    bool network = false;  // the network card can carry the upgrade (at least the card application)
    bool serial = false;   // the mainboard files go over a serial port
};
// Boot loader 3.00 or later with card 2.00 or later: everything over Ethernet. Otherwise serial, with the
// network for the card when the link is TCP or a card is fitted.
UpgradeLinks decide_upgrade_links(std::uint32_t boot_version, std::uint32_t card_version, bool tcp_link,
                                  std::uint8_t interface_kind);

// The network card's version from its reply to the card version query: byte 1 x 65536 + byte 3, taken
// only from 1.20 to 4.00.
std::optional<std::uint32_t> card_version_from_reply(ByteSpan reply);
// A boot loader version is believed only from 2.00 to 4.00.
bool plausible_boot_version(std::uint32_t packed);

// Cards before 1.67 take the application as "image.bin" first.
inline constexpr std::uint32_t kFirstCardTakingOwnName = 0x10043;
// Cards before 2.30 install their application only when the unit resets.
inline constexpr std::uint32_t kFirstSelfInstallingCard = 0x2001E;
// An extracted mainboard file outside these sizes is corrupt.
inline constexpr std::uint32_t kMinMainboardFile = 1024;
inline constexpr std::uint32_t kMaxMainboardFile = 524288;
bool mainboard_file_size_ok(std::uint64_t size);

// The lines naming the selected kinds, each followed by a blank line.
std::string upgrade_file_list(const UpgradeSelection& selection);
// The box after the link checks, and after the advanced selection was accepted.
std::string files_to_upgrade_text(const UpgradeSelection& selection);
std::string user_selected_files_text(const UpgradeSelection& selection);
// The advanced selection's check boxes rebuild the selection: each checked kind with the package's
// version, each unchecked one not selected.
UpgradeSelection selection_from_checks(const FirmwarePackage& package, const std::array<bool, kFirmwareKinds>& checked);

inline constexpr const char* kNothingUpgraded = "No Varnix Firmware Files were Upgraded";
inline constexpr const char* kErrorsOccurred = "Errors Occurred During the Upgrade, See Status Messages Below";
extern const char* const kBuiltInIntroduction;
extern const char* const kBuiltInCompletion;

// The status lines of the run, as they are inserted one after the other.
std::string dash_line();
std::string programming_line(FirmwareKind kind, std::uint32_t version);
std::string boot_loader_current_line(std::uint32_t unit_version);
std::string corrupt_file_line(FirmwareKind kind);
// "!!! Error upgrading the Torvel firmware, ..." for the card upload's failure states 1 to 3.
std::string card_error_line(int state);

// How a run ended, for its summary.
struct RunEnd {
    int files_upgraded = 0;
    int errors = 0;
    // The mainboard file whose programming had begun when the run failed: that part of the flash is
    // no longer what it was.
    std::optional<FirmwareKind> interrupted;
    // The run failed after the unit was sent into its boot loader, and no reset followed: the unit
    // stays there (and answers no other command) until it is restarted.
    bool left_in_boot_loader = false;
};
// The summary's line for an interrupted programming, and the one that says how to restart the unit.
std::string interrupted_line(FirmwareKind kind);
inline constexpr const char* kLeftInBootLoader =
    "The Varnix may still be running its boot loader and answers no other command until it is restarted: press "
    "\"Reboot Hardware\" on the Advanced Firmware Upgrade panel (command line: ondrel-cli firmware reboot), or "
    "power-cycle the Varnix, then run the upgrade again.";

// What the run ends with, in the order the texts are inserted (each at the top of the box).
std::vector<std::string> completion_texts(const RunEnd& end, const std::string& after_message);

// The information box: a text inserted at the top keeps its own lines in order ("\r\n" or "\n" ends a
// line), so the box reads newest first.
void insert_at_top(std::vector<std::string>& box, std::string_view text);

}  // namespace ondrel::firmware
