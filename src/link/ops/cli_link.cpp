// "frame": prints a command frame in hexadecimal. "connect": connects to a unit over TCP, a serial
// port or a modem, and prints its board information.
#include <QCoreApplication>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "app/ops/cli_registry.h"
#include "link/comm_device.h"
#include "link/frames.h"
#include "link/ops/cli_transport.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

std::optional<Bytes> hex_arg(std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == ':' || c == '-'; });
    if (s.size() % 2) return std::nullopt;
    Bytes b;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        std::uint8_t v = 0;
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
        if (ec != std::errc() || end != s.data() + i + 2) return std::nullopt;
        b.push_back(v);
    }
    return b;
}

std::string spaced_hex(const Bytes& b) {
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += hex_digits(ByteSpan(&b[i], 1));
    }
    return s;
}

int frame_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage = "usage: ondrel-cli frame CODE [--payload HEX] [--value N] [--text] [--scramble] [--tick N]\n";
    if (args.empty()) {
        err << usage;
        return 2;
    }
    auto code = cli_number(args[0]);
    if (!code || *code > 0xFFFFFFFFu) {
        err << "ondrel-cli: bad command code '" << args[0] << "'\n" << usage;
        return 2;
    }
    Bytes payload;
    std::uint64_t value = 0, tick = 0;
    bool text = false, scramble = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has_value = i + 1 < args.size();
        if (a == "--text") {
            text = true;
        } else if (a == "--scramble") {
            scramble = true;
        } else if ((a == "--payload" || a == "--value" || a == "--tick") && has_value) {
            const std::string& v = args[++i];
            if (a == "--payload") {
                auto p = hex_arg(v);
                if (!p) {
                    err << "ondrel-cli: bad payload '" << v << "' (hexadecimal bytes)\n";
                    return 2;
                }
                payload = *p;
            } else {
                auto n = cli_number(v);
                if (!n || *n > 0xFFFFFFFFu) {
                    err << "ondrel-cli: bad number '" << v << "'\n";
                    return 2;
                }
                (a == "--value" ? value : tick) = *n;
            }
        } else {
            err << "ondrel-cli: unexpected argument '" << a << "'\n" << usage;
            return 2;
        }
    }
    Bytes f = build_binary_frame_at(static_cast<CommandCode>(*code), payload, static_cast<std::uint32_t>(value),
                                    text ? -1 : scramble ? 1 : 0, static_cast<std::uint32_t>(tick));
    if (f.empty()) {
        err << "ondrel-cli: no frame: " << (text ? "the command has no text form or the payload is over 4,096 bytes"
                                                 : "the payload is over 8,192 bytes")
            << "\n";
        return 1;
    }
    out << spaced_hex(f) << "\n";
    return 0;
}

// Messages go to the error stream; questions are answered no.
class CliOperator : public Operator {
public:
    explicit CliOperator(std::ostream& err) : err_(err) {}
    void message(const QString& text, const QString& title, Icon) override {
        err_ << title.toStdString() << ": " << text.toStdString() << "\n";
        shown = true;
    }
    bool ask_ok_cancel(const QString&, const QString&) override { return false; }
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
    bool shown = false;

private:
    std::ostream& err_;
};

int connect_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "usage: ondrel-cli connect --tcp HOST:PORT | --serial N|PATH [--baud B] | --modem PORT --dial NUMBER\n"
        "                          [--password TEXT]\n";
    std::string tcp, serial, modem, dial, password;
    int baud = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) {
            err << "ondrel-cli: '" << a << "' needs a value\n" << usage;
            return 2;
        }
        const std::string& v = args[++i];
        if (a == "--tcp") tcp = v;
        else if (a == "--serial") serial = v;
        else if (a == "--modem") modem = v;
        else if (a == "--dial") dial = v;
        else if (a == "--password") password = v;
        else if (a == "--baud") {
            auto n = cli_number(v);
            if (!n || (*n != 9600 && *n != 38400)) {
                err << "ondrel-cli: the speed is 9600 or 38400\n";
                return 2;
            }
            baud = static_cast<int>(*n);
        } else {
            err << "ondrel-cli: unexpected argument '" << a << "'\n" << usage;
            return 2;
        }
    }
    if ((!tcp.empty()) + (!serial.empty()) + (!modem.empty()) != 1 || (!modem.empty() && dial.empty())) {
        err << usage;
        return 2;
    }
    auto ctx = std::make_unique<AppContext>();
    CliOperator op(err);
    ctx->op = &op;
    if (!CliTransport{tcp, serial, modem, dial, baud}.apply(*ctx, err)) return 2;
    click_connect(*ctx);
    int status = 0;
    if (!ctx->state.link_ok) {
        if (!op.shown) {
            QString why = reply_message(*ctx, ctx->state.last_reply_code);
            err << (why.isEmpty() ? ctx->c("main_status_bar").line(0) : why).toStdString() << "\n";
        }
        status = 1;
    } else {
        nlohmann::ordered_json j = ctx->cfg().board_info.to_json();
        j["frames"] = ctx->state.binary_frames ? "binary" : "text";
        if (!password.empty()) {
            std::int32_t session = log_on(*ctx, QString::fromStdString(password));
            j["session"] = session;
            if (session >= 1000) log_off(*ctx, session);
            else status = 1;
        }
        out << j.dump(2) << "\n";
    }
    close_links(*ctx);
    return status;
}

const CliRegistration frame_registration({"frame", "CODE [--payload HEX] [--value N] [--text] [--scramble] [--tick N]",
                                          "Print the command frame of a code in hexadecimal.", frame_command});
const CliRegistration connect_registration(
    {"connect", "--tcp HOST:PORT | --serial N|PATH [--baud B] | --modem PORT --dial NUMBER [--password TEXT]",
     "Connect to a unit and print its versions as the board information.", connect_command});

}  // namespace
}  // namespace ondrel
