// The single-command operations: partial programming (audio, expansion audio, IP settings, user
// defaults), the unit's clock and the EAN test message; and the wiring of the transfer buttons.
#include <QDateTime>
#include <QtGlobal>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>

#include "core/ops/app_hooks.h"
#include "config/ip_text.h"
#include "config/time_zones.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"
#include "transfer/ops/transfer_run.h"
#include "transfer/transfer_codes.h"
#include "transfer/unit_clock.h"

namespace ondrel {

using namespace xfer;

// Tests can replace this to fix the time that click_program_time sends. The default reads the
// system clock in whole seconds since 1970 UTC.
std::function<std::int64_t()> pc_clock_utc = [] { return QDateTime::currentSecsSinceEpoch(); };

TransferPauses& transfer_pauses() {
    // The pauses are built once, on the first call, and every later call returns the same object.
    // A caller that writes to it changes the pauses for every later operation in the program.
    static TransferPauses pauses = [] {
        TransferPauses p;
        // Labs and the command-line tests cap the pauses for a whole program.
        bool ok = false;
        // The environment value caps each pause. With it at 200, completion_ms 500 becomes 200,
        // commit_settle_ms 1000 becomes 200 and scte18_slot_ms 10 stays 10. An unset or
        // non-numeric value leaves ok false, and a negative one is ignored, so the defaults stand
        // in both cases.
        const int cap = qEnvironmentVariableIntValue("ONDREL_TRANSFER_PAUSE_MS", &ok);
        if (ok && cap >= 0)
            for (int* ms : {&p.completion_ms, &p.commit_settle_ms, &p.scte18_slot_ms}) *ms = std::min(*ms, cap);
        return p;
    }();
    return pauses;
}

namespace {

// The busy text given to each UnitOperation in this file.
const QString kWaitText = "... Wait A Moment ...\r\nUploading Data to the Encoder/Decoder";

// One command with one retry and the default time-out; over a modem a missing reply sends the frame
// once more. True when the reply came and its code was at least lowest.
bool send_one(AppContext& ctx, CommandCode code, const Bytes& payload, std::uint32_t value, std::int32_t lowest,
              bool modem_resend) {
    // The frame is built once, so the resend below repeats the same bytes.
    Bytes frame = build_binary_frame(code, payload, value, 0);
    Bytes reply;
    send_command(ctx, frame, 1, reply, 0, lowest);
    // A second send happens only when all four hold: nothing came back, the caller asked for a
    // resend, the link is a modem, and the last reply code says no reply at all. Any other code
    // after an empty reply is not retried.
    if (reply.empty() && modem_resend && ctx.state.link.is_modem() && ctx.state.last_reply_code == kReplyNoReply)
        send_command(ctx, frame, 1, reply, 0, lowest);
    return !reply.empty();
}

// The reply-code message for the last reply code, or the operation's own text.
void report_failure(AppContext& ctx, const QString& own, const QString& title) {
    // When reply_message has no text for the code, the operation's own text is shown instead.
    QString text = reply_message(ctx, ctx.state.last_reply_code);
    if (text.isEmpty()) text = own;
    // Without an operator nothing is reported, and the caller still gets false.
    if (ctx.op) ctx.op->message(text, title, Operator::Icon::Error);
}

// A negative session number is sent as 0 instead of wrapping to a large unsigned value. For
// example, -1 becomes 0 and 5 stays 5.
std::uint32_t session_value(const UnitOperation& op) { return static_cast<std::uint32_t>(std::max(op.session(), 0)); }

bool program_audio(AppContext& ctx, bool main_settings) {
    // Connecting writes the changed blocks, the audio block among them, before the log-on.
    UnitOperation op(ctx, kWaitText, save_changed_blocks);
    if (!op.ready()) return false;
    // The two flags are always opposite. The main audio button passes true for main_settings, and
    // the expansion audio button passes false, which selects the other part of the audio image.
    Bytes payload = ctx.cfg().audio.to_unit_image(!main_settings, main_settings);
    // Lowest reply code 1, with a second send when a modem link got no reply.
    if (send_one(ctx, kWriteAudio, payload, session_value(op), 1, true)) return true;
    report_failure(ctx, "An Error Occurred while Configuring the Audio", "Audio Configuration Failed");
    return false;
}

std::uint32_t edit_address(AppContext& ctx, const char* name) {
    // An edit whose text does not parse gives 0 instead of stopping the operation. For the mask
    // edit, 0 then fails is_valid_subnet_mask in the check below.
    auto ip = ip_from_text(ctx.c(name).text().toStdString());
    return ip ? *ip : 0;
}

}  // namespace

bool click_program_audio_config(AppContext& ctx) { return program_audio(ctx, true); }
bool click_program_radio_config(AppContext& ctx) { return program_audio(ctx, false); }

bool click_program_ip_cfg(AppContext& ctx) {
    // The IP writes below send 0 as the command value, not a session number.
    UnitOperation op(ctx, kWaitText, save_changed_blocks, false);
    if (!op.ready()) return false;
    SiteConfig& cfg = ctx.cfg();
    NetworkCardBlock& card = cfg.network_card;
    // The edits are read only when the card block is already marked changed. Otherwise the stored
    // IP settings are checked and sent as they are.
    if (card.changed) {
        NetworkCardBlock::IpSettings ip = card.ip;
        ip.address = edit_address(ctx, "edit_endec_ip");
        ip.subnet_mask = edit_address(ctx, "edit_endec_ip_mask");
        ip.gateway = edit_address(ctx, "edit_endec_gateway");
        ip.dns_primary = edit_address(ctx, "edit_endec_dns1");
        ip.dns_secondary = edit_address(ctx, "edit_endec_dns2");
        // Only a real difference updates the block and shows the changed panel. Typing the same
        // addresses again leaves config_changed untouched.
        if (!(ip == card.ip)) {
            card.ip = ip;
            card.changed = true;
            cfg.config_changed = true;
            ctx.c("panel_config_changed").setVisible(true);
        }
    }
    // This check comes after the edits are taken in, so a bad address typed into an edit is
    // refused here, before any card command is sent.
    if (!ip_settings_valid(card.ip.address, card.ip.subnet_mask)) {
        if (ctx.op)
            ctx.op->message(
                "Invalid IP Address Configuration.\n\nThe IP Address and/or Subnet Mask are not configured correctly.\n\n"
                "Make sure a valid IP Address is configured and the Subnet Mask is valid.",
                "Error - Invalid IP Configuration", Operator::Icon::Error);
        return false;
    }
    // Without a TCP link or a network card there is no card to write, and the operation counts as
    // done.
    if (!ctx.state.link.is_tcp() && !cfg.board_info.has_network_card()) return true;
    // kAnyReplyCode as the lowest code means any reply counts, as for the card writes in
    // program.cpp.
    if (!send_one(ctx, kCardWriteIpTrio, card.ip_trio_image(), 0, kAnyReplyCode, true)) {
        report_failure(ctx, "An Error Occurred while Configuring the IP Address", "Set IP Address Failed");
        return false;
    }
    // The save to flash is sent only when the firmware version is above that value, and it is
    // never resent over a modem.
    if (cfg.board_info.firmware_version > 0x6005E && !send_one(ctx, kCardSaveFlash, {}, 0, kAnyReplyCode, false)) {
        report_failure(ctx, "An Error Occurred while Saving Torvel Files to FLASH", "Torvel File Save Error");
        return false;
    }
    return true;
}

bool click_program_user_defaults(AppContext& ctx) {
    // With no operator to confirm, the account reset is never sent, and the call returns false.
    if (!ctx.op ||
        !ctx.op->ask_ok_cancel("Warning, this will delete all User Accounts and\nset the following Administrator Account "
                               "defaults:  \n   Password = Marbletonfish, PIN = 7082.\n\nPress OK to Continue or Cancel "
                               "to Abort.",
                               "Set User Account Defaults"))
        return false;
    // A direct serial link takes the command without a session.
    UnitOperation op(ctx, kWaitText, save_changed_blocks, ctx.state.link.is_remote());
    if (!op.ready()) return false;
    // A four-byte payload holding kUserDefaultsValue, sent once with lowest reply code 1.
    Bytes payload(4, 0);
    put_be32(payload, 0, kUserDefaultsValue);
    if (send_one(ctx, kSetUserDefaults, payload, session_value(op), 1, false)) return true;
    report_failure(ctx, "Error Setting User Account Defaults", "Set User Account Defaults Failed");
    return false;
}

bool click_program_time(AppContext& ctx) {
    UnitOperation op(ctx, kWaitText, save_changed_blocks);
    if (!op.ready()) return false;
    // The PC's UTC seconds are converted to the unit's time count. clock_payload then pairs that
    // count with the site's time zone, so PC local time never enters the payload.
    const std::uint32_t now = unit_time_from_unix(pc_clock_utc());
    Bytes payload = clock_payload(now, ctx.cfg().system_settings.time_zone);
    if (send_one(ctx, kSetClock, payload, session_value(op), 1, false)) return true;
    report_failure(ctx, "An error occurred while trying to program the clock", "Program Time Failed");
    return false;
}

QString click_get_time(AppContext& ctx) {
    // These zero values remain only if the block below is skipped. In practice the empty
    // BoardInfoBlock supplies the bytes when the connection failed.
    std::uint32_t unit_time = 0;
    unsigned zone = 0;
    {
        // A failed connection still shows a time: that of an empty board record. The connect has told
        // why it failed; a version query over no link would only add a misleading second message.
        UnitOperation op(ctx, kWaitText, save_changed_blocks, false);
        BoardInfoBlock empty;
        // The board record is read from cfg after this query. Without a ready connection the empty
        // record is used instead.
        if (op.ready()) query_versions(ctx, false);
        const BoardInfoBlock& b = op.ready() ? ctx.cfg().board_info : empty;
        // Bytes 0 to 3 of reserved36 form the unit time, most significant byte first. For example,
        // the bytes 00 00 01 00 give 256.
        unit_time = (std::uint32_t{b.reserved36[0]} << 24) | (std::uint32_t{b.reserved36[1]} << 16) |
                    (std::uint32_t{b.reserved36[2]} << 8) | b.reserved36[3];
        // Bytes 4 and 5 form the zone number in the same way.
        zone = (unsigned{b.reserved36[4]} << 8) | b.reserved36[5];
    }
    const UnitLocalTime t = unit_local_time(unit_time, zone);
    // The unit-local fields are placed in a QDateTime marked UTC, so toString prints them
    // unchanged instead of shifting them into the PC's zone.
    const QDateTime shown(QDate(t.time.year, t.time.month, t.time.day),
                          QTime(t.time.hour, t.time.minute, t.time.second), Qt::UTC);
    const QString text = "Current Encoder/Decoder Time: " + QLocale::system().toString(shown, QLocale::ShortFormat) +
                         " " + QString::fromStdString(t.abbreviation);
    // The command-line get-time holds this information message back and prints the returned text
    // only after checking the reply code.
    if (ctx.op) ctx.op->message(text, "", Operator::Icon::Information);
    return text;
}

bool click_enable_ean_test_msg(AppContext& ctx) {
    if (!ctx.op ||
        !ctx.op->ask_ok_cancel(
            "This will Enable the EAN Test Message. The test message will be shown the next time an EAN is\nprocessed. "
            "After the EAN test message is shown, this setting is automatically disabled so that\nnormal EAN text is "
            "shown for any EAN messages received after the test. This should only be\nenabled immediately before a "
            "scheduled EAN test. If the Varnix is rebooted the test message\nwill be disabled. If you want to disable "
            "the EAN test message, simply reboot the Varnix.\nSelect the \"OK\" Button to Enable the EAN test message, "
            "or \"Cancel\" to exit this operation.",
            "Show a Test Message for the next EAN"))
        return false;
    UnitOperation op(ctx, kWaitText, save_changed_blocks);
    if (!op.ready()) return false;
    // kEanTestOn is the one-byte payload, sent with lowest reply code 1 and no modem resend.
    if (send_one(ctx, kEnableEanTest, Bytes{kEanTestOn}, session_value(op), 1, false)) return true;
    report_failure(ctx, "An error occurred while enabling the EAN test message", "");
    return false;
}

void bind_transfer_buttons(AppContext& ctx) {
    AppContext* c = &ctx;
    // Each button is the context object of its own connection, so a handler stops firing once its
    // button is destroyed. The handlers hold a pointer to ctx, so ctx must outlive the buttons.
    auto bind = [&](const char* name, std::function<void()> f) {
        Component* b = &ctx.c(name);
        QObject::connect(b, &Component::clicked, b, std::move(f));
    };
    // Some handlers serve two buttons: retrieve and query both run click_query_config, and set
    // time and program time both run click_program_time.
    bind("btn_retrieve_config", [c] { click_query_config(*c); });
    bind("btn_query_config", [c] { click_query_config(*c); });
    bind("btn_program_config", [c] { click_program_config(*c); });
    bind("btn_set_time", [c] { click_program_time(*c); });
    bind("btn_program_time", [c] { click_program_time(*c); });
    bind("btn_get_time", [c] { click_get_time(*c); });
    bind("btn_enable_ean_test_msg", [c] { click_enable_ean_test_msg(*c); });
    bind("btnCFGaudio", [c] { click_program_audio_config(*c); });
    bind("btnAXPup", [c] { click_program_radio_config(*c); });
    bind("btnBurnIP", [c] { click_program_ip_cfg(*c); });
    bind("btn_program_user_defaults", [c] { click_program_user_defaults(*c); });
}

namespace {
// Closing with unsent changes answers "Yes" by programming the unit.
const bool hook_installed = [] {
    // This is set when this file's statics are initialised, not by bind_transfer_buttons.
    program_configuration_hook = [](AppContext& ctx) { click_program_config(ctx); };
    return true;
}();
}  // namespace

}  // namespace ondrel
