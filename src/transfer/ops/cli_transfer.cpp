// "retrieve", "program", "set-time", "get-time": the configuration transfer run headless for a site.
// Progress goes to the error stream, the operation's own messages too; questions are answered yes
// only with --yes.
#include <QDir>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "app/ops/cli_registry.h"
#include "app/ops/startup.h"
#include "link/comm_device.h"
#include "link/ops/link_session.h"
#include "link/ops/serial_ports.h"
#include "link/ops/cli_transport.h"
#include "link/ops/session.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"

namespace ondrel {
namespace {

class CliOperator : public Operator {
public:
    CliOperator(std::ostream& err, bool yes) : err_(err), yes_(yes) {}
    void message(const QString& text, const QString& title, Icon) override {
        err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << text.toStdString() << "\n";
        shown = true;
    }
    bool ask_ok_cancel(const QString& text, const QString& title) override { return ask(text, title); }
    bool ask_yes_no(const QString& text, const QString& title) override { return ask(text, title); }
    QString choose_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
    bool shown = false;

private:
    bool ask(const QString& text, const QString& title) {
        err_ << title.toStdString() << ": " << text.toStdString() << "\n" << (yes_ ? "-> yes (--yes)" : "-> no (give --yes)")
             << "\n";
        return yes_;
    }
    std::ostream& err_;
    bool yes_;
};


struct Options {
    std::string app_folder, site, tcp, serial, modem, dial, password;
    int baud = 0;
    bool yes = false;
};

const char* const kUsage =
    "--app-folder DIR --site NAME (--tcp HOST:PORT | --serial N|PATH [--baud B] | --modem PORT --dial NUMBER)\n"
    "    [--password TEXT] [--yes]";

std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--yes") {
            o.yes = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            err << "ondrel-cli: '" << a << "' needs a value\n";
            return std::nullopt;
        }
        const std::string& v = args[++i];
        if (a == "--app-folder") o.app_folder = v;
        else if (a == "--site") o.site = v;
        else if (a == "--tcp") o.tcp = v;
        else if (a == "--serial") o.serial = v;
        else if (a == "--modem") o.modem = v;
        else if (a == "--dial") o.dial = v;
        else if (a == "--password") o.password = v;
        else if (a == "--baud") {
            auto n = cli_number(v);
            if (!n || (*n != 9600 && *n != 38400)) {
                err << "ondrel-cli: the speed is 9600 or 38400\n";
                return std::nullopt;
            }
            o.baud = static_cast<int>(*n);
        } else {
            err << "ondrel-cli: unexpected argument '" << a << "'\n";
            return std::nullopt;
        }
    }
    if (o.app_folder.empty() || o.site.empty() || (!o.tcp.empty()) + (!o.serial.empty()) + (!o.modem.empty()) != 1 ||
        (!o.modem.empty() && o.dial.empty())) {
        err << "usage: ondrel-cli <command> " << kUsage << "\n";
        return std::nullopt;
    }
    return o;
}


// Runs one operation for the site: 0 done, 1 failed, 2 bad input.
int run_for_site(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::function<bool(AppContext&)>& operation) {
    auto o = parse(args, err);
    if (!o) return 2;
    QString folder = QString::fromStdString(o->app_folder);
    if (!folder.endsWith('/')) folder += '/';
    if (!QDir(folder).exists()) {
        err << "ondrel-cli: no folder " << o->app_folder << "\n";
        return 2;
    }
    auto ctx = std::make_unique<AppContext>();
    CliOperator op(err, o->yes);
    ctx->op = &op;
    set_app_folder(*ctx, folder);
    form_create(*ctx);
    switch_site(*ctx, o->site);
    if (!CliTransport{o->tcp, o->serial, o->modem, o->dial, o->baud}.apply(*ctx, err)) return 2;
    if (!o->password.empty()) ctx->c("edit_comm_password").setText(QString::fromStdString(o->password));
    Component& bar = ctx->c("barUload");
    int last = -1;
    QObject::connect(&bar, &Component::changed, &bar, [&] {
        if (bar.position() != last && bar.max() > 0) {
            last = bar.position();
            err << "progress " << bar.position() << "/" << bar.max() << "\n";
        }
    });
    const bool ok = operation(*ctx);
    if (!ok && !ctx->state.link_ok && !op.shown) {
        QString why = reply_message(*ctx, ctx->state.last_reply_code);
        if (!why.isEmpty()) err << why.toStdString() << "\n";
    }
    close_links(*ctx);
    form_destroy(*ctx);
    (void)out;
    return ok ? 0 : 1;
}

int retrieve_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_for_site(a, out, err, [&](AppContext& ctx) {
        const bool ok = click_query_config(ctx).completed;
        if (ok) out << "retrieved into " << ctx.state.site_config_file << "\n";
        return ok;
    });
}
int program_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_for_site(a, out, err, [](AppContext& ctx) { return click_program_config(ctx).completed; });
}
int set_time_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_for_site(a, out, err, [](AppContext& ctx) { return click_program_time(ctx); });
}
int get_time_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_for_site(a, out, err, [&](AppContext& ctx) {
        QString shown = click_get_time(ctx);
        out << shown.toStdString() << "\n";
        return ctx.state.last_reply_code != -100;
    });
}

const CliRegistration retrieve_registration(
    {"retrieve", kUsage, "Retrieve the unit's configuration into the site (the old site file is kept in Configs/Backup).",
     retrieve_command});
const CliRegistration program_registration({"program", kUsage, "Program the site's configuration into the unit.",
                                            program_command});
const CliRegistration set_time_registration({"set-time", kUsage, "Set the unit's clock from the PC clock.",
                                             set_time_command});
const CliRegistration get_time_registration({"get-time", kUsage, "Show the unit's time in its own time zone.",
                                             get_time_command});

}  // namespace
}  // namespace ondrel
