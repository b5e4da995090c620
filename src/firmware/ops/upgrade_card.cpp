// The network card's application, carried to the card's FTP server, and the unit's reboot that an
// older card needs before it runs the new application.
#include <QDir>
#include <QFile>

#include "core/ticks.h"
#include "config/ip_text.h"
#include "firmware/bootloader_commands.h"
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace firmware;

// Outcome states of the upload: 0 done, 1 extraction failed, 2 log-on failed, 3 upload failed.
enum CardState { kCardDone = 0, kCardNotExtracted = 1, kCardNoLogOn = 2, kCardNotStored = 3 };
constexpr std::uint32_t kMinCardFile = 4096;
constexpr int kRebootBarMax = 43;
constexpr int kProbeAfterStep = 20;

QString temporary_folder(AppContext& ctx) { return QString::fromStdString(ctx.folders.app_folder) + "tmpdat/"; }

// Extracts the entry (as given) into the temporary folder, logs on and stores it under its own name.
int upload_entry(AppContext& ctx, const SeFileDescription& entry, const BootLoaderLink& link, Component& bar) {
    const QString folder = temporary_folder(ctx);
    const QString path = folder + QString::fromStdString(entry.name);
    const std::uint32_t size = extract_entry(upgrade_state(ctx).package.path, entry, folder.toStdString());
    int state = kCardDone;
    if (size < kMinCardFile) {
        state = kCardNotExtracted;
    } else {
        step_bar(bar);
        ftp_settings(ctx, card_ftp().send_buffer, card_ftp().read_timeout_ms);
        if (!ftp_connect(ctx, link.ip, card_ftp().user, upgrade_waits().ftp_logon_ms, card_ftp().password, card_ftp().port)) {
            state = kCardNoLogOn;
        } else {
            step_bar(bar);
            state = ftp_put(ctx, path, QString::fromStdString(entry.name)) ? kCardDone : kCardNotStored;
            step_bar(bar, 2);
        }
    }
    ftp_close(ctx, 10);
    QFile::remove(path);
    return state;
}

}  // namespace

bool upgrade_network_card(AppContext& ctx, const BootLoaderLink& link) {
    UpgradeState& up = upgrade_state(ctx);
    const auto k = static_cast<std::size_t>(FirmwareKind::NetworkCard);
    const std::uint32_t version = up.selection.version[k];
    const int index = up.selection.index[k];
    Component& bar = ctx.c("pbarFileUpload");
    auto failed = [&](int state) {
        insert_status(ctx, card_error_line(state));
        return false;
    };
    if (link.ip == 0 || link.ip == 0xFFFFFFFFu || version == 0 || index < 0) return failed(kCardNotStored);
    ftp_close(ctx, 10);
    pause_ms(upgrade_waits().ftp_pause_ms);
    bar.setPosition(0);
    bar.setMax(60);
    const std::string doing = "Programming Torvel Application Version " + version_digits(version);
    ctx.c("lblFileProgress").setCaption(qtext(doing));
    insert_status(ctx, "... " + doing);
    const SeFileDescription& entry = up.package.files[static_cast<std::size_t>(index)];
    const bool old_card = up.unit.current[k] < kFirstCardTakingOwnName;
    int state = kCardNotStored;
    if (old_card) {
        // An old card takes its application as "image.bin", without the tag in front.
        SeFileDescription as_image = entry;
        as_image.name = "image.bin";
        as_image.name_length = static_cast<std::uint8_t>(as_image.name.size());
        as_image.flags = 0;
        state = upload_entry(ctx, as_image, link, bar);
        pause_ms(upgrade_waits().ftp_pause_ms);
    }
    if (!old_card || state == kCardNotStored) {
        bar.setMax(24);
        state = upload_entry(ctx, entry, link, bar);
    }
    ftp_close(ctx, 10);
    if (state != kCardDone) return failed(state);
    // The card installs the new application meanwhile.
    while (bar.position() < bar.max()) {
        pause_ms(upgrade_waits().step_ms);
        step_bar(bar);
    }
    return true;
}

void wait_for_unit_reboot(AppContext& ctx, const BootLoaderLink& link) {
    AppState& st = ctx.state;
    Component& bar = ctx.c("pbarFileUpload");
    bar.setMax(kRebootBarMax);
    bar.setPosition(1);
    ctx.c("lblFileProgress").setCaption("Waiting for the Varnix to Reboot");
    const auto port = static_cast<std::uint16_t>(link.port);
    st.link.transport = Transport::Tcp;
    tcp_connect_to(ctx, link.ip, port, 20000);
    step_bar(bar);
    Bytes reply;
    send_command(ctx, build_binary_frame(btl::kUnitReset, {}, 0, 0), 1, reply, 500, 1);
    step_bar(bar);
    tcp_close(ctx, 10);
    step_bar(bar);
    while (bar.position() < kRebootBarMax) {
        pause_ms(upgrade_waits().step_ms);
        step_bar(bar);
        if (bar.position() <= kProbeAfterStep) continue;
        if (!tcp_connect_to(ctx, link.ip, port, 10000)) continue;
        st.card_probe = true;
        const bool answered = probe_unit(ctx);
        st.card_probe = false;
        if (answered) break;
    }
    tcp_close(ctx, 10);
}

bool wait_for_card_back(AppContext& ctx, const BootLoaderLink& link) {
    AppState& st = ctx.state;
    st.link.transport = Transport::Tcp;
    const auto port = static_cast<std::uint16_t>(link.port);
    const std::uint32_t start = tick_ms();
    bool answered = false;
    // A card that restarts accepts connections before it answers, or refuses them: each try ends with
    // the probe's own time-out or the refusal, so the loop does not spin.
    while (!answered && static_cast<int>(elapsed_ms(start)) < upgrade_waits().card_back_ms) {
        if (tcp_connect_to(ctx, link.ip, port, 5000)) {
            st.card_probe = true;
            answered = probe_unit(ctx);
            st.card_probe = false;
        }
        tcp_close(ctx, 10);
        if (!answered) pause_ms(250);
    }
    return answered;
}

}  // namespace ondrel
