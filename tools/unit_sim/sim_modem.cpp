#include "sim_modem.h"

#include <algorithm>
#include <cctype>

namespace ondrel::sim {

void SimModem::result(Step& s, const std::string& text) const {
    std::string r = "\r\n" + text + "\r\n";
    s.to_dte.insert(s.to_dte.end(), r.begin(), r.end());
}

void SimModem::hang_up(Step& s) {
    if (call_up_) s.call_ended = true;
    call_up_ = false;
    mode_ = Mode::Command;
    plus_count_ = 0;
}

void SimModem::command_line(const std::string& raw, Step& s, std::int64_t now) {
    std::string line;
    for (char c : raw)
        if (c != ' ') line.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (line.empty()) return;
    commands_.push_back(line);
    if (line.rfind("AT", 0) != 0) {
        result(s, "ERROR");
        return;
    }
    std::string rest = line.substr(2);
    for (std::size_t i = 0; i < rest.size();) {
        char c = rest[i++];
        auto number = [&] {
            int n = 0;
            while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) n = n * 10 + (rest[i++] - '0');
            return n;
        };
        switch (c) {
            case 'E': echo_ = number() != 0; break;
            case 'H': number(); hang_up(s); break;
            case 'Z': number(); hang_up(s); echo_ = true; break;
            case 'D':
                // Dial: the rest of the line is the number.
                if (call_up_) {
                    result(s, "ERROR");
                    return;
                }
                mode_ = Mode::Dialling;
                dial_done_at_ = now + options_.dial_delay_ms;
                s.wake_after_ms = options_.dial_delay_ms;
                return;
            case 'O':
                if (!call_up_) {
                    result(s, "NO CARRIER");
                    return;
                }
                mode_ = Mode::Data;
                result(s, options_.dial_result);
                return;
            case 'S':
                number();
                if (i < rest.size() && rest[i] == '=') {
                    ++i;
                    number();
                } else if (i < rest.size() && rest[i] == '?') {
                    ++i;
                }
                break;
            case '&':
                if (i < rest.size()) ++i;
                number();
                break;
            default: number(); break;
        }
    }
    result(s, "OK");
}

SimModem::Step SimModem::receive(ByteSpan bytes, std::int64_t now) {
    Step s;
    std::int64_t silence = now - last_rx_;
    last_rx_ = now;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        std::uint8_t b = bytes[k];
        switch (mode_) {
            case Mode::Dialling:
                // Any character aborts the dial.
                mode_ = Mode::Command;
                result(s, "NO CARRIER");
                break;
            case Mode::Command:
                if (echo_) s.to_dte.push_back(b);
                if (b == '\r') {
                    command_line(line_, s, now);
                    line_.clear();
                } else if (b == 8 || b == 127) {
                    if (!line_.empty()) line_.pop_back();
                } else if (b != '\n' && line_.size() < 256) {
                    line_.push_back(static_cast<char>(b));
                }
                break;
            case Mode::EscapeGuard:
                // Data behind the escape sequence within the guard time: it was data after all.
                s.to_unit.insert(s.to_unit.end(), 3, '+');
                mode_ = Mode::Data;
                [[fallthrough]];
            case Mode::Data:
                if (b == '+' && (plus_count_ > 0 || (k == 0 && silence >= options_.guard_ms))) {
                    if (plus_count_ == 0) plus_started_ = now;
                    if (++plus_count_ == 3) {
                        plus_count_ = 0;
                        mode_ = Mode::EscapeGuard;
                        s.wake_after_ms = options_.guard_ms;
                    }
                    break;
                }
                if (plus_count_) s.to_unit.insert(s.to_unit.end(), static_cast<std::size_t>(plus_count_), '+');
                plus_count_ = 0;
                s.to_unit.push_back(b);
                break;
        }
    }
    if (plus_count_ > 0 && mode_ == Mode::Data) s.wake_after_ms = options_.guard_ms;
    return s;
}

SimModem::Step SimModem::wake(std::int64_t now) {
    Step s;
    if (mode_ == Mode::Dialling && now >= dial_done_at_) {
        if (options_.dial_result.rfind("CONNECT", 0) == 0) {
            mode_ = Mode::Data;
            call_up_ = true;
            s.call_started = true;
            last_rx_ = now;
        } else {
            mode_ = Mode::Command;
        }
        result(s, options_.dial_result);
    } else if (mode_ == Mode::EscapeGuard && now - last_rx_ >= options_.guard_ms) {
        mode_ = Mode::Command;
        result(s, "OK");
    } else if (mode_ == Mode::Data && plus_count_ > 0 && now - plus_started_ >= options_.guard_ms) {
        // An incomplete escape sequence was data.
        s.to_unit.insert(s.to_unit.end(), static_cast<std::size_t>(plus_count_), '+');
        plus_count_ = 0;
    } else if (mode_ == Mode::Dialling) {
        s.wake_after_ms = static_cast<int>(dial_done_at_ - now);
    } else if (mode_ == Mode::EscapeGuard) {
        s.wake_after_ms = static_cast<int>(options_.guard_ms - (now - last_rx_));
    }
    return s;
}

}  // namespace ondrel::sim
