// Talking to the unit's boot loader: entering it, its version, programming a binary image at a flash
// address over TCP (through the network card) or over the serial port, reading the flash back to
// prove the programming, resetting it, and single Ethernet boot loader commands.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core/ops/app_context.h"
#include "config/bytes.h"
#include "core/link_settings.h"

namespace ondrel {

// The pauses the boot loader needs before a resend, and the Ethernet reply time-outs (tests shorten them).
struct FirmwarePauses {
    int before_reconnect_ms = 500;
    int before_header_retry_ms = 1000;
    int tcp_erase_timeout_ms = 30000;
    int tcp_block_timeout_ms = 0;  // 0: the link's default reply time-out
};
FirmwarePauses& firmware_pauses();

// Where the boot loader is reached: TCP when an address and port are given, else the serial port.
struct BootLoaderLink {
    std::uint32_t ip = 0;  // IP address number (first octet in the low byte)
    int port = 0;
    bool tcp() const { return ip != 0 && ip != 0xFFFFFFFFu && port >= 1 && port <= 65535; }
};
// The address and port of the link settings (unit_link_settings: in the window, the main page's).
BootLoaderLink tcp_link_of(const LinkSettings& settings);

// Connects and puts the unit into its boot loader; true when the boot loader answers. The boot
// loader version it reports replaces the known one (board information) when it is plausible.
bool enter_boot_loader(AppContext& ctx, const BootLoaderLink& link);
// The boot loader version over the current link (packed), or 0.
std::uint32_t boot_loader_version(AppContext& ctx);

struct ProgramResult {
    bool ok = false;
    QString failure;  // in plain words, when not ok
};
// Programs the image file at the address: the data after the 32-byte header first, the header last.
// With verify the programmed range is then read back through the boot loader and compared.
ProgramResult program_image(AppContext& ctx, std::uint32_t address, const BootLoaderLink& link, Component* progress,
                            const QString& path, bool verify = true);
// Reads length bytes of flash from the boot loader over the current link (memory reads over TCP,
// memory dumps over serial); nullopt when a read fails.
std::optional<Bytes> read_boot_loader_memory(AppContext& ctx, std::uint32_t address, std::uint32_t length,
                                             bool tcp);
// The first difference between the flash and the image, in words; empty when they agree.
QString compare_flash(std::uint32_t address, const Bytes& flash, const Bytes& image);

// Ethernet reset of the boot loader (0xC0001 with the reset payload); true when acknowledged.
bool reset_boot_loader(AppContext& ctx);

}  // namespace ondrel
