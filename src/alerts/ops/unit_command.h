// One short exchange with the unit, as every encoder, audio and service command makes it: connect,
// busy dialog, log on when the command needs it, commands sent one at a time with the session number,
// a failure shown with the message of the last reply code or the command's own text; the clean-up
// (log off, drop a TCP link, hide the dialog, enable the pages) runs however the exchange ends.
#pragma once

#include <QString>
#include <string_view>

#include "core/ops/app_context.h"
#include "config/bytes.h"
#include "link/command_codes.h"
#include "link/ops/session.h"

namespace ondrel {

inline constexpr std::string_view kWaitText = "... Wait a Moment ...";

class UnitCommand {
public:
    enum LogOn { WithLogOn, NoLogOn };
    explicit UnitCommand(AppContext& ctx, LogOn log_on = WithLogOn, const QString& busy_text = {});

    // Connected, and logged on when asked.
    bool ready() const { return op_.ready(); }
    std::int32_t session() const { return op_.session(); }

    // Sends the command as a binary frame carrying the session number; true when the unit replied
    // with a code of lowest_code or more. timeout_ms 0: the link's default time-out.
    bool send(CommandCode code, const Bytes& payload, int retries = 0, int timeout_ms = 0,
              std::int32_t lowest_code = 1);
    // The reply of the last send (0x06 alone when the reply had no payload).
    const Bytes& reply() const { return reply_; }

    // Shows the message of the last reply code, or the fallback text when there is none.
    void report_failure(std::string_view fallback, std::string_view title);

private:
    AppContext& ctx_;
    UnitOperation op_;
    Bytes reply_;
};

}  // namespace ondrel
