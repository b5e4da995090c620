// "query", "debug-test", "send": the service tools of the Terminal page from the command line, and
// a raw command for service work.
#include <ostream>

#include "alerts/alert_commands.h"
#include "alerts/ops/cli_alert_args.h"
#include "alerts/ops/terminal_ops.h"
#include "alerts/ops/unit_command.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "link/frames.h"
#include "link/ops/link_session.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

const char* const kUnitUsage = "--app-folder DIR --site NAME (--tcp HOST:PORT | --serial N|PATH | --modem PORT "
                               "--dial NUMBER) [--password TEXT]";

// The value is accepted only if it parses as a number within [min, max]. With the range 0 to
// 900000, "1000" gives 1000 while "900001" and "abc" give nullopt. An unset option is checked
// through its default.
std::optional<int> number_in(const CliArgs& args, const char* name, int min, int max) {
    auto n = CliArgs::number(args.value_of(name));
    if (!n || *n < static_cast<std::uint64_t>(min) || *n > static_cast<std::uint64_t>(max)) return std::nullopt;
    return static_cast<int>(*n);
}

// The lines a query or test added to the terminal, then the unit's answer.
void print_terminal_lines(AppContext& ctx, int from, std::ostream& out) {
    // The unit's traffic is read back from the terminal control "mmoRXtx", starting at the line
    // count taken before the request.
    const QStringList lines = ctx.c("mmoRXtx").lines();
    for (int i = from; i < lines.size(); ++i) out << lines[i].toStdString() << "\n";
}

// Queries and tests share parsing and printing. Only tests take --text and the start and end
// codes.
int query_or_test(const std::vector<std::string>& a, std::ostream& out, std::ostream& err, bool query) {
    CliArgs args(query ? "query" : "debug-test",
                 query ? "Ask the unit a service query and print its answer."
                       : "Run one of the unit's service tests (the last three log on).");
    args.with_site().with_transport();
    args.option({"value"}, "The number the item takes (the test value, a board or file number).", "N", "0");
    if (!query) {
        args.option({"text"}, "The text the item takes.", "T")
            .option({"start-code"}, "Test File Wrap: the start code.", "N", "1")
            .option({"end-code"}, "Test File Wrap: the end code.", "N", "4");
    }
    args.positional("ITEM", query ? item_names(kQueryItems) : item_names(kTestItems)).positional_count(1, 1);
    if (auto done = args.parse(a, out, err)) return *done;
    const auto item = query ? pick_item(args.positionals()[0], kQueryItems) : pick_item(args.positionals()[0], kTestItems);
    if (!item)
        return args.bad_usage(err, "the item is one of " +
                                       (query ? item_names(kQueryItems) : item_names(kTestItems)).toStdString());
    auto value = number_in(args, "value", 0, 8192);
    if (!value) return args.bad_usage(err, "--value is 0 to 8192");
    // A query never parses the codes, so it passes the defaults 1 and 4 in ServiceInputs.
    std::optional<int> start = 1, end = 4;
    if (!query) {
        start = number_in(args, "start-code", 0, 255);
        end = number_in(args, "end-code", 0, 255);
        if (!start || !end) return args.bad_usage(err, "the start and end codes are 0 to 255");
    }
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        // The terminal page is bound before the line count is taken, so only the lines this
        // request adds are counted.
        bind_terminal_page(ctx);
        const std::string text = query ? std::string() : args.value_of("text").toLatin1().toStdString();
        const ServiceRequest request{static_cast<std::size_t>(*item), ServiceInputs{*value, text, *start, *end}};
        const int from = static_cast<int>(ctx.c("mmoRXtx").lines().size());
        QString answer;
        const bool ok = query ? run_service_query(ctx, request, &answer) : run_service_test(ctx, request, &answer);
        const int after = static_cast<int>(ctx.c("mmoRXtx").lines().size());
        // When the request added terminal lines they are printed. Otherwise the answer text stands
        // in, and nothing is printed when both are empty.
        if (after > from)
            print_terminal_lines(ctx, from, out);
        else if (!answer.isEmpty())
            out << answer.toStdString() << "\n";
        // A refusal is reported only while the link is still up. The message for the last reply
        // code is used, or a generic text when it has none.
        if (!ok && ctx.state.link.linked()) {
            const QString why = reply_message(ctx, ctx.state.last_reply_code);
            err << (why.isEmpty() ? std::string("the unit refused the command") : why.toStdString()) << "\n";
        }
        return ok;
    });
}
int query_command_cli(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return query_or_test(a, out, err, true);
}
int debug_test_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return query_or_test(a, out, err, false);
}

