// The version query at connect time: the unit's versions into the board information record, with the
// operator's warnings about firmware that is too old or too new.
#include "core/ops/caution.h"
#include "link/command_codes.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"

namespace ondrel {
namespace {

using namespace session_detail;

const QString kFirmwareVersionError =
    "The Ondrel Firmware Version is Incorrect.\n\nUpgrade the Ondrel to the Current Firmware Version by\nSelecting the "
    "\"Upgrade Firmware\" Button on the \"Utilities\" Tab\n-OR- Use the Correct Configuration Software for the Ondrel.";
const QString kCardVersionError =
    "The Torvel Firmware Version is Incorrect.\n\nUpgrade the Torvel to the Current Firmware Version by\nSelecting the "
    "\"Upgrade Firmware\" Button on the \"Utilities\" Tab\nand then selecting the \"Torvel\" tab from the FLASH Utility.";
const QString kVersionQueryFailed =
    "The Encoder/Decoder did not answer the version query.\n\nIts firmware versions are unknown, so the connection "
    "was not used.\nCheck the connection and try again.";

}  // namespace

bool query_versions(AppContext& ctx, bool show_warnings) {
    return ask_versions(ctx, show_warnings) != VersionAnswer::Silent;
}

VersionAnswer session_detail::ask_versions(AppContext& ctx, bool show_warnings) {
    AppState& st = ctx.state;
    BoardInfoBlock& board = ctx.cfg().board_info;
    const BoardInfoBlock kept = board;
    const Bytes before = board.encode_file();
    board.set_defaults();
    board.board_type = 4;
    ctx.c("lbl_mac_address").setCaption({});
    const int frame_kind = st.binary_frames ? 0 : -1;
    Bytes reply;
    send_command(ctx, build_binary_frame(cmd::kQueryVersions, {}, 0, frame_kind), 1, reply, 2000, 1);
    if (reply.empty()) {
        // Versions of zero would pass for a real unit's: the record keeps what it held, and the
        // caller does not go on.
        board = kept;
        if (st.link.accepts_boot_loader) return VersionAnswer::BootLoader;
        if (!st.gui_loading) tell(ctx, kVersionQueryFailed, kCommErrorTitle);
        return VersionAnswer::Silent;
    }
    board.from_unit_image(reply);
    if (board.firmware_version < 0x6005B) {
        send_command(ctx, build_binary_frame(cmd::kQueryOlderVersions, {}, 0, frame_kind), 1, reply, 2000, 1);
        if (!reply.empty()) {
            BoardInfoBlock older;
            older.from_older_version_record(reply);
            if (older.firmware_version != 0) {
                board.boot_version = older.boot_version;
                board.dsp_version = older.dsp_version;
                board.firmware_version = older.firmware_version;
                board.fips_version = older.fips_version;
                board.date = older.date;
                board.board_type = older.board_type;
                board.interface_kind = older.interface_kind;
            }
            if (board.interface_kind == 2) {
                send_command(ctx, build_binary_frame(cmd::kCardVersion, {}, 0, 0), 1, reply, 2000);
                if (reply.size() >= 4) board.card_version = reply[1] * 65536u + reply[3];
                // The hardware address has no text form: a text-frame link does not ask for it.
                if (st.binary_frames) {
                    send_command(ctx, build_binary_frame(cmd::kCardHardwareAddress, {}, 0, 0), 1, reply, 2000);
                    if (reply.size() >= 6) std::copy_n(reply.begin(), 6, board.mac.begin());
                }
            }
        }
    }
    board.validate();
    if (board.firmware_version >= 0x6005B && board.encode_file() != before) {
        board.changed = true;
        ctx.cfg().config_changed = true;
    }
    if (!show_warnings || st.gui_loading) return VersionAnswer::Answered;
    // Warnings only: the operation goes on with the unit as it is (an upgrade is what such a unit needs).
    if (board.firmware_version < 0x6005D || board.firmware_version > 0x90000)
        show_caution(ctx.op, kFirmwareVersionError, "Ondrel Version Error");
    if (board.has_network_card() && board.card_version < 0x30008)
        show_caution(ctx.op, kCardVersionError, "Torvel Version Error");
    return VersionAnswer::Answered;
}

}  // namespace ondrel
