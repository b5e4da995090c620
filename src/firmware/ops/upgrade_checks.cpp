// Beyond the guided steps: keeping the unit's configuration and log before anything is programmed,
// and checking afterwards that the unit really runs what was programmed.
#include "core/ops/caution.h"
#include "config/ip_text.h"
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"
#include "link/comm_device.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "logs/ops/log_ops.h"
#include "transfer/ops/config_transfer.h"

namespace ondrel {
namespace {

using namespace firmware;

const QString kBackupTitle = "Keep the Configuration and Log";
const QString kBackupQuestion =
    "Programming new firmware may damage the Encoder/Decoder's configuration and event log.\n\n"
    "Retrieve the configuration into this site and download the log now, before the upgrade?";
const QString kBackupFailedQuestion =
    "The configuration or the log could not be kept (see the messages before this one).\n\n"
    "Continue the firmware upgrade without them?";

// Passes everything on, but agrees to the confirmations of the operations the operator already chose.
class AgreeingOperator : public Operator, public CautionSink {
public:
    // Forwards messages, cautions, file choices and panel notices to inner, but answers
    // ask_ok_cancel and ask_yes_no with true without showing them.
    explicit AgreeingOperator(Operator* inner) : inner_(inner) {}
    void message(const QString& text, const QString& title, Icon icon) override { inner_->message(text, title, icon); }
    void caution(const QString& text, const QString& title) override { show_caution(inner_, text, title); }
    bool ask_ok_cancel(const QString&, const QString&) override { return true; }
    bool ask_yes_no(const QString&, const QString&) override { return true; }
    QString choose_open_file(const QString& t, const QString& f, const QString& d) override {
        return inner_->choose_open_file(t, f, d);
    }
    QString choose_save_file(const QString& t, const QString& f, const QString& d) override {
        return inner_->choose_save_file(t, f, d);
    }
    void panel_shown(const QString& panel) override { inner_->panel_shown(panel); }

private:
    Operator* inner_;
};

// The versions the unit reports now, over the link the upgrade used; false when it does not answer.
bool read_versions_now(AppContext& ctx, const BootLoaderLink& link, int com_port) {
    AppState& st = ctx.state;
    bool answered = false;
    if (link.tcp()) {
        st.link.transport = Transport::Tcp;
        answered = tcp_connect_to(ctx, link.ip, static_cast<std::uint16_t>(link.port), 5000) && probe_unit(ctx) &&
                   query_versions(ctx, false);
    } else {
        select_transport(ctx, QString::fromStdString(direct_device_text(com_port > 0 ? com_port : 1)));
        answered = connect_serial(ctx, false) && query_versions(ctx, false);
    }
    // Disconnects whether or not the unit answered, so every try starts with no link open.
    click_disconnect(ctx);
    return answered;
}

// Maps each kind to the BoardInfoBlock field holding its version; a value outside the listed kinds
// gives 0.
std::uint32_t reported(const BoardInfoBlock& b, FirmwareKind k) {
    switch (k) {
        case FirmwareKind::BootLoader: return b.boot_version;
        case FirmwareKind::Dsp: return b.dsp_version;
        case FirmwareKind::Application: return b.firmware_version;
        case FirmwareKind::Fips: return b.fips_version;
        case FirmwareKind::NetworkCard: return b.card_version;
    }
    return 0;
}

}  // namespace

bool offer_backup(AppContext& ctx) {
    UpgradeState& up = upgrade_state(ctx);
    // Never, or Ask answered "No", skips the backup and lets the upgrade go on.
    if (!ctx.op || up.backup == UpgradeBackup::Never) return true;
    if (up.backup == UpgradeBackup::Ask && !ctx.op->ask_yes_no_default_yes(kBackupQuestion, kBackupTitle)) return true;
    Operator* inner = ctx.op;
    // The agreeing operator stands in while retrieving and logging so their confirmations pass
    // unasked; the real one is restored before any question below.
    AgreeingOperator agreeing(inner);
    ctx.op = &agreeing;
    const bool retrieved = click_query_config(ctx).completed;
    // The log is downloaded only when the configuration was retrieved.
    const bool logged = retrieved && click_get_log(ctx).ok();
    ctx.op = inner;
    click_disconnect(ctx);
    if (retrieved && logged) return true;
    // With Always, a failed backup stops the upgrade; with Ask the operator decides.
    if (up.backup == UpgradeBackup::Always) {
        inner->message("The configuration or the log could not be kept, so no firmware was programmed.",
                       kBackupTitle, Operator::Icon::Error);
        return false;
    }
    return inner->ask_yes_no(kBackupFailedQuestion, kBackupTitle);
}

void confirm_programmed_versions(AppContext& ctx, const BootLoaderLink& link,
                                 const std::array<std::uint32_t, kFirmwareKinds>& programmed) {
    UpgradeState& up = upgrade_state(ctx);
    Component& bar = ctx.c("pbarFileUpload");
    ctx.c("lblFileProgress").setCaption("Checking the Versions the Varnix Reports");
    bar.setMax(upgrade_waits().confirm_steps);
    bar.setPosition(0);
    bool answered = false;
    // The read comes first in the condition, so a try is still made once the bar is full; every
    // failed try waits step_ms and steps the bar.
    while (!(answered = read_versions_now(ctx, link, up.com_port)) && bar.position() < bar.max()) {
        pause_ms(upgrade_waits().step_ms);
        step_bar(bar);
    }
    if (!answered) {
        ++up.last.errors;
        insert_blank_and(ctx, "!!! The Varnix did not answer after the upgrade, its versions could not be checked !!!");
        return;
    }
    const BoardInfoBlock& board = ctx.cfg().board_info;
    std::string confirmed;
    bool all = true;
    for (FirmwareKind k : kListOrder) {
        const std::uint32_t wanted = programmed[static_cast<std::size_t>(k)];
        // A zero marks a kind that was not programmed, so it is not compared.
        if (wanted == 0) continue;
        const std::uint32_t now = reported(board, k);
        const std::string name = upgrade_text(k).status_name;
        // Matches are collected for one summary line; each mismatch gets its own line and counts
        // as an error.
        if (now == wanted) {
            confirmed += (confirmed.empty() ? "" : ", ") + name + " " + version_digits(wanted);
            continue;
        }
        all = false;
        ++up.last.errors;
        insert_blank_and(ctx, "!!! The Varnix reports " + name + " Version " + version_digits(now) + ", not " +
                                  version_digits(wanted) + " !!!");
    }
    // The summary appears only when at least one kind was compared and all matched.
    if (all && !confirmed.empty()) insert_blank_and(ctx, "... The Varnix now reports " + confirmed + " ...");
    // Nothing compared still leaves confirmed true, since all starts true.
    up.last.confirmed = all;
}

}  // namespace ondrel
