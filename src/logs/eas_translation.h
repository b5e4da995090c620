// The plain-language translation of an EAS (SAME) header, as the log writes it:
//   ZCZC-ORG-EEE-PSSCCC-PSSCCC+TTTT-JJJHHMM-LLLLLLLL-
// gives the originator's name, the event's name and one sentence naming the originator, the event,
// the locations, the expiry and the sending station.
#pragma once

#include <string>
#include <string_view>

namespace ondrel {

struct EasTranslation {
    std::string originator;  // "A Broadcast Station or Cable System"; "An Unknown Originator"
    std::string event;       // "a Required Weekly Test"
    std::string sentence;
    // A header without "ZCZC-", too short to hold its fields, or with an unknown event translates
    // to nothing: all three texts are empty.
    bool empty() const { return originator.empty() && event.empty() && sentence.empty(); }
};

// expiration_time and time_zone are copied into the "Effective Until" clause as they are.
EasTranslation translate_eas_header(std::string_view header, std::string_view expiration_time,
                                    std::string_view time_zone);

// The originator's name with its article ("The National Weather Service"); empty for an unknown code.
std::string eas_originator_name(std::string_view code);

}  // namespace ondrel
