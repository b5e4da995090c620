/*
 * Maps command codes to and from the names that text frames carry. A name is the group word
 * followed by the command word at that group's index, and group 0 is "PING" alone. Fixed per-group
 * tables hold the words, and an empty entry marks an index with no text form.
 * command_from_text_name searches those same tables, so it undoes command_text_name.
 */
#include "link/command_codes.h"

#include <array>

namespace ondrel {
namespace {

// Indexed by group number. Only groups 1..5 add a command word after theirs.
constexpr std::array<std::string_view, 6> kGroupWords = {"PING", "EAS+|", "ADEV|", "DEVS|", "SCFG|", "SQRY|"};

// Command words by group and index; index 0 never has a word.
constexpr std::array<std::string_view, 8> kGroup1 = {"", "BTLDR|", "ENCODE|", "RESET|", "ABORT|", "", "", "PLYLAMSG|"};
constexpr std::array<std::string_view, 3> kGroup2 = {"", "SILENT|", "ATTPLAY|"};
constexpr std::array<std::string_view, 2> kGroup3 = {"", "XFRTRVL|"};
constexpr std::array<std::string_view, 7> kGroup4 = {"", "BAUD|", "", "", "", "RTCSET|", "XRTCTIME|"};
constexpr std::array<std::string_view, 20> kGroup5 = {
    "",          "BTLDRVER|", "DSPVER|",  "SYSVER|",   "XVERSYS|", "TUSR VER|", "ELOGSIZE|",
    "ELOGQRY|",  "EVTQRY|",   "SCOQRY|",  "EFSKQRY|",  "SYSQRY|",  "AUDIOQRY|", "AXPQRY|",
    "TTLQRY|",   "CGRECQRY|", "TUNEQRY|", "ENETQRY|",  "DIGTLQRY|", "TUSERQRY|"};

template <std::size_t N>
std::string_view word_of(const std::array<std::string_view, N>& words, unsigned index) {
    // An index past the table's end gives an empty word rather than reading outside the array.
    return index < N ? words[index] : std::string_view{};
}

}  // namespace

// Groups 6 and above have no word and give "".
std::string_view group_word(unsigned group) { return group < kGroupWords.size() ? kGroupWords[group] : ""; }

std::string_view command_word(unsigned group, unsigned index) {
    switch (group) {
        case 1: return word_of(kGroup1, index);
        case 2: return word_of(kGroup2, index);
        case 3: return word_of(kGroup3, index);
        case 4: return word_of(kGroup4, index);
        case 5: return word_of(kGroup5, index);
        default: return {};
    }
}

std::string command_text_name(CommandCode code) {
    // The mask refuses any code with bits set in 8..15 or 24..31. For example, 0x50102 has bit 8
    // set and gets no name, though its group and index alone would read as 5 and 2.
    if (code & 0xFF00FF00u) return {};
    unsigned group = command_group(code), index = command_index(code);
    // Any group-0 code that passes the mask is "PING", whatever its index.
    if (group == 0) return std::string(kGroupWords[0]);
    std::string_view word = command_word(group, index);
    if (word.empty()) return {};
    return std::string(group_word(group)) + std::string(word);
}

std::int64_t command_from_text_name(std::string_view name) {
    // "PING" is matched whole, before any prefix test, and gives code 0.
    if (name == kGroupWords[0]) return 0;
    for (unsigned g = 1; g < kGroupWords.size(); ++g) {
        // Example: for "SQRY|DSPVER|", group 5's word matches, rest is "DSPVER|", index 2 matches,
        // and the result is 0x50002.
        if (name.substr(0, kGroupWords[g].size()) != kGroupWords[g]) continue;
        std::string_view rest = name.substr(kGroupWords[g].size());
        // 20 is the size of the largest table (group 5). In smaller groups word_of returns empty
        // past the end, so those indexes are skipped.
        for (unsigned i = 1; i < 20; ++i)
            if (!command_word(g, i).empty() && command_word(g, i) == rest) return make_command(g, i);
    }
    // -1 lies outside CommandCode's range, which is why the return type is 64-bit.
    return -1;
}

}  // namespace ondrel
