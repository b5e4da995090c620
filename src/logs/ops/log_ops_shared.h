// What the Logs page's sources share: the texts of the log format in Qt's strings, the PC's clock in
// the log's form, the failure text of a reply, and the mode new log files get.
#pragma once

#include <QFileDevice>
#include <QString>
#include <string_view>

#include "core/ops/app_context.h"
#include "core/ops/qt_text.h"

namespace ondrel::logs {

// The log format's texts, in the local 8-bit encoding the log files are kept in.
using text::local8::q;

// The PC's local date and time in the system's default form.
QString local_now();

// The message for the last reply code, or the operation's own text.
QString failure_text(AppContext& ctx, std::string_view own_text);

// A log file holds what the site's unit saw; a new one is readable by its owner only (an existing
// file keeps the mode it has).
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace ondrel::logs
