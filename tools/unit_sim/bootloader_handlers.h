// The simulated boot loader and its 2 MiB flash: entered by 0x10001 / "BTLDR|", left by the resets;
// the Ethernet operations 0xC0001..0xC0005 through the network card, the serial text commands and S
// records, sector erases (erased bytes read 0xFF), programming (which can only clear bits: a byte that
// needs a bit set again is unerased, a fault the simulator reports), memory reads and the version.
// After a reset the unit reports the versions of the images now in flash, read from their headers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "unit_engine.h"

namespace ondrel::sim {

// Faults of the boot loader, each counted from 1 and applied once (0: off).
struct BootLoaderFaults {
    int nak_record = 0;          // serial: that data record is refused with NAK
    int nak_from_record = 0;     // serial: that data record and every one after it (resends too) are refused
    int drop_erase_reply = 0;    // that erase is done but its reply is lost
    int drop_block_reply = 0;    // that data block / record is programmed but its reply is lost
    int reset_after_blocks = 0;  // the unit resets (leaving the boot loader) on that data block, unanswered
    int corrupt_block = 0;       // that data block is programmed with one bit lost, yet acknowledged
};

struct BootLoaderState {
    bool active = false;
    bool programming = false;  // serial: between the program command and the end record
    Bytes flash;
    BootLoaderFaults faults;
    // What went wrong on the unit's side, in words (programming unerased flash, ...).
    std::vector<std::string> reported;
    int erases = 0;
    int blocks = 0;   // data blocks (Ethernet) and data records (serial) received
    // The serial commands and records received while in the boot loader, as text.
    std::vector<std::string> serial_log;
    Bytes serial_buffer;
    // Runs after every reset (the unit then reboots).
    std::function<void(UnitEngine&)> after_reset;
};

inline constexpr std::size_t kSimFlashSize = 2 * 1024 * 1024;

BootLoaderState& boot_loader(UnitEngine& u);
// Leaves the boot loader as a reset does: the versions reported come from the images in flash.
void reset_unit(UnitEngine& u);

}  // namespace ondrel::sim
