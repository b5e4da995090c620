// The stand-in unit: the protocol engine behind every simulated connection. It takes the bytes a
// connection received, recognises binary and text frames, hands each request to the handler of its
// command code and frames the handler's reply, with the faults chosen at start applied. Standard
// C++ only; the transports around it live in sim_host.
//
// Extending the unit: a capability adds its handlers in its own source file with a static
// SimHandlerModule, e.g.
//     static const SimHandlerModule logs([](UnitEngine& u) { u.set_handler(0x50006, log_size); });
// Every engine installs every registered module when it is created.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/board_info.h"
#include "config/bytes.h"
#include "link/command_codes.h"

namespace ondrel::sim {

// The interface a request came in on.
enum class Channel { Serial, Tcp };

struct Request {
    int connection = 0;
    Channel channel = Channel::Tcp;
    bool text = false;              // arrived as a text frame
    CommandCode code = 0;
    std::uint32_t value = 0;        // binary frames: the value field (session number, ...)
    std::uint32_t sequence = 0;     // binary frames: the sequence word
    bool scrambled = false;
    Bytes payload;                  // descrambled; binary payloads keep their padding
    std::string text_argument;      // text frames: the characters behind the command name
};

struct Reply {
    bool send = true;  // false: the unit stays silent
    std::int32_t code = 0;
    Bytes payload;
    bool scramble = false;
    // The serial speed the unit switches to once this reply is out (0: no change).
    std::uint32_t then_serial_baud = 0;

    static Reply silent() { return Reply{false, 0, {}, false, 0}; }
    static Reply with(std::int32_t code, Bytes payload = {}) { return Reply{true, code, std::move(payload), false, 0}; }
};

class UnitEngine;
using Handler = std::function<Reply(UnitEngine&, const Request&)>;

enum class FaultKind {
    NoReply,        // say nothing
    Noise,          // value: that many noise bytes in front of the reply
    WrongSequence,  // the reply carries another sequence word
    BadHeaderSum,
    BadPayloadSum,
    ErrorCode,      // value: the reply code, sent without payload (text frames: NAK)
    Delay,          // value: milliseconds before the reply goes out
    CloseAfter,     // value: the connection is closed after answering that many frames
};

struct Fault {
    FaultKind kind = FaultKind::NoReply;
    std::int64_t value = 0;
    std::optional<CommandCode> code;  // only requests with this code; none: every request
    int times = 0;                    // applied to the first `times` matching requests; 0: always
};

// "no-reply", "drop-first" (no-reply*1), "noise=20", "wrong-sequence", "bad-header-sum",
// "bad-payload-sum", "error=-6", "delay=300", "close-after=3", each optionally followed by
// "@CODE" (hexadecimal with 0x, or decimal) and "*TIMES".
std::optional<Fault> parse_fault(std::string_view text);

struct UnitOptions {
    std::uint32_t firmware_version = 0x80009;
    // An old unit: its serial side understands text frames only, and it reports its versions in the
    // 12-byte older record.
    bool text_frames_only = false;
    std::uint8_t board_type = 4;
    std::uint8_t interface_kind = 2;
    std::uint32_t card_version = 0x30008;
    std::array<std::uint8_t, 3> mac_tail = {0x00, 0x12, 0x34};
    std::string password = "1234";
    int max_sessions = 4;
    std::uint32_t serial_baud = 9600;
    std::vector<Fault> faults;
    // A unit in service rather than an empty one: its configuration and event log hold what an
    // operator would find (demo_unit.h). The program starts with it; the tests mostly without.
    bool demo_content = false;
    // A log-on session ends when its connection closes (TCP, or a modem call ending) or after this
    // long without a request that carries it, as a unit's sessions do; 0: only by log-off.
    int session_idle_seconds = 600;
    // How many received requests requests() keeps, the oldest going first; 0: all of them. A
    // long-running program keeps a bounded history.
    std::size_t request_history_limit = 0;

