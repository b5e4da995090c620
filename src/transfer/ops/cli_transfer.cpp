// "retrieve", "program", "set-time", "get-time": the configuration transfer run headless for a site.
// Progress goes to the error stream, the operation's own messages too; questions are answered yes
// only with --yes.
#include <ostream>

#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "transfer/ops/config_transfer.h"

namespace ondrel {
namespace {

using Operation = std::function<bool(AppContext&, std::ostream& out)>;

int run_site_command(const std::string& name, const std::string& summary, const std::vector<std::string>& a,
                     std::ostream& out, std::ostream& err, const Operation& operation, bool may_create_site = false,
                     bool allow_defaults = false) {
    CliArgs args(name, summary);
    args.with_site().with_transport();
    if (may_create_site) args.flag({"create-site"}, "Make the site of --site when it does not exist yet.");
    if (allow_defaults) cli_allow_defaults_option(args);
    if (auto status = args.parse(a, out, err)) return *status;
    CliSiteOptions options;
    options.may_create_site = may_create_site;
    options.allow_defaults = allow_defaults;
    return run_for_site(args, out, err, [&](AppContext& ctx) { return operation(ctx, out); }, options);
}

// Keeps the operation's information messages back, so a time is printed only once it is known to be
// the unit's; warnings, errors and questions go on to the command's operator.
class HeldInformation : public Operator, public CautionSink {
public:
    explicit HeldInformation(Operator& next) : next_(next) {}
    void message(const QString& text, const QString& title, Icon icon) override {
        if (icon == Icon::Information) held.push_back(text);
        else next_.message(text, title, icon);
    }
    void caution(const QString& text, const QString& title) override { show_caution(&next_, text, title); }
    bool ask_ok_cancel(const QString& text, const QString& title) override { return next_.ask_ok_cancel(text, title); }
    bool ask_yes_no(const QString& text, const QString& title) override { return next_.ask_yes_no(text, title); }
    QString choose_open_file(const QString& t, const QString& f, const QString& d) override {
        return next_.choose_open_file(t, f, d);
    }
    QString choose_save_file(const QString& t, const QString& f, const QString& d) override {
        return next_.choose_save_file(t, f, d);
    }
    QStringList held;

private:
    Operator& next_;
};

bool get_time(AppContext& ctx, std::ostream& out) {
    Operator* own = ctx.op;
    HeldInformation holder(*own);
    ctx.op = &holder;
    const QString shown = click_get_time(ctx);
    ctx.op = own;
    // The window shows a time even when no unit answered (that of an empty board record); a script
    // must not take that for the unit's time. The version query's reply code is 1 or more only when
    // the unit answered it.
    if (ctx.state.last_reply_code < 1) return false;
    out << shown.toStdString() << "\n";
    return true;
}

const char* const kSiteUsage = "--app-folder DIR [--site NAME] [TRANSPORT] [--password TEXT] [--yes]";

int retrieve_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_site_command("retrieve", "Retrieve the unit's configuration into the site (the old site file is kept "
                                        "in Configs/Backup).",
                            a, out, err, [](AppContext& ctx, std::ostream& o) {
                                const bool ok = click_query_config(ctx).completed;
                                if (ok) o << "retrieved into " << ctx.state.site_config_file << "\n";
                                return ok;
                            },
                            true);
}
int program_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_site_command("program", "Program the site's configuration into the unit.", a, out, err,
                            [](AppContext& ctx, std::ostream&) { return click_program_config(ctx).completed; }, false,
                            true);
}
int set_time_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_site_command("set-time", "Set the unit's clock from the PC clock.", a, out, err,
                            [](AppContext& ctx, std::ostream&) { return click_program_time(ctx); });
}
int get_time_command(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return run_site_command("get-time", "Show the unit's time in its own time zone.", a, out, err, get_time);
}

const CliRegistration retrieve_registration(
    {"retrieve", "--app-folder DIR [--site NAME [--create-site]] [TRANSPORT] [--password TEXT] [--yes]", "Retrieve the unit's configuration into the site (the old site file is kept in Configs/Backup).",
     retrieve_command});
const CliRegistration program_registration({"program",
                                            "--app-folder DIR [--site NAME] [TRANSPORT] [--password TEXT] [--yes] "
                                            "[--allow-defaults BLOCK,...]",
                                            "Program the site's configuration into the unit.",
                                            program_command});
const CliRegistration set_time_registration({"set-time", kSiteUsage, "Set the unit's clock from the PC clock.",
                                             set_time_command});
const CliRegistration get_time_registration({"get-time", kSiteUsage, "Show the unit's time in its own time zone.",
                                             get_time_command});

}  // namespace
}  // namespace ondrel
