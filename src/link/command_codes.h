// Command codes of the unit protocol and their text names. A code is a 32-bit number with the command
// group in bits 16..23 and the command index in bits 0..7.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel {

using CommandCode = std::uint32_t;

constexpr unsigned command_group(CommandCode code) { return (code >> 16) & 0xFFu; }
constexpr unsigned command_index(CommandCode code) { return code & 0xFFu; }
constexpr CommandCode make_command(unsigned group, unsigned index) {
    return (static_cast<CommandCode>(group & 0xFFu) << 16) | (index & 0xFFu);
}

// The codes the connection session itself uses; the other Parts name theirs next to their payloads.
namespace cmd {
inline constexpr CommandCode kProbe = 0x00000;
inline constexpr CommandCode kLogOn = 0x30001;
inline constexpr CommandCode kLogOff = 0x30002;
inline constexpr CommandCode kSerialSpeed = 0x40001;
inline constexpr CommandCode kQueryVersions = 0x50002;
inline constexpr CommandCode kQueryOlderVersions = 0x50004;
inline constexpr CommandCode kCardProbe = 0xC0001;
inline constexpr CommandCode kCardHardwareAddress = 0xE0001;
inline constexpr CommandCode kCardVersion = 0xE0006;
}  // namespace cmd

// The serial speed code that selects 38,400 baud (payload of kSerialSpeed, and "SCFG|BAUD|7").
inline constexpr std::uint8_t kSpeedCode38400 = 7;

// "PING", "EAS+|", ... for groups 0..5; empty for groups without a text form.
std::string_view group_word(unsigned group);
// The command word of a group's index ("BAUD|" for group 4, index 1); empty when there is none.
std::string_view command_word(unsigned group, unsigned index);
// Group word and command word; empty when the command cannot travel as a text frame.
std::string command_text_name(CommandCode code);
// The code of a text name ("SQRY|DSPVER|" -> 0x50002); -1 when unknown. Group 0 is "PING" alone.
std::int64_t command_from_text_name(std::string_view name);

}  // namespace ondrel
