// "frame": prints a command frame in hexadecimal. "connect": connects to a unit over TCP, a serial
// port or a modem, and prints its board information.
#include <QCoreApplication>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "link/comm_device.h"
#include "link/frames.h"
#include "link/ops/cli_transport.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

// Spaces, colons and hyphens are removed first, so "07F8", "07 F8" and "07:F8" all give the same
// bytes. An empty string gives an empty payload, not nullopt.
std::optional<Bytes> hex_arg(std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == ':' || c == '-'; });
    if (s.size() % 2) return std::nullopt;
    Bytes b;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        std::uint8_t v = 0;
        // Each pair is read as base 16 into one byte. A pair that is not two hex digits, such as
        // "7g", fails the end check.
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
        if (ec != std::errc() || end != s.data() + i + 2) return std::nullopt;
        b.push_back(v);
    }
    return b;
}

// One two-digit byte per item, joined by single spaces: "9A 45 7A 1B ...".
std::string spaced_hex(const Bytes& b) {
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += hex_digits(ByteSpan(&b[i], 1));
    }
    return s;
}

// Prints a frame built by build_binary_frame_at from the parsed code, payload, value and tick, so
// the same arguments always print the same bytes.
int frame_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("frame", "Print the command frame of a code in hexadecimal.");
    args.positional("CODE", "The command code, decimal or 0x hexadecimal.")
        .positional_count(1, 1)
        .option({"payload"}, "The payload as hexadecimal bytes.", "HEX")
        .option({"value"}, "The frame's value field (a session number, for example).", "N")
        .flag({"text"}, "The text form of the frame.")
        .flag({"scramble"}, "Scramble the payload.")
        .option({"tick"}, "The tick count the frame carries.", "N");
    if (auto status = args.parse(a, out, err)) return *status;
    auto code = cli_number(args.positional(0));
    // cli_number takes decimal or 0x hexadecimal. Anything above 32 bits is refused before the
    // cast.
    if (!code || *code > 0xFFFFFFFFu) return args.bad_usage(err, "bad command code '" + args.positional(0) + "'");
    Bytes payload;
    if (args.is_set("payload")) {
        auto p = hex_arg(args.value_of("payload").toStdString());
        if (!p)
            return args.bad_usage(err, "bad payload '" + args.value_of("payload").toStdString() +
                                           "' (hexadecimal bytes)");
        payload = *p;
    }
    // Both numbers stay 0 when their option is absent. Without --tick, a binary frame's sequence
    // word is 0, or 0x8000 when scrambled.
    std::uint64_t numbers[2] = {0, 0};
    const char* const names[2] = {"value", "tick"};
    // --value and --tick share one parse and range check, and the option name appears in the
    // error.
    for (int i = 0; i < 2; ++i) {
        if (!args.is_set(names[i])) continue;
        auto n = cli_number(args.value_of(names[i]).toStdString());
        if (!n || *n > 0xFFFFFFFFu)
            return args.bad_usage(err, "bad number '" + args.value_of(names[i]).toStdString() + "' for --" + names[i]);
        numbers[i] = *n;
    }
    const bool text = args.is_set("text");
    // --text takes precedence over --scramble and maps to scramble -1. Otherwise --scramble gives
    // 1 and plain gives 0.
    Bytes f = build_binary_frame_at(static_cast<CommandCode>(*code), payload, static_cast<std::uint32_t>(numbers[0]),
                                    text ? -1 : args.is_set("scramble") ? 1 : 0, static_cast<std::uint32_t>(numbers[1]));
    // A binary frame fails only for a payload over 8,192 bytes. A text frame also fails when the
    // code has no text name.
    if (f.empty())
        return args.failed(err, std::string("no frame: ") +
                                    (text ? "the command has no text form or the payload is over 4,096 bytes"
                                          : "the payload is over 8,192 bytes"));
    out << spaced_hex(f) << "\n";
    return kExitDone;
}

int connect_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("connect", "Connect to a unit and print its versions as the board information.");
    args.with_transport();
    if (auto status = args.parse(a, out, err)) return *status;
    std::string why;
    auto transport = CliTransport::from_args(args, why);
    if (!transport) return args.bad_usage(err, why);
    // from_args accepts no transport at all, but connecting needs exactly one.
    if (transport->chosen() == 0) return args.bad_usage(err, "name a transport: --tcp, --serial or --modem");

    auto ctx = std::make_unique<AppContext>();
    // The standard output carries only the JSON: every message goes to the error stream.
    CliOperator op(err, err, args.is_set("yes"));
    ctx->op = &op;
    connect_unit(*ctx, transport->link_settings());
    int status = kExitDone;
    // When the link failed and the operator has not shown a failure, the message is the text for
    // the last reply code. If that is empty, it falls back to the first line of the main status
    // bar.
    if (!ctx->state.link.linked()) {
        if (!op.failure_shown) {
            QString why_failed = reply_message(*ctx, ctx->state.last_reply_code);
            err << (why_failed.isEmpty() ? ctx->c("main_status_bar").line(0) : why_failed).toStdString() << "\n";
        }
        status = kExitFailed;
    } else {
        // The board information as JSON, plus whether the session uses binary or text frames.
        nlohmann::ordered_json j = ctx->cfg().board_info.to_json();
        j["frames"] = ctx->state.binary_frames ? "binary" : "text";
        if (args.is_set("password")) {
            // A session number of 1000 or more counts as a successful log-on and is logged off
            // again. Anything lower is still printed but makes the exit status a failure.
            std::int32_t session = log_on(*ctx, args.value_of("password"));
            j["session"] = session;
            if (session >= 1000) log_off(*ctx, session);
            else status = kExitFailed;
        }
        out << j.dump(2) << "\n";
    }
    // Links are closed on both paths, failed and connected.
    close_links(*ctx);
    return status;
}

// The usage line lists the options that frame_command declares, so the two need changing together.
const CliRegistration frame_registration({"frame", "CODE [--payload HEX] [--value N] [--text] [--scramble] [--tick N]",
                                          "Print the command frame of a code in hexadecimal.", frame_command});
const CliRegistration connect_registration(
    {"connect", "TRANSPORT [--password TEXT]",
     "Connect to a unit and print its versions as the board information.", connect_command});

}  // namespace
}  // namespace ondrel
