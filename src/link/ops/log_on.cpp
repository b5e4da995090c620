// Logging on with the operator's password (the reply code is the session number) and logging off.
#include <QCoreApplication>

#include "link/command_codes.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"
#include "link/reply_codes.h"

namespace ondrel {
namespace {

using namespace session_detail;

const QString kInvalidPassword =
    "Invalid User Password\n\nCannot logon to the Encoder/Decoder\n\nEnter a valid password and try again";
const QString kLogonError = "User Logon Error\n\nThe User could not logon to the Encoder/Decoder";

QString own_executable() {
    // Without an application object, the process's own executable link is used as the path.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return "/proc/self/exe";
}

}  // namespace

std::int32_t log_on(AppContext& ctx, const QString& password) {
    // Passwords shorter than 4 characters are rejected with -1, without contacting the unit.
    if (password.size() < 4) {
        tell(ctx, kInvalidPassword, kCommErrorTitle);
        return -1;
    }
    // One tick is shared by the password block, its filler and the frame.
    std::uint32_t tick = tick_ms();
    Bytes block = build_password_block(password.toLocal8Bit().toStdString(), tick,
                                       password_filler(own_executable().toLocal8Bit().toStdString(), tick));
    const std::int32_t code =
        send_command(ctx, build_binary_frame_at(cmd::kLogOn, block, 0, 1, tick), 1, 0, kFirstSessionNumber).code;
    // Codes at or above kFirstSessionNumber are session numbers; lower codes are errors.
    if (code >= kFirstSessionNumber) {
        // Only a Connected link moves to LoggedOn.
        if (ctx.state.link.state == LinkState::Connected) set_link_state(ctx, LinkState::LoggedOn);
        return code;
    }
    QString message = reply_message(ctx, code);
    // A code with no message gets the generic log-on error.
    tell(ctx, message.isEmpty() ? kLogonError : message, kCommErrorTitle);
    return code;
}

void log_off(AppContext& ctx, std::int32_t session) {
    // A number below the first session number sends nothing.
    if (session < kFirstSessionNumber) return;
    Bytes reply;
    auto number = static_cast<std::uint32_t>(session);
    send_command(ctx, build_number_frame(cmd::kLogOff, 4, number, 0, number), 1, reply, 7000, 0);
    // The reply is not checked: a LoggedOn link returns to Connected either way.
    if (ctx.state.link.state == LinkState::LoggedOn) set_link_state(ctx, LinkState::Connected);
}

}  // namespace ondrel
