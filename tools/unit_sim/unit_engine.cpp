#include "unit_engine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include "config/scrambler.h"
#include "link/frames.h"

namespace ondrel::sim {
namespace {

std::vector<std::pair<int, void (*)(UnitEngine&)>>& modules() {
    static std::vector<std::pair<int, void (*)(UnitEngine&)>> m;
    return m;
}

// Longest text frame body worth waiting for: a full text payload with its checksum and name.
constexpr std::size_t kMaxTextBody = 2 * 4096 + 2 + 32;

std::optional<std::int64_t> parse_number(std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return negative ? -v : v;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The payload of a text frame: hexadecimal pairs with their checksum, the short decimal form of
// old speed commands ("SCFG|BAUD|7"), or the characters themselves. False when the checksum fails.
bool text_payload(std::string_view arg, Bytes& payload) {
    payload.clear();
    if (arg.empty()) return true;
    if (arg.size() == 1 && std::isdigit(static_cast<unsigned char>(arg[0]))) {
        payload.push_back(static_cast<std::uint8_t>(arg[0] - '0'));
        return true;
    }
    bool all_hex = arg.size() >= 4 && arg.size() % 2 == 0 &&
                   std::all_of(arg.begin(), arg.end(), [](char c) { return hex_value(c) >= 0; });
    if (!all_hex) {
        payload.assign(arg.begin(), arg.end());
        return true;
    }
    for (std::size_t i = 0; i < arg.size(); i += 2)
        payload.push_back(static_cast<std::uint8_t>(hex_value(arg[i]) * 16 + hex_value(arg[i + 1])));
    std::uint8_t check = payload.back();
    payload.pop_back();
    return static_cast<std::uint8_t>(0xFF - byte_sum(payload)) == check;
}

// The command of a text frame body: "PING", or a group word and a command word. -1 when unknown.
std::int64_t text_command(std::string_view body, std::string_view& arg) {
    if (body.substr(0, 4) == "PING") {
        arg = body.substr(4);
        return 0;
    }
    for (unsigned g = 1; g <= 5; ++g) {
        std::string_view gw = group_word(g);
        if (body.substr(0, gw.size()) != gw) continue;
        std::string_view rest = body.substr(gw.size());
        std::int64_t best = -1;
        std::size_t best_len = 0;
        for (unsigned i = 1; i < 20; ++i) {
            std::string_view w = command_word(g, i);
            if (!w.empty() && rest.substr(0, w.size()) == w && w.size() > best_len) {
                best = make_command(g, i);
                best_len = w.size();
            }
        }
        if (best >= 0) {
            arg = rest.substr(best_len);
            return best;
        }
    }
    return -1;
}

}  // namespace

SimHandlerModule::SimHandlerModule(void (*install)(UnitEngine&), int rank) { modules().push_back({rank, install}); }

std::optional<Fault> parse_fault(std::string_view text) {
    Fault f;
    if (auto star = text.rfind('*'); star != std::string_view::npos) {
        auto n = parse_number(text.substr(star + 1));
        if (!n || *n < 0) return std::nullopt;
        f.times = static_cast<int>(*n);
        text = text.substr(0, star);
    }
    if (auto at = text.find('@'); at != std::string_view::npos) {
        auto n = parse_number(text.substr(at + 1));
        if (!n || *n < 0) return std::nullopt;
        f.code = static_cast<CommandCode>(*n);
        text = text.substr(0, at);
    }
    std::string_view name = text, value;
    if (auto eq = text.find('='); eq != std::string_view::npos) {
        name = text.substr(0, eq);
        value = text.substr(eq + 1);
    }
    struct Kind {
        std::string_view name;
        FaultKind kind;
        bool needs_value;
    };
    static constexpr Kind kinds[] = {
        {"no-reply", FaultKind::NoReply, false},           {"drop-first", FaultKind::NoReply, false},
        {"noise", FaultKind::Noise, true},                 {"wrong-sequence", FaultKind::WrongSequence, false},
        {"bad-header-sum", FaultKind::BadHeaderSum, false}, {"bad-payload-sum", FaultKind::BadPayloadSum, false},
        {"error", FaultKind::ErrorCode, true},             {"delay", FaultKind::Delay, true},
        {"close-after", FaultKind::CloseAfter, true}};
    for (const auto& k : kinds) {
        if (k.name != name) continue;
        f.kind = k.kind;
        if (k.needs_value) {
            auto n = parse_number(value);
            if (!n) return std::nullopt;
            f.value = *n;
        } else if (!value.empty()) {
            return std::nullopt;
        }
        if (name == "drop-first" && f.times == 0) f.times = 1;
        return f;
    }
    return std::nullopt;
}

UnitOptions UnitOptions::old_unit() {
    UnitOptions o;
    o.firmware_version = 0x60050;
    o.text_frames_only = true;
    o.interface_kind = 0;
    o.card_version = 0;
    return o;
}

Bytes older_version_record(const UnitOptions& o) {
    Bytes r(12, 0);
    put_be16(r, 0, static_cast<std::uint16_t>(((o.firmware_version >> 16) << 8) | (o.firmware_version & 0xFF)));
    put_be16(r, 2, 0);
    put_be16(r, 4, 0x0103);  // DSP 1.03
    std::uint16_t flags = (o.board_type == 4 ? 1 : 0) | (o.interface_kind == 2 ? 0x8000 : 0);
    put_be16(r, 6, flags);
    put_be32(r, 8, 1200000000u);
    return r;
}

UnitEngine::UnitEngine(UnitOptions options) : options_(std::move(options)) {
    serial_baud_ = options_.serial_baud;
    fault_uses_.assign(options_.faults.size(), 0);
    board_.boot_version = 0x20014;
    board_.dsp_version = 0x10005;
    board_.firmware_version = options_.firmware_version;
    board_.fips_version = options_.firmware_version;
    board_.date = 1500000000u;
    board_.board_type = options_.board_type;
    board_.flag = 1;
    board_.interface_kind = options_.interface_kind;
    board_.card_version = options_.card_version;
    board_.value48 = 4660;
    std::copy(kMakerMacPrefix.begin(), kMakerMacPrefix.end(), board_.mac.begin());
    std::copy(options_.mac_tail.begin(), options_.mac_tail.end(), board_.mac.begin() + 3);
    board_.model_code = 17707;
    auto ordered = modules();
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& module : ordered) module.second(*this);
}

void UnitEngine::set_handler(CommandCode code, Handler handler) { handlers_[code] = std::move(handler); }

std::vector<CommandCode> UnitEngine::request_codes() const {
    std::vector<CommandCode> codes;
    for (const auto& r : requests_) codes.push_back(r.code);
    return codes;
}

void UnitEngine::connection_closed(int connection) {
    connections_.erase(connection);
    // A client gone (closed, killed, or its call dropped) leaves no session behind.
    for (auto it = session_use_.begin(); it != session_use_.end();) {
        if (it->second.connection == connection) {
            sessions_.erase(it->first);
            it = session_use_.erase(it);
        } else {
            ++it;
        }
    }
}

std::int64_t UnitEngine::now_ms() const {
    if (now_ms_) return now_ms_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int32_t UnitEngine::open_session(int connection) {
    const std::int32_t session = next_session_number();
    sessions_.insert(session);
    session_use_[session] = SessionUse{connection, now_ms()};
    return session;
}

void UnitEngine::expire_idle_sessions() {
    // Sessions of log-ons the unit did not see (put in by hand) have no record and never expire.
    for (auto it = session_use_.begin(); it != session_use_.end();) {
        if (!sessions_.count(it->first)) {
            it = session_use_.erase(it);  // logged off
        } else if (options_.session_idle_seconds > 0 &&
                   now_ms() - it->second.last_used_ms >= std::int64_t{options_.session_idle_seconds} * 1000) {
            sessions_.erase(it->first);
            it = session_use_.erase(it);
        } else {
            ++it;
        }
    }
}

void UnitEngine::record(const Request& request) {
    if (options_.request_history_limit && requests_.size() >= options_.request_history_limit)
        requests_.erase(requests_.begin(), requests_.begin() + static_cast<std::ptrdiff_t>(requests_.size() / 2));
    requests_.push_back(request);
    if (on_request) on_request(requests_.back());
}

const Fault* UnitEngine::take_fault(FaultKind kind, CommandCode code) {
    if (fault_uses_.size() != options_.faults.size()) fault_uses_.resize(options_.faults.size(), 0);
    for (std::size_t i = 0; i < options_.faults.size(); ++i) {
        const Fault& f = options_.faults[i];
        if (f.kind != kind || (f.code && *f.code != code)) continue;
        if (f.times == 0) return &f;
        if (fault_uses_[i] < f.times) {
            ++fault_uses_[i];
            return &f;
        }
    }
    return nullptr;
}

void UnitEngine::receive(int connection, Channel channel, ByteSpan bytes, std::vector<Output>& out) {
    if (channel == Channel::Serial && serial_intercept && serial_intercept(connection, bytes, out)) return;
    ConnectionState& cs = connections_[connection];
    Bytes& b = cs.buffer;
    b.insert(b.end(), bytes.begin(), bytes.end());
    const bool text_possible = channel == Channel::Serial;
    for (;;) {
        auto sig = std::search(b.begin(), b.end(), kFrameSignature.begin(), kFrameSignature.end());
        auto soh = text_possible ? std::find(b.begin(), b.end(), kSoh) : b.end();
        if (sig == b.end() && soh == b.end()) {
            // Keep what may be the start of a signature.
            if (b.size() > 3) b.erase(b.begin(), b.end() - 3);
            return;
        }
        if (sig != b.end() && (soh == b.end() || sig < soh)) {
            b.erase(b.begin(), sig);
            if (b.size() < kFrameHeaderSize) return;
            ByteSpan h(b.data(), kFrameHeaderSize);
            if (get_be32(h, frame_at::kHeaderSum) != check_value(h.first(frame_at::kHeaderSum))) {
                b.erase(b.begin());
                continue;
            }
            std::uint32_t words = get_be32(h, frame_at::kWords);
            if (words > kMaxPayloadWords) {
                b.erase(b.begin(), b.begin() + kFrameHeaderSize);
                continue;
            }
            std::size_t need = kFrameHeaderSize + 4u * words;
            if (b.size() < need) return;
            ByteSpan packet(b.data(), need);
            std::uint32_t target = get_be32(packet, frame_at::kTarget);
            bool ok = get_be32(packet, frame_at::kPayloadSum) == check_value(packet.subspan(kFrameHeaderSize)) &&
                      (target == 0x11434570u || target == 0x11434578u);
            Request r;
            r.connection = connection;
            r.channel = channel;
            r.code = get_be32(packet, frame_at::kCode);
            r.value = get_be32(packet, frame_at::kValue);
            r.sequence = get_be32(packet, frame_at::kSequence);
            r.scrambled = (r.sequence & kSequenceScrambled) != 0;
            r.payload.assign(packet.begin() + kFrameHeaderSize, packet.end());
            if (r.scrambled) scramble(r.payload, static_cast<std::uint16_t>(r.sequence));
            b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(need));
            if (!ok) continue;
            if (channel == Channel::Serial && options_.text_frames_only) {
                // An old unit does not understand binary frames: received, never answered.
                record(r);
                continue;
            }
            dispatch(cs, r, out);
            continue;
        }
        b.erase(b.begin(), soh);
        auto eot = std::find(b.begin() + 1, b.end(), kEot);
        // Text is plain characters: a binary frame starting inside it means the SOH was noise.
        auto later_sig = std::search(b.begin(), eot, kFrameSignature.begin(), kFrameSignature.end());
        if (later_sig != eot) {
            b.erase(b.begin(), later_sig);
            continue;
        }
        if (eot == b.end()) {
            if (b.size() > kMaxTextBody) b.erase(b.begin());
            return;
        }
        std::string body(b.begin() + 1, eot);
        b.erase(b.begin(), eot + 1);
        Request r;
        r.connection = connection;
        r.channel = channel;
        r.text = true;
        std::string_view arg;
        std::int64_t code = text_command(body, arg);
        r.code = code < 0 ? 0xFFFFFFFFu : static_cast<CommandCode>(code);
        r.text_argument = std::string(arg);
        bool sum_ok = text_payload(arg, r.payload);
        if (code < 0 || !sum_ok) {
            record(r);
            out.push_back(Output{{kNak}, 0, false, 0});
            continue;
        }
        dispatch(cs, r, out);
    }
}

void UnitEngine::dispatch(ConnectionState& cs, const Request& request, std::vector<Output>& out) {
    record(request);
    if (unavailable && unavailable(request)) return;
    expire_idle_sessions();
    // A request carrying a session keeps it alive.
    if (auto it = session_use_.find(static_cast<std::int32_t>(request.value)); it != session_use_.end())
        it->second.last_used_ms = now_ms();
    ++cs.frames;
    const Fault* close_after = take_fault(FaultKind::CloseAfter, request.code);
    bool close = close_after && cs.frames >= close_after->value;
    if (take_fault(FaultKind::NoReply, request.code)) {
        if (close) out.push_back(Output{{}, 0, true, 0});
        return;
    }
    Reply rep;
    if (const Fault* f = take_fault(FaultKind::ErrorCode, request.code)) {
        rep = Reply::with(static_cast<std::int32_t>(f->value));
    } else {
        auto it = handlers_.find(request.code);
        rep = it != handlers_.end() ? it->second(*this, request) : Reply::with(-1);
    }
    if (!rep.send) {
        if (close) out.push_back(Output{{}, 0, true, 0});
        return;
    }
    Output o;
    if (request.text) {
        if (rep.code < 0) {
            o.bytes = {kNak};
        } else if (rep.payload.empty()) {
            o.bytes = {kAck};
        } else {
            std::string hex = hex_digits(rep.payload);
            o.bytes.push_back(kSoh);
            o.bytes.insert(o.bytes.end(), hex.begin(), hex.end());
            o.bytes.push_back(kAck);
        }
    } else {
        std::uint32_t sequence = request.sequence;
        if (take_fault(FaultKind::WrongSequence, request.code))
            sequence = (sequence & kSequenceScrambled) | ((sequence + 1) & 0x7FFFu);
        o.bytes = build_reply_frame(sequence, rep.code, rep.payload, rep.scramble);
        if (take_fault(FaultKind::BadHeaderSum, request.code)) o.bytes[frame_at::kHeaderSum + 3] ^= 0x5A;
        if (take_fault(FaultKind::BadPayloadSum, request.code)) {
            if (o.bytes.size() > kFrameHeaderSize) {
                o.bytes[kFrameHeaderSize] ^= 0x5A;
            } else {
                // No payload, yet a payload sum: a header that must be rejected although its own sum holds.
                put_be32(o.bytes, frame_at::kPayloadSum, 1);
                put_be32(o.bytes, frame_at::kHeaderSum, check_value(ByteSpan(o.bytes).first(frame_at::kHeaderSum)));
            }
        }
    }
    if (const Fault* f = take_fault(FaultKind::Noise, request.code)) {
        Bytes noise;
        for (std::int64_t i = 0; i < f->value; ++i) {
            noise_seed_ = noise_seed_ * 1103515245u + 12345u;
            noise.push_back(static_cast<std::uint8_t>(0x20 + (noise_seed_ >> 16) % 0x5F));
        }
        if (!request.text) noise.insert(noise.end(), kFrameSignature.begin(), kFrameSignature.begin() + 3);
        o.bytes.insert(o.bytes.begin(), noise.begin(), noise.end());
    }
    if (const Fault* f = take_fault(FaultKind::Delay, request.code)) o.delay_ms = static_cast<int>(f->value);
    o.close = close;
    if (rep.then_serial_baud) {
        o.then_serial_baud = rep.then_serial_baud;
        serial_baud_ = rep.then_serial_baud;
    }
    out.push_back(std::move(o));
}

}  // namespace ondrel::sim