// The code, the payload and the timeout are all checked before the unit is reached. The reply code
// and any payload other than a lone acknowledgement are then printed.
int send_command_cli(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("send", "Send one raw command to the unit and print its reply code and payload (service work).");
    args.with_site().with_transport();
    args.option({"payload"}, "The payload in hexadecimal (\"0001\").", "HEX")
        .flag({"logon"}, "Log on first and carry the session number.")
        .option({"timeout"}, "Milliseconds to wait for the reply (default: the link's).", "MS", "0")
        .positional("CODE", "The command code, e.g. 0x50004.")
        .positional_count(1, 1);
    if (auto done = args.parse(a, out, err)) return *done;
    auto code = CliArgs::number(args.positionals()[0]);
    // The code must fit in 24 bits.
    if (!code || *code > 0xFFFFFFu) return args.bad_usage(err, "the code is a number up to 0xFFFFFF");
    const QByteArray hex = args.value_of("payload").toLatin1();
    const QByteArray payload = QByteArray::fromHex(hex);
    // Converting back to hex and comparing, without case, rejects odd lengths and any character
    // that is not a hex digit. An unset or empty payload passes and sends no bytes.
    if (hex.size() % 2 != 0 || payload.toHex().toUpper() != hex.toUpper())
        return args.bad_usage(err, "the payload is pairs of hexadecimal digits");
    if (static_cast<std::size_t>(payload.size()) > kMaxRequestPayload)
        return args.bad_usage(err, "the payload is at most 8192 bytes");
    // The default 0 leaves the wait to the link, as the option's help says.
    auto timeout = number_in(args, "timeout", 0, 900000);
    if (!timeout) return args.bad_usage(err, "--timeout is 0 to 900000 milliseconds");
    return run_for_site(args, out, err, [&](AppContext& ctx) {
        UnitCommand unit(ctx, args.is_set("logon") ? UnitCommand::WithLogOn : UnitCommand::NoLogOn);
        // No command is sent when the connection or the asked-for log-on failed.
        if (!unit.ready()) return false;
        const bool replied = unit.send(static_cast<CommandCode>(*code), Bytes(payload.begin(), payload.end()), 0,
                                       *timeout, kAnyReplyCode);
        const std::int32_t reply_code = ctx.state.last_reply_code;
        out << "reply code " << reply_code << "\n";
        Bytes shown = unit.reply();
        // A reply that is only the acknowledgement byte counts as no payload.
        if (shown == Bytes{kAck}) shown.clear();
        if (replied && !shown.empty()) out << "payload " << hex_digits(shown) << "\n";
        if (reply_code < 0) {
            const QString why = reply_message(ctx, reply_code);
            if (!why.isEmpty()) err << why.toStdString() << "\n";
        }
        // Success needs both a reply and a reply code of zero or more.
        return replied && reply_code >= 0;
    });
}

const CliRegistration query_registration({"query", std::string("ITEM [--value N] ") + kUnitUsage,
                                          "Ask the unit a service query.", query_command_cli});
const CliRegistration debug_test_registration(
    {"debug-test", std::string("ITEM [--value N] [--text T] [--start-code N] [--end-code N] ") + kUnitUsage,
     "Run one of the unit's service tests.", debug_test_command});
const CliRegistration send_registration({"send", std::string("CODE [--payload HEX] [--logon] [--timeout MS] ") +
                                                     kUnitUsage,
                                         "Send one raw command (service work).", send_command_cli});

}  // namespace
}  // namespace ondrel
