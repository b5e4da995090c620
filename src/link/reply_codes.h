// Reply codes and the messages shown to the operator for them.
#pragma once

#include <cstdint>
#include <string>

#include "core/link_settings.h"

namespace ondrel {

// Produced by the application itself.
inline constexpr std::int32_t kReplyCannotConnect = -100;
inline constexpr std::int32_t kReplyNoReply = -101;
// A log-on reply code from here on is a session number.
inline constexpr std::int32_t kFirstSessionNumber = 1000;

// The unit's own error codes.
namespace reply {
inline constexpr std::int32_t kBadParameter = -2, kBusy = -3, kBadPayload = -4, kPasswordRejected = -6,
                              kNotPermitted = -7, kInterfaceNotPermitted = -8, kNoSessions = -10,
                              kInterfaceNotAllowed = -11;
}

// The transport selected, which some messages name.
using LinkKind = Transport;

// The operator's message for a reply code; empty for codes of 0 and above.
std::string reply_code_message(std::int32_t code, LinkKind link);

}  // namespace ondrel
