// A Hayes-compatible modem in front of the unit's serial side: AT commands in command mode, a dialled
// call that connects (or fails) after a short delay, data mode passing bytes to the unit, and the
// "+++" escape with its guard time. Standard C++; the caller supplies the time in milliseconds and
// calls wake() when asked to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/bytes.h"

namespace ondrel::sim {

struct ModemOptions {
    // The result of dialling: "CONNECT 57600", "BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER", "ERROR".
    std::string dial_result = "CONNECT 57600";
    int dial_delay_ms = 50;
    // The escape guard time (register S12).
    int guard_ms = 1000;
};

class SimModem {
public:
    explicit SimModem(ModemOptions options = {}) : options_(std::move(options)) {}

    struct Step {
        Bytes to_dte;        // modem responses
        Bytes to_unit;       // data for the unit behind the call
        int wake_after_ms = -1;
        bool call_started = false;
        bool call_ended = false;
    };
    Step receive(ByteSpan bytes, std::int64_t now_ms);
    Step wake(std::int64_t now_ms);
    // The unit's bytes for the DTE: passed through while a call is in data mode, dropped otherwise.
    bool passes_unit_data() const { return mode_ == Mode::Data || mode_ == Mode::EscapeGuard; }
    bool call_up() const { return call_up_; }
    // The command lines received ("ATDT5551234", "ATH", ...).
    const std::vector<std::string>& commands() const { return commands_; }
    ModemOptions& options() { return options_; }

private:
    enum class Mode { Command, Dialling, Data, EscapeGuard };
    void command_line(const std::string& line, Step& s, std::int64_t now);
    void result(Step& s, const std::string& text) const;
    void hang_up(Step& s);

    ModemOptions options_;
    Mode mode_ = Mode::Command;
    bool echo_ = true;
    bool call_up_ = false;
    std::string line_;
    std::vector<std::string> commands_;
    std::int64_t dial_done_at_ = 0;
    std::int64_t last_rx_ = -1000000;
    std::int64_t plus_started_ = 0;
    int plus_count_ = 0;
};

}  // namespace ondrel::sim
