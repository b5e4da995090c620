// What the upgrade's sources share: the state alive while the upgrade panel is open, and the small
// helpers on the panel's components.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "core/ops/app_context.h"
#include "firmware/firmware_package.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/upgrade_ops.h"

namespace ondrel {

// Whether the configuration and log are kept before programming: the operator is asked (windows), or
// the command line decided (a failure then stops the run).
enum class UpgradeBackup { Ask, Always, Never };

struct UpgradeState {
    firmware::FirmwarePackage package;
    firmware::UnitVersions unit;       // the versions read at the start (0: not reported)
    std::uint8_t interface_kind = 0;
    bool network = false;              // the network card can carry the upgrade
    bool serial = false;               // the mainboard files go over a serial port
    firmware::UpgradeSelection selection;
    int com_port = 0;                  // the serial port chosen for the upgrade
    BootLoaderLink card_link;          // the network card's address and port, as the link check reached it
    UpgradeBackup backup = UpgradeBackup::Ask;
    QString package_file;              // a package named by the command line instead of the usual places
    UpgradeRunResult last;
    // Where "Continue" leads: the introduction goes on to the link page, the link page to the files.
    enum class Stage { Introduction, Links } stage = Stage::Introduction;
};
UpgradeState& upgrade_state(AppContext& ctx);

QString qtext(const std::string& s);
// Inserts a text at the top of the information box (its lines keep their order).
void insert_status(AppContext& ctx, const std::string& text);
void insert_blank_and(AppContext& ctx, const std::string& line);
// One step of a progress bar, never past its maximum.
void step_bar(Component& bar, int by = 1);
// Waits without busy looping (the one-second steps of the card and reboot waits).
void pause_ms(int ms);
// The network card's address and port the link check took.
BootLoaderLink upgrade_tcp_link(AppContext& ctx);
// Shows exactly one of the upgrade's pages (empty: only the introduction's box and buttons).
void show_upgrade_page(AppContext& ctx, const QString& page);

// The network card upload of the run; true on success (the status lines are inserted).
bool upgrade_network_card(AppContext& ctx, const BootLoaderLink& link);
// After an upload to a card older than 2.30: resets the unit and waits until it answers again.
void wait_for_unit_reboot(AppContext& ctx, const BootLoaderLink& link);
// After a card upload, before the boot loader is reached through the card: waits until the unit
// answers over the link again (at most upgrade_waits().card_back_ms). False when it did not.
bool wait_for_card_back(AppContext& ctx, const BootLoaderLink& link);
// Before programming: offers to retrieve the configuration and download the log. False when the
// operator chose to stop.
bool offer_backup(AppContext& ctx);
// After the run: waits for the unit, reads its versions and says whether they are the programmed ones.
void confirm_programmed_versions(AppContext& ctx, const BootLoaderLink& link,
                                 const std::array<std::uint32_t, firmware::kFirmwareKinds>& programmed);

}  // namespace ondrel
