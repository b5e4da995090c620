// The serial side's received-byte helpers: the terminal display text and the capture of the log
// text a unit streams between SOH "EAS LTERM ON" EOT and the next control byte.
#pragma once

#include <functional>
#include <string>

#include "config/bytes.h"

namespace ondrel {

// Printable bytes 0x20..0x7E as they are, every other byte as "<#n#>"; a CR's text is followed by
// the CR itself, an LF's text is preceded by the LF.
std::string serial_display_text(ByteSpan bytes);

// Buffers larger than this without a control byte are written out whole.
inline constexpr std::size_t kMaxCaptureRun = 65535;

// Runs the log capture over the capture buffer: while capturing, the text in front of the next
// control byte (SOH, EOT, ACK, NAK, ESC) goes to write(); while not capturing, bytes are dropped
// until the start marker is found. Bytes that may still become part of a marker stay buffered.
void run_log_capture(Bytes& buffer, bool& capturing, const std::function<void(ByteSpan)>& write);

}  // namespace ondrel
