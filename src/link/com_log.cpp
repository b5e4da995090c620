/*
 * Formats serial bytes for display and pulls log records out of a serial stream. The caller keeps
 * the buffer and the capturing flag between calls to run_log_capture. Outside a capture it
 * discards bytes until the start marker arrives; inside one it passes everything up to the next
 * control byte to write.
 */
#include "link/com_log.h"

#include <algorithm>
#include <string_view>

#include "link/frames.h"

namespace ondrel {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::string_view kStartMarker = "\x01" "EAS LTERM ON" "\x04";
// A buffer this long that still holds no marker never will.
constexpr std::size_t kMarkerLength = 14;

bool is_capture_stop(std::uint8_t b) { return b == kSoh || b == kEot || b == kAck || b == kNak || b == kEsc; }

void drop_front(Bytes& b, std::size_t n) { b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size()))); }

}  // namespace

std::string serial_display_text(ByteSpan bytes) {
    std::string s;
    for (std::uint8_t b : bytes) {
        if (b >= 0x20 && b <= 0x7E) {
            s.push_back(static_cast<char>(b));
            continue;
        }
        if (b == '\n') s.push_back('\n');
        s += "<#" + std::to_string(b) + "#>";
        if (b == '\r') s.push_back('\r');
    }
    return s;
}

void run_log_capture(Bytes& buffer, bool& capturing, const std::function<void(ByteSpan)>& write) {
    while (!buffer.empty()) {
        if (capturing) {
            auto stop = std::find_if(buffer.begin(), buffer.end(), is_capture_stop);
            if (stop == buffer.end()) {
                // A run with no stop byte is held until one arrives, unless it grows past
                // kMaxCaptureRun, in which case it is written whole and the capture ends.
                if (buffer.size() > kMaxCaptureRun) {
                    write(buffer);
                    capturing = false;
                    buffer.clear();
                }
                return;
            }
            std::size_t p = static_cast<std::size_t>(stop - buffer.begin());
            // The stop byte stays in the buffer so that the search outside a capture sees it.
            if (p > 0) write(ByteSpan(buffer.data(), p));
            drop_front(buffer, p);
            capturing = false;
            continue;
        }
        auto eot = std::find(buffer.begin(), buffer.end(), kEot);
        auto soh = std::find(buffer.begin(), buffer.end(), kSoh);
        if (eot != buffer.end()) {
            auto marker = std::search(buffer.begin(), buffer.end(), kStartMarker.begin(), kStartMarker.end());
            if (marker != buffer.end()) {
                drop_front(buffer, static_cast<std::size_t>(marker - buffer.begin()) + kStartMarker.size());
                capturing = true;
                continue;
            }
            // A complete SOH…EOT span that is not the marker is dropped through its EOT; an EOT
            // before any SOH is dropped up to that SOH, which may begin a marker.
            if (soh == buffer.end() || eot > soh)
                drop_front(buffer, static_cast<std::size_t>(eot - buffer.begin()) + 1);
            else
                drop_front(buffer, static_cast<std::size_t>(soh - buffer.begin()));
        } else {
            drop_front(buffer, soh == buffer.end() ? buffer.size() : static_cast<std::size_t>(soh - buffer.begin()));
        }
        // After one drop the call returns and the rest waits for the next call; a remainder of at
        // least the marker's length is cleared.
        if (buffer.size() >= kMarkerLength) buffer.clear();
        return;
    }
}

}  // namespace ondrel
