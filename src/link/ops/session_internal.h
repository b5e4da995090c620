// What the session's sources share among themselves: the operator's texts, the guards of the
// exchanges and the connect dialog. Not for use outside src/link/ops.
#pragma once

#include <QString>
#include <cstdint>

#include "core/ops/app_context.h"
#include "core/ticks.h"

namespace ondrel::session_detail {

inline constexpr int kMaxTimeout = 900000;
inline constexpr std::uint32_t kIdleLinkMs = 3600000;
inline constexpr int kDialTimeoutMs = 120000;

inline const QString kTcpCannotCommunicate =
    "Cannot Communicate with the Encoder/Decoder\nVerify the PC and Encoder/Decoder are connected to the network\nMake "
    "sure the Encoder/Decoder IP Address & TCP Port are correct";
inline const QString kSerialCannotCommunicate =
    "Cannot Communicate with the Encoder/Decoder.\nVerify that the Encoder/Decoder has Power\nand that the Serial Cable "
    "is Connected.";
inline const QString kCannotOpenPort =
    "Unable to Open the Communications Port.  Check COM Port Settings and Insure no other Programs are using the Port.";

inline void tell(AppContext& ctx, const QString& text, const QString& title,
                 Operator::Icon icon = Operator::Icon::Error) {
    if (ctx.op) ctx.op->message(text, title, icon);
}

inline int remaining_ms(std::uint32_t start, int timeout) { return timeout - static_cast<int>(elapsed_ms(start)); }

inline bool exchange_arguments_ok(std::size_t frame_size, std::size_t shortest, int retries, int timeout) {
    return frame_size >= shortest && timeout >= 10 && timeout <= kMaxTimeout && retries >= 0 && retries <= 5;
}

// How a probed unit answered the version query: with its versions, not at all from its boot loader
// (when the connection accepts one), or not at all.
enum class VersionAnswer { Answered, BootLoader, Silent };
// query_versions, telling a boot loader's silence from a unit's.
VersionAnswer ask_versions(AppContext& ctx, bool show_warnings);
// The state a probed unit's answer leaves the link in.
inline LinkState state_after(VersionAnswer answer) {
    switch (answer) {
        case VersionAnswer::Answered: return LinkState::Connected;
        case VersionAnswer::BootLoader: return LinkState::BootLoader;
        case VersionAnswer::Silent: break;
    }
    return LinkState::Closed;
}

// The message dialog's "CANCEL" button in its connect role.
inline void show_cancel_button(AppContext& ctx) {
    ctx.c("btnEXT").setCaption("CANCEL");
    ctx.state.session.ext_button_cancels_connect = true;
    ctx.c("btnEXT").setVisible(true);
}

// select_transport without showing the device text on the main page (a command's settings).
void select_link_device(AppContext& ctx, const QString& device_text);

}  // namespace ondrel::session_detail
