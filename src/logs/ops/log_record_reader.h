// Reading the unit's text log records one by one. A record not read now would be lost for good, so
// one that does not come back readable is asked for once more: a lost or damaged reply is usually a
// passing fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ops/app_context.h"
#include "logs/log_file_format.h"

namespace ondrel::logs {

struct RecordFetch {
    std::optional<LogRecordReply> record;
    std::int32_t reply_code = 0;  // of the last request
};

class RecordReader {
public:
    explicit RecordReader(AppContext& ctx) : ctx_(ctx) {}

    // A unit that left two requests in a row unanswered has stopped answering.
    static constexpr int kSilentLimit = 2;
    bool unit_silent() const { return silent_in_row_ >= kSilentLimit; }

    RecordFetch fetch(unsigned index);

private:
    AppContext& ctx_;
    int silent_in_row_ = 0;
};

// Why a record could not be read: the message of the reply code, or the code itself.
std::string unreadable_reason(AppContext& ctx, std::int32_t code);

}  // namespace ondrel::logs