    // An old 6.x unit speaking text frames on its serial side.
    static UnitOptions old_unit();
    bool is_old() const { return firmware_version < 0x6005B; }
};

// What the unit sends back on a connection.
struct Output {
    Bytes bytes;
    int delay_ms = 0;
    bool close = false;                // close the connection once the bytes are out
    std::uint32_t then_serial_baud = 0;  // switch the serial speed once the bytes are out
};

class UnitEngine {
public:
    explicit UnitEngine(UnitOptions options = {});

    void set_handler(CommandCode code, Handler handler);
    bool has_handler(CommandCode code) const { return handlers_.count(code) != 0; }
    // The handler installed for a code (empty when none), so a module can answer some requests of a
    // code and hand the others on.
    Handler handler(CommandCode code) const {
        auto it = handlers_.find(code);
        return it == handlers_.end() ? Handler() : it->second;
    }

    // Bytes received on a connection; the unit's answers are appended to out.
    void receive(int connection, Channel channel, ByteSpan bytes, std::vector<Output>& out);
    void connection_closed(int connection);

    // Every request received, in order (also those the faults left unanswered).
    const std::vector<Request>& requests() const { return requests_; }
    std::vector<CommandCode> request_codes() const;
    void clear_requests() { requests_.clear(); }
    std::function<void(const Request&)> on_request;
    // While it returns true for a request, the unit does not answer it (the unit is rebooting).
    std::function<bool(const Request&)> unavailable;
    // While set, serial bytes go here before the frame parser: a unit whose serial side speaks
    // another protocol for a while (the boot loader). Returning true means the bytes were taken.
    std::function<bool(int connection, ByteSpan bytes, std::vector<Output>& out)> serial_intercept;

    UnitOptions& options() { return options_; }
    // Replaces the faults (and forgets how often the old ones were used).
    void set_faults(std::vector<Fault> faults) {
        options_.faults = std::move(faults);
        fault_uses_.assign(options_.faults.size(), 0);
    }
    const UnitOptions& options() const { return options_; }
    // The board information the unit reports.
    BoardInfoBlock& board() { return board_; }
    // Open log-on sessions.
    std::set<std::int32_t>& sessions() { return sessions_; }
    std::int32_t next_session_number() { return next_session_++; }
    // Opens a session for the connection a log-on came in on and returns its number.
    std::int32_t open_session(int connection);
    // The engine's clock in milliseconds (steady); tests replace it to let sessions go idle.
    void set_clock(std::function<std::int64_t()> now_ms) { now_ms_ = std::move(now_ms); }
    std::uint32_t serial_baud() const { return serial_baud_; }
    // The engine's clock (set_clock), in milliseconds.
    std::int64_t now_ms() const;
    // Room for the state later capabilities keep (configuration blocks, logs, ...), by name.
    std::map<std::string, std::any>& store() { return store_; }

private:
    struct ConnectionState {
        Bytes buffer;
        int frames = 0;
    };
    void dispatch(ConnectionState& cs, const Request& request, std::vector<Output>& out);
    // Returns the matching fault of that kind, counting it as used.
    const Fault* take_fault(FaultKind kind, CommandCode code);

    UnitOptions options_;
    BoardInfoBlock board_;
    std::map<CommandCode, Handler> handlers_;
    std::map<int, ConnectionState> connections_;
    std::vector<Request> requests_;
    std::vector<int> fault_uses_;
    void expire_idle_sessions();
    void record(const Request& request);

    std::set<std::int32_t> sessions_;
    struct SessionUse {
        int connection = 0;
        std::int64_t last_used_ms = 0;
    };
    std::map<std::int32_t, SessionUse> session_use_;
    std::function<std::int64_t()> now_ms_;
    std::int32_t next_session_ = 1000;
    std::uint32_t serial_baud_ = 9600;
    std::uint32_t noise_seed_ = 0x1234567;
    std::map<std::string, std::any> store_;
};

// A module installs its handlers when an engine is created. Modules install in the order of their
// rank, then of registration: the link's own handlers (rank 0) first, so a capability that answers one of
// the same commands more fully (rank 1, the default) always replaces them, whatever the link order.
struct SimHandlerModule {
    explicit SimHandlerModule(void (*install)(UnitEngine&), int rank = 1);
};

// The old unit's 12-byte version record for its options.
Bytes older_version_record(const UnitOptions& options);

}  // namespace ondrel::sim
