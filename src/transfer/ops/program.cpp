// "Program Configuration": the site's whole configuration into the unit, block by block, then the
// network card's settings and tables and the card's save to flash.
#include "core/ticks.h"
#include "config/location_table.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"
#include "sites/ops/site_ops.h"
#include "sites/site_pending.h"
#include "transfer/ops/config_transfer.h"
#include "transfer/ops/transfer_run.h"
#include "transfer/server_kinds_image.h"
#include "transfer/transfer_codes.h"

namespace ondrel {

using namespace xfer;

namespace {

const QString kProgrammingText = kWaitUploading;
// These are the refusal texts of the checks in program_checked. Each is shown as an error and ends
// the run, except the decoder-only RWT text, which is a warning and lets the run continue.
const QString kInvalidIp =
    "Invalid IP Address Configuration.\n\nThe IP Address and/or Subnet Mask are not configured correctly.\n\nMake "
    "sure a valid IP Address is configured and the Subnet Mask is valid.";
const QString kInvalidIpTitle = "Error - Invalid IP Configuration";
const QString kInvalidSntp =
    "Invalid SNTP Configuration.\n\nSNTP is enabled, but no NTP server's have been configured.\nConfigure at least "
    "one NTP Server with a valid IP address.";
const QString kInvalidCounty =
    "Invalid County Configuration.\n\nMake sure that at least one county is configured\nand a valid county of license "
    "is selected.";
const QString kDecoderOnlyRwt =
    "Invalid Automatic RWT Configuration.\n\nThe connected Encoder/Decoder is a Decoder Only, it cannot encode a "
    "RWT.\nAutomatic RWT Generation will be disabled, it will not function.";

}  // namespace

// A mask of contiguous ones from the top, not empty (stored with its first octet in the low byte).
bool is_valid_subnet_mask(std::uint32_t stored) {
    const std::uint32_t m = ((stored & 0xFF) << 24) | ((stored & 0xFF00) << 8) | ((stored >> 8) & 0xFF00) | (stored >> 24);
    if (m == 0) return false;
    const std::uint32_t hosts = ~m;
    // The host part must be a run of ones from the bottom, so adding one carries through every bit
    // and the AND gives zero. For 0xFFFFFF00, hosts is 0xFF and 0xFF & 0x100 = 0, so it passes.
    // For 0xFF00FF00, hosts is 0x00FF00FF and 0x00FF00FF & 0x00FF0100 = 0x00FF0000, so it is
    // refused. An all-ones mask passes with hosts 0.
    return (hosts & (hosts + 1)) == 0;
}

bool ip_settings_valid(std::uint32_t address, std::uint32_t stored_mask) {
    // Only the address and the mask are checked here; the gateway and the DNS servers are not.
    return is_valid_host_address(address) && is_valid_subnet_mask(stored_mask);
}

namespace {

// Runs the write steps of one programming pass over a TransferRun. unit_steps comes first and sets
// commit_tick, which network_steps reads to wait out the settle pause. Every step checks go()
// first, so an abort stops the sequence at the next step.
class Program {
public:
    explicit Program(TransferRun& r) : run(r), ctx(r.ctx), cfg(r.ctx.cfg()) {}

    void unit_steps();
    void network_steps();
    // Zero when no commit was sent, and network_steps then skips the settle wait.
    std::uint32_t commit_tick = 0;

private:
    TransferRun& run;
    AppContext& ctx;
    SiteConfig& cfg;

