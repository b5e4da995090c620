// The network card application by FTP: older cards take it as "image.bin" without the tag in front,
// newer ones under its own name; after the upload the card is given time to install it.
#include <QFileInfo>

#include "core/ops/event_pump.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/burn_firmware.h"
#include "firmware/ops/burn_firmware_steps.h"
#include "link/ops/session.h"

namespace ondrel::burn {
namespace {

constexpr int kFtpLogOnMs = 10000;
const QString kOldCardName = "image.bin";

bool log_on(AppContext& ctx, std::uint32_t ip) {
    const CardFtp& ftp = card_ftp();
    ftp_close(ctx, 10);
    pause(ftp.pause_ms);
    ftp_settings(ctx, ftp.send_buffer, ftp.read_timeout_ms);
    return ftp_connect(ctx, ip, ftp.user, kFtpLogOnMs, ftp.password, ftp.port);
}

// The progress bar steps once per install step until full; the card installs meanwhile. "ABORT" only
// ends the waiting.
void wait_for_install(const BusyPanel& busy) {
    Component& bar = busy.bar();
    while (bar.position() < bar.max() && !busy.aborted()) {
        EventPump::wait_until([&] { return busy.aborted(); }, card_ftp().install_step_ms);
        bar.setPosition(bar.position() + 1);
    }
}

}  // namespace

bool upload_card_firmware(AppContext& ctx, const firmware::FirmwarePackage* package, int entry, const QString& file,
                          const BusyPanel& busy) {
    if (!ctx.state.link.is_tcp()) {
        tell(ctx, kCardNeedsEthernet, kBurnTitle);
        return false;
    }
    const std::uint32_t ip = tcp_link_of(unit_link_settings(ctx)).ip;
    Component& bar = busy.bar();
    bar.setMax(60);
    bar.setPosition(1);
    if (!log_on(ctx, ip)) {
        tell(ctx, kCannotLogInFtp, kBurnTitle);
        return false;
    }
    bool uploaded = false;
    // The card's version is not known here, so a package entry goes first in the form older cards take.
    const bool old_form = package || QFileInfo(file).fileName().toUpper().contains("IMAGE.BIN");
    if (old_form) {
        TemporaryFile extracted;
        QString local = file;
        if (package) {
            extracted.reset(extract_to_temporary(ctx, *package, entry, kMinCardFile, kOldCardName));
            local = extracted.path();
            if (local.isEmpty()) {
                tell(ctx, kCardFileCorrupt, kBurnTitle);
                return false;
            }
        }
        bar.setPosition(bar.position() + 1);
        uploaded = ftp_put(ctx, local, kOldCardName);
    }
    if (!uploaded) {
        bar.setMax(33);
        if (!log_on(ctx, ip)) {
            tell(ctx, kCannotLogInFtp, kBurnTitle);
            return false;
        }
        TemporaryFile extracted;
        QString local = file;
        if (package) {
            extracted.reset(extract_to_temporary(ctx, *package, entry, kMinCardFile));
            local = extracted.path();
            if (local.isEmpty()) {
                tell(ctx, kCardFileCorrupt, kBurnTitle);
                return false;
            }
        }
        bar.setPosition(bar.position() + 1);
        if (!ftp_put(ctx, local, QFileInfo(local).fileName())) {
            tell(ctx, kCardUpgradeFailed, kBurnTitle);
            return false;
        }
    }
    bar.setPosition(bar.position() + 1);
    ftp_close(ctx, 1000);
    wait_for_install(busy);
    return true;
}

}  // namespace ondrel::burn
