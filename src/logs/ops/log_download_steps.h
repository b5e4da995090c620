// The two downloads behind "DOWNLOAD": finished text records (log_download_text.cpp) and the coded
// records of units with old firmware, decoded here (log_download_coded.cpp). Both run under the busy
// panel that click_get_log shows.
#pragma once

#include <QString>
#include <string>

#include "core/ops/app_context.h"
#include "core/ops/busy_panel.h"
#include "logs/ops/log_ops.h"

namespace ondrel::logs {

void download_text_records(AppContext& ctx, LogFilterKind filter_kind, BusyPanel& panel, LogDownloadResult& result);
void download_coded_records(AppContext& ctx, BusyPanel& panel, LogDownloadResult& result);

// Shows the message and keeps it as the download's last.
void tell(AppContext& ctx, LogDownloadResult& result, const QString& text, const QString& title,
          Operator::Icon icon = Operator::Icon::Error);

// The PC's time in a download's header.
std::string header_time();

}  // namespace ondrel::logs
