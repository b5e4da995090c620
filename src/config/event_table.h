// The EAS event codes the units know: code, name, article, class bits, default alert type and
// priority. The row index is also the index of the event's entry in the EAS events block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel {

enum AlertType : std::uint8_t { kAlertWatch = 0, kAlertWarning = 1, kAlertStatement = 2, kAlertEmergency = 3 };

struct EventCode {
    std::string_view code;     // three letters
    std::string_view name;     // "Required Weekly Test"
    std::string_view article;  // "a" or "an", used before the name
    std::uint8_t class_bits;   // copied into every event entry
    std::uint8_t alert_type;   // AlertType
    std::uint8_t priority;     // 0..15
};

inline constexpr std::size_t kEventCodeCount = 62;
// Rows 53..61 are the local access events "LA1".."LA9"; 60 and 61 may carry an operator's own code.
inline constexpr std::size_t kFirstLocalAccessEvent = 53;
inline constexpr std::size_t kFirstCustomEvent = 60;

const std::array<EventCode, kEventCodeCount>& event_codes();

// Index of the first row with exactly that code (letter case counts); -1 when there is none.
int event_code_index(std::string_view code);
// The row with that code; nullptr when there is none.
const EventCode* find_event_code(std::string_view code);
// "a Required Weekly Test", "an Emergency Action Notification".
std::string event_name_with_article(const EventCode& event);
// "Watch", "Warning", "Statement", "Emergency"; empty for any other value.
std::string_view alert_type_name(unsigned type);

}  // namespace ondrel