    bool go() const { return !run.aborted(); }
    std::uint32_t sv() const { return static_cast<std::uint32_t>(run.session); }
    // The last command was answered with an error code. Silence is not a refusal: a unit busy taking
    // a new configuration into use may not answer at all.
    bool refused() const {
        const std::int32_t code = ctx.state.last_reply_code;
        // A reply of cannot connect is excluded as well, so only a real negative error reply
        // counts as a refusal.
        return code < 0 && code != kReplyNoReply && code != kReplyCannotConnect;
    }
    // A unit block: lowest reply code 1. A network card block: any reply.
    bool unit_write(CommandCode code, const Bytes& payload, const QString& text, const QString& title,
                    int scramble = 0) {
        // A success moves the progress bar one step. A failure is reported through run.fail and
        // returns false, which unit_steps records to hold back the commit.
        if (!run.ask(code, payload, sv(), scramble, 1, true).empty()) {
            run.step_progress();
            return true;
        }
        run.fail(text, title);
        return false;
    }
    bool card_write(CommandCode code, const Bytes& payload, int scramble, bool modem_resend) {
        return !run.ask(code, payload, sv(), scramble, 0, modem_resend).empty();
    }
    void card_step(CommandCode code, const Bytes& payload, const QString& text, const QString& title) {
        if (card_write(code, payload, 0, true)) run.step_progress();
        else run.fail(text, title);
    }
    // Pieces of a ranged table; false when a piece failed (after its report).
    void table_pieces(CommandCode code, std::size_t count, std::size_t piece, int scramble,
                      const std::function<Bytes(std::size_t, std::size_t)>& image, const QString& text,
                      const QString& title, bool abort_always, bool modem_resend);
    void servers_step(ServerKind kind, CommandCode code, const QString& text, const QString& title);
    void middleware_step();
};

void Program::unit_steps() {
    bool unit_failed = false;
    auto step = [&](bool ok) {
        if (!ok) unit_failed = true;
    };
    if (go())
        step(unit_write(kWriteSystem, cfg.system_settings.to_unit_image(), "An Error Occurred while Configuring the System",
                        "System Configuration Failed"));
    if (go())
        step(unit_write(kWriteAudio, cfg.audio.to_unit_image(false, false), "An Error Occurred while Configuring the Audio",
                        "Audio Configuration Failed"));
    if (go()) {
        using P = CharGenBlock::Part;
        Bytes image;
        for (P p : {P::general, P::kestrel, P::telephone, P::serial}) {
            Bytes part = cfg.chargen.to_unit_image(p);
            image.insert(image.end(), part.begin(), part.end());
        }
        step(unit_write(kWriteDevices, image, "An Error Occurred while Configuring Devices", "Device Configuration Failed"));
    }
    if (go()) {
        // The display record always goes in its default state; its result does not matter.
        run.ask(kWriteAuxiliary, CharGenDisplaySettings().to_unit_image(), sv(), 0, 1, true);
        run.step_progress();
    }
    if (go())
        step(unit_write(kWriteEvents, cfg.eas_events.to_unit_image(), "An Error Occurred while Programming the Events",
                        "Event Configuration Error"));
    if (go())
        step(unit_write(kWriteEanText, cfg.text_ean.to_unit_image(),
                        "An Error Occurred while Programming the Custom EAN/EAT Text",
                        "Custom EAN/EAT Text Configuration Error"));
    if (go())
        step(unit_write(kWriteCounties, cfg.counties.to_unit_image(), "An Error Occurred while Programming the Counties",
                        "County Configuration Error"));
    if (go()) {
        const QString text = "An Error Occurred while Programming the User Accounts",
                      title = "User Accounts Configuration Error";
        bool ok = unit_write(kWriteUsers, cfg.users.to_unit_image(0, 16), text, title, 1);
        if (ok) ok = unit_write(kWriteUsers, cfg.users.to_unit_image(16, 16), text, title, 1);
        step(ok);
    }
    // The unit takes the new configuration into use only when every block went in.
    if (go() && !unit_failed) {
        // The commit carries the first four bytes of kCommitText. It has its own time-out argument
        // of 20000 and no modem resend.
        Bytes commit(kCommitText, kCommitText + 4);
        run.ask(kCommit, commit, sv(), 0, 1, false, 0, 20000);
        // Taken right after the commit returns, so the settle pause in network_steps counts from
        // the unit's answer, not from the send.
        commit_tick = tick_ms();
        run.step_progress();
        if (refused())
            run.fail("The Encoder/Decoder did not Take the New Configuration into Use", "Configuration Commit Failed");
    }
}

void Program::table_pieces(CommandCode code, std::size_t count, std::size_t piece, int scramble,
                           const std::function<Bytes(std::size_t, std::size_t)>& image, const QString& text,
                           const QString& title, bool abort_always, bool modem_resend) {
    // The table goes in pieces of at most piece entries. For example, count 5 with piece 2 sends
    // entries 0 to 1, 2 to 3, then 4. The do-while still sends one empty piece when count is 0.
    std::size_t first = 0;
    do {
        const std::size_t n = std::min(piece, count - first);
        if (!card_write(code, image(first, n), scramble, modem_resend)) {
            // run.fail gets true as its third argument for a failure in the first piece. For a
            // later piece it gets true only when abort_always is set.
            run.fail(text, title, abort_always || first == 0);
            return;
        }
        run.step_progress();
        first += n;
    } while (first < count);
}

void Program::servers_step(ServerKind kind, CommandCode code, const QString& text, const QString& title) {
    Dvs168Block& d = cfg.dvs168;
    // At most kMaxServersPerKind servers of the kind are sent, in pieces of kServerPiece, with
    // scramble 1 and no modem resend.
    const std::size_t count = std::min(server_kind_list(d, kind).size(), kMaxServersPerKind);
    table_pieces(code, count, kServerPiece, 1, [&](std::size_t f, std::size_t n) { return server_kind_piece(d, kind, f, n); },
                 text, title, false, false);
}

void Program::middleware_step() {
    const Dvs168Block& d = cfg.dvs168;
    const std::size_t n = server_kind_list(d, ServerKind::middleware).size();
    // The whole middleware list goes in one write, with no cap. A failure passes false as the
    // third argument of run.fail.
    if (card_write(kCardWriteMiddleware, server_kind_piece(d, ServerKind::middleware, 0, n), 0, false))
        run.step_progress();
    else
        run.fail("An Error Occurred while Configuring Middleware Servers", "Middleware Server Configuration Failed",
                 false);
}

void Program::network_steps() {
    using P = NetworkCardBlock::Part;
    NetworkCardBlock& card = cfg.network_card;
    // The card needs a moment after the commit before it takes writes.
    const int settle = transfer_pauses().commit_settle_ms;
    if (settle > 0 && commit_tick)
        wait_for([&] { return elapsed_ms(commit_tick) > static_cast<std::uint32_t>(settle); }, settle + 50);
    if (go())
        card_step(kCardWriteComms, card.to_unit_image(P::main), "An Error Occurred while Configuring Torvel Communications",
                  "Torvel Communications Configuration Failed");
    if (go())
        card_step(kCardWriteNetwork, card.to_unit_image(P::ip), "An Error Occurred while Configuring the Network Settings",
                  "Network Configuration Failed");
    if (go())
        card_step(kCardWriteSntp, card.to_unit_image(P::ntp), "An Error Occurred while Configuring SNTP",
                  "SNTP Configuration Failed");
    if (go())
        card_step(kCardWriteAudio, card.to_unit_image(P::audio_file),
                  "An Error Occurred while Configuring the Digital Audio Settings", "Digital Audio Configuration Failed");
    if (go()) {
        VisionBlock& v = cfg.vision;
        v.normalise();
        // v.count is read after normalise and capped at kMaxDevices. Any failed piece passes true
        // to run.fail.
        table_pieces(kCardWriteVision, std::min<std::size_t>(v.count, VisionBlock::kMaxDevices), kVisionPiece, 1,
                     [&](std::size_t f, std::size_t n) { return v.to_unit_image(f, n); },
                     "An Error Occurred while Configuring Prismet Devices", "Prismet Configuration Failed", true, false);
    }
    // Normalised once, before the three server steps that read it, even when an abort skips them.
    cfg.dvs168.normalise();
    if (go())
        servers_step(ServerKind::eac, kCardWriteServers, "An Error Occurred while Configuring EAC Servers",
                     "EAC Server Configuration Failed");
    if (go())
        servers_step(ServerKind::dcm_splicer, kCardWriteSplicers, "An Error Occurred while Configuring DCM Splicers",
                     "DCM Splicer Configuration Failed");
    if (go()) middleware_step();
    if (go()) {
        Scte18Block& s = cfg.scte18;
        s.normalise();
        const QString text = "An Error Occurred while Configuring SCTE-18 Devices", title = "SCTE-18 Configuration Failed";
        // Sent with scramble 0 and modem resend on, and any failed piece passes true to run.fail.
        table_pieces(kCardWriteScte18, std::min<std::size_t>(s.count, Scte18Block::kMaxRecipients), kScte18Piece, 0,
                     [&](std::size_t f, std::size_t n) { return s.to_unit_image(f, n); }, text, title, true, true);
        if (go() && !ctx.state.debug_mode) {
            // Outside debug mode, a closing command with eight zero bytes follows the table. Only
            // a negative error reply fails it, not silence, and it moves no progress.
            run.ask(kCardScte18Done, Bytes(8, 0), sv(), 0, 0);
            if (refused()) run.fail(text, title);
        }
    }
    if (go()) {
        cfg.snmp.validate();
        card_step(kCardWriteSnmp, cfg.snmp.to_unit_image(), "An Error Occurred while Configuring SNMP",
                  "SNMP Configuration Failed");
    }
    if (go()) {
        IpSwitchBlock& b = cfg.ip_switch;
        b.normalise();
        table_pieces(kCardWriteIpSwitch, std::min<std::size_t>(b.count, IpSwitchBlock::kMaxDevices), kIpSwitchPiece, 0,
                     [&](std::size_t f, std::size_t n) { return b.to_unit_image(f, n); },
                     "An Error Occurred while Configuring IP Switch Devices", "IP Switch Configuration Failed", true, false);
    }
    if (go()) {
        // The card's save to flash is the last step and the only card write here that uses
        // run.fail's default third argument.
        if (card_write(kCardSaveFlash, {}, 0, true)) run.step_progress();
        else run.fail("An Error Occurred while Saving Torvel Files to FLASH", "Torvel File Save Error");
    }
}

// Checks the configuration, logs on and runs the steps; true when every step went through.
bool program_checked(TransferRun& run, SessionAfterConnect& session, bool& started) {
    AppContext& ctx = run.ctx;
    SiteConfig& cfg = ctx.cfg();
    // Queried before the checks, which read cfg.board_info.
    query_versions(ctx, false);
    const BoardInfoBlock& board = cfg.board_info;
    // Over a TCP link the network steps run even when the board record shows no network card.
    run.network_path = ctx.state.link.is_tcp() || board.has_network_card();
    run.activate_debug_tab();
    int maximum = 11;
    if (run.network_path) {
        cfg.scte18.normalise();
        const int n = static_cast<int>(cfg.scte18.count);
        // The maximum is 11 without the network path. With it, the maximum is 26 for fewer than
        // two SCTE-18 recipients, and otherwise 25 plus half the count rounded up. For example, 5
        // recipients give 25 + 3 = 28.
        maximum = n < 2 ? 26 : 25 + (n + 1) / 2;
    }
    run.show_busy(kProgrammingText);
    run.start_progress(maximum);

    auto refuse = [&](const QString& text, const QString& title) {
        if (ctx.op) ctx.op->message(text, title, Operator::Icon::Error);
        return false;
    };
    if (run.network_path) {
        NetworkCardBlock::IpSettings ip = cfg.network_card.ip;
        if (!ip_settings_valid(ip.address, ip.subnet_mask)) return refuse(kInvalidIp, kInvalidIpTitle);
        const auto& ntp = cfg.network_card.ntp;
        // SNTP enabled with both server addresses at 0 refuses the run, and only on the network
        // path.
        if (ntp.enabled && ntp.primary == 0 && ntp.secondary == 0)
            return refuse(kInvalidSntp, "Error - Invalid SNTP Configuration");
    }
    const std::uint32_t first_county = cfg.counties.entries[0].code;
    // Only the first county entry is checked. A code from 1000 to 99999 passes, while 999 or
    // 100000 refuses the run.
    if (first_county < 1000 || first_county > 99999) return refuse(kInvalidCounty, "Error - Invalid Configuration");

    // For board types 0 and 5, automatic RWT is turned off with a warning instead of a refusal.
    // The change is made in cfg before the system image is built, so this run programs it.
    if ((board.board_type == 0 || board.board_type == 5) &&
        cfg.system_settings.rwt_mode != SystemSettingsBlock::kRwtDisabled) {
        if (ctx.op) ctx.op->message(kDecoderOnlyRwt, "Error - Decoder Only Cannot Encode a RWT", Operator::Icon::Warning);
        cfg.system_settings.rwt_mode = SystemSettingsBlock::kRwtDisabled;
        cfg.system_settings.changed = true;
        cfg.config_changed = true;
    }

    // The log-on comes only after every check passed, so a refused configuration leaves started
    // false.
    if (!session.log_on()) return false;
    run.session = session.session();
    started = true;
    Component& panel = ctx.c("panel_config_changed");
    // Hidden while the run works; click_program_config decides afterwards whether the notice shows
    // again.
    panel.setVisible(false);
    cfg.system_settings.validate();
    Program p(run);
    p.unit_steps();
    // A unit block failure that did not abort still lets the network steps run, although no commit
    // was sent and commit_tick stays 0.
    if (run.network_path && !run.aborted()) p.network_steps();
    if (run.aborted()) return false;
    run.progress_to_max();
    // The completion pause is waited out with a condition that never holds, so it always takes the
    // full completion_ms.
    if (transfer_pauses().completion_ms > 0) wait_for([] { return false; }, transfer_pauses().completion_ms);
    return run.succeeded();
}

}  // namespace

TransferOutcome click_program_config(AppContext& ctx) {
    TransferOutcome outcome;
    // Defaults standing in for blocks the site's file lacked would replace the unit's own settings.
    if (!accept_default_blocks(ctx, ctx.cfg(), QString::fromStdString(ctx.state.site_config_file),
                               "Their defaults would be programmed into the Encoder/Decoder in place of its own "
                               "settings.\nRetrieve the configuration from the Encoder/Decoder, or import a complete "
                               "file, to keep them.",
                               "Program Configuration - Blocks Missing"))
        return outcome;
    Component& panel = ctx.c("panel_config_changed");
    // The changed notice shows again afterwards unless the unit took the whole configuration.
    const bool notice_was_shown = panel.visible();

    // Made outside the scope, so its progress bar and busy display are closed only after the
    // connection ends.
    TransferRun run(ctx);
    {
        // The log-on waits until the configuration passed its checks.
        UnitOperation unit(ctx, kProgrammingText, save_changed_blocks, false);
        // A failed connection returns here before show_busy and start_progress have run, and
        // before pgcMain is enabled again.
        if (!unit.ready()) return outcome;
        SessionAfterConnect session(ctx);
        ctx.state.log_capture_off = true;
        try {
            // Any exception counts as not completed. Leaving the scope still ends the session, and
            // started keeps whatever value it had reached.
            outcome.completed = program_checked(run, session, outcome.started);
        } catch (...) {
            outcome.completed = false;
        }
        // Leaving the scope logs off, drops a TCP link and gives the pages back.
    }
    // For example, if the notice showed before and the run failed, it shows again. If it was
    // hidden before, it stays hidden even after a failure.
    panel.setVisible(notice_was_shown && !outcome.completed);
    // Only a completed run clears the site's pending changes.
    if (outcome.completed) set_pending_changes(ctx.state.site_config_file, false);
    run.progress_to_max();
    run.hide_busy();
    // Enabled again on every path that got past the connection.
    ctx.c("pgcMain").setEnabled(true);
    return outcome;
}

}  // namespace ondrel
