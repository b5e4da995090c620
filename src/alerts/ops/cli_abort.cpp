// "abort-list show|add|remove|import-csv": the abort list in the application folder's "site_info.dat";
// "abort-all [--test] [--only NAME|IP]": the system-wide abort (or the communications test) over it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>
#include <cerrno>
#include <charconv>
#include <memory>
#include <ostream>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "alerts/abort_list.h"
#include "alerts/ops/abort_list_file.h"
#include "alerts/ops/abort_utility.h"
#include "core/ops/app_context.h"
#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "core/ops/app_folder.h"
#include "config/file_io.h"
#include "config/ip_text.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

// Both commands take this option; app_folder reads it back under the name "app-folder", and
// "folder" is a second spelling of it.
void add_folder_option(CliArgs& args) {
    args.option({"app-folder", "folder"}, "The application folder holding site_info.dat (default: the program's).",
                "DIR");
}

// The application folder of the options, or empty when it does not exist.
QString app_folder(const CliArgs& args) {
    // Without the option the folder is the program's own directory. The result ends in "/" so file
    // names can be appended to it, and an empty result makes both commands stop with a usage
    // error.
    const QString folder = args.is_set("app-folder") ? args.value_of("app-folder") : QCoreApplication::applicationDirPath();
    return QDir(folder).exists() ? QDir(folder).absolutePath() + "/" : QString();
}

// Builds the unit part of every result line; a unit with an empty name shows "(no name)" before
// its address and port, e.g. "(no name) <address>:59911".
std::string describe(const AbortUnit& u) {
    return (u.name.empty() ? std::string("(no name)") : u.name) + " " + ip_to_text(u.ip) + ":" + std::to_string(u.port);
}

// The entry named by a name or a dotted address; -1 when none.
int find_unit(const AbortList& list, const QString& key) {
    // The key is tried as an address and as a name at once, and the first entry in list order that
    // matches either wins. Only the address text is trimmed; a name must match exactly.
    const auto ip = ip_from_text(key.trimmed().toStdString());
    for (std::size_t i = 0; i < list.count(); ++i) {
        const AbortUnit u = list.unit(i);
        if ((ip && u.ip == *ip) || QString::fromStdString(u.name) == key) return static_cast<int>(i);
    }
    return -1;
}

// A unit from its address, port and name texts; nullopt when the address or port is not usable.
std::optional<AbortUnit> unit_from(const QString& ip_text, const QString& port_text, const QString& name) {
    // The address must parse and pass ip_is_valid_device_address. An empty or blank port text
    // means kDefaultUnitPort.
    const auto ip = ip_from_text(ip_text.trimmed().toStdString());
    if (!ip || !ip_is_valid_device_address(*ip)) return std::nullopt;
    std::uint64_t port = kDefaultUnitPort;
    if (!port_text.trimmed().isEmpty()) {
        // Ports are decimal, as everywhere: "0x50" or "80abc" is a typing error, not port 80.
        const std::string text = port_text.trimmed().toStdString();
        // Parsing into a 64-bit value lets "70000" parse and then fail the range check rather than
        // wrap. "80abc" stops early, so end falls short of the text's end and the port is refused;
        // "0" is refused too.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port, 10);
        if (ec != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535) return std::nullopt;
    }
    // The name is cut to kAbortNameCapacity characters and the third field is left empty.
    return AbortUnit{*ip, static_cast<std::uint16_t>(port), "", name.left(static_cast<int>(kAbortNameCapacity)).toStdString()};
}

// Ctrl-C during a run presses the busy dialog's CANCEL, as the operator would in the window: the run
// stops at once and reports that it was cancelled. The signal handler only writes a byte into a socket
// pair; the event loop reads it and presses the button. A second Ctrl-C ends the program outright.
class CtrlCPressesCancel {
public:
    // If the socket pair cannot be made, nothing is installed and Ctrl-C keeps the disposition it
    // had before.
    explicit CtrlCPressesCancel(AppContext& ctx) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
        write_end_ = fds_[1];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
        // Runs in the event loop, not in the signal handler, so clicking a component is allowed
        // here. pressed_ makes sure the button is clicked only once, even if more bytes arrive.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this, &ctx] {
            char byte;
            if (::read(fds_[0], &byte, 1) == 1 && !pressed_) {
                pressed_ = true;
                ctx.c("btnEXT").click();
            }
        });
        struct sigaction action {};
        action.sa_handler = &on_interrupt;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND puts back the default action after the first delivery, so a second Ctrl-C
        // ends the process. SA_RESTART restarts system calls the signal interrupts instead of
        // failing them with EINTR.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        // The old action is kept in previous_ so the destructor can put it back; installed_ stays
        // false if sigaction fails.
        installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
    }
    // The steps run in order: the old SIGINT action comes back first, then the handler's write end
    // is cleared, and the notifier is dropped before the descriptors it watches are closed.
    ~CtrlCPressesCancel() {
        if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
        write_end_ = -1;
        notifier_.reset();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    CtrlCPressesCancel(const CtrlCPressesCancel&) = delete;
    CtrlCPressesCancel& operator=(const CtrlCPressesCancel&) = delete;

private:
    // Uses only write() and errno, both of which a signal handler may touch. errno is saved and
    // restored because the handler can interrupt code that is about to read it.
    static void on_interrupt(int) {
        const int saved = errno;
        if (write_end_ >= 0) {
            const char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(write_end_, &byte, 1);
        }
        errno = saved;
    }

    // Static because a plain signal handler cannot reach an instance, so every instance shares
    // this one write end. volatile sig_atomic_t lets the handler read it while the main code
    // changes it.
    static inline volatile sig_atomic_t write_end_ = -1;
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_ {};
    bool installed_ = false;
    bool pressed_ = false;
};

// How long an edit waits for other commands editing the same folder: each holds it for a moment.
constexpr int kListTurnWaitMs = 30000;

// A column title line: two or three fields and no digit where the address goes.
bool is_title_line(const QStringList& fields) {
    return fields.size() >= 2 && fields.size() <= 3 && !fields[1].contains(QRegularExpression("[0-9]"));
}

// The steps run in this order: parse the options, find the folder, check the action and how many
// arguments it has, build the incoming units, lock the folder for an edit, read the list, then
// either show it or change it and write it.
int abort_list(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("abort-list", "Shows or edits the list of units the system-wide abort contacts (site_info.dat).");
    add_folder_option(args);
    args.option({"name"}, "add: the unit's name (up to 31 characters).", "NAME");
    args.option({"port"}, "add: the unit's TCP port, a decimal number (default 59911).", "PORT");
    args.flag({"force"}, "add, remove, import-csv: write over a site_info.dat that could not be read whole (the "
                         "list as read, with the change; a copy of the file is kept in Configs/Backup/).");
    args.positional("ACTION", "show, add IP, remove NAME|IP, or import-csv FILE (lines NAME,IP[,PORT]).",
                    "show|add IP|remove NAME|IP|import-csv FILE");
    args.positional_count(1, 2);
    // A returned value is an exit code from parse, and the command ends with it.
    if (auto r = args.parse(argv, out, err)) return *r;
    const std::string action = args.positional(0);
    const QString folder = app_folder(args);
    if (folder.isEmpty()) return args.bad_usage(err, "no folder " + args.value_of("app-folder").toStdString());
    const std::string file = abort_list_path(folder.toStdString());
    const bool needs_argument = action != "show";
    if (action != "show" && action != "add" && action != "remove" && action != "import-csv")
        return args.bad_usage(err, "unknown action " + action);
    // E.g. "add" with no IP gives "add needs its argument", and "show extra" gives "show takes no
    // argument".
    if (needs_argument != (args.positionals().size() == 2))
        return args.bad_usage(err, action + (needs_argument ? " needs its argument" : " takes no argument"));
    const QString argument = needs_argument ? QString::fromStdString(args.positional(1)) : QString();

    // What an edit brings, checked before anything is read or locked: bad input changes nothing.
    std::vector<AbortUnit> incoming;
    // All input is checked here, before any lock or read, so a bad address or CSV line leaves the
    // file as it was.
    if (action == "add") {
        auto u = unit_from(argument, args.value_of("port"), args.value_of("name"));
        if (!u) return args.bad_usage(err, "a unit needs a valid IP address and a port of 1 to 65535 (decimal)");
        incoming.push_back(*u);
    } else if (action == "import-csv") {
        if (const std::string why = input_file_refusal(argument.toStdString()); !why.empty())
            return args.bad_usage(err, argument.toStdString() + ": " + why);
        QFile csv(argument);
        if (!csv.open(QIODevice::ReadOnly | QIODevice::Text)) return args.bad_usage(err, "cannot read " + argument.toStdString());
        QTextStream in(&csv);
        int line_number = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++line_number;
            if (line.trimmed().isEmpty()) continue;
            const QStringList fields = line.split(',');
            auto u = fields.size() >= 2 && fields.size() <= 3
                         ? unit_from(fields[1], fields.value(2), fields[0].trimmed())
                         : std::nullopt;
            // line_number counts blank lines too, so a title line is skipped only when it is the
            // file's very first line.
            if (!u && line_number == 1 && is_title_line(fields)) continue;
            if (!u)
                return args.bad_usage(err, argument.toStdString() + " line " + std::to_string(line_number) +
                                               ": expected NAME,IP[,PORT] (PORT a decimal number 1..65535); nothing "
                                               "was imported");
            incoming.push_back(*u);
        }
    }

    // An edit holds the folder from reading the list to writing it, so edits made at the same time
    // all land; one made while the application runs on the folder is refused.
    std::unique_ptr<QLockFile> lock;
    // show reads without locking. Every edit must hold the folder while it reads and writes, and a
    // null lock means the command ends with kExitFailed.
    if (action != "show") {
        lock = cli_lock_app_folder(args, folder, err, kListTurnWaitMs);
        if (!lock) return kExitFailed;
    }
    AbortList list;
    list.read_file(file);
    const AbortListReading reading = list.reading();
    // The damage text is built only when the file could not be read whole. show uses it after
    // printing, and edits use it before changing anything.
    const std::string damage = reading.whole ? std::string() : abort_list_damage_text(file, reading);
    // Prints the entries numbered from 1 and separated by tabs. A damaged list is still printed as
    // far as it was read, but the command then fails.
    if (action == "show") {
        for (std::size_t i = 0; i < list.count(); ++i) {
            const AbortUnit u = list.unit(i);
            out << i + 1 << "\t" << u.name << "\t" << ip_to_text(u.ip) << "\t" << u.port << "\n";
        }
        if (!reading.whole)
            return args.failed(err, damage + "; only the " + std::to_string(list.count()) + " units shown were read");
        return kExitDone;
    }
    // Without --force a damaged list stops every edit before anything is written. With --force the
    // edit goes on from the units that were read, after a notice on err.
    if (!reading.whole) {
        if (!args.is_set("force"))
            return args.failed(err, damage + ". Nothing was changed. With --force the list is written as read (" +
                                        std::to_string(list.count()) + " units) with this change, after a copy of "
                                        "the file is kept in " + abort_list_copy_folder(folder.toStdString()));
        err << "ondrel-cli abort-list: " << damage << "; writing the " << list.count()
            << " units read over it (--force), a copy of the file is kept in "
            << abort_list_copy_folder(folder.toStdString()) << "\n";
    }
    std::string why;
    if (action == "remove") {
        const int index = find_unit(list, argument);
        if (index < 0) return args.failed(err, "no unit " + argument.toStdString() + " in the list");
        // The unit is copied before it is removed so the report can still name it.
        const AbortUnit gone = list.unit(static_cast<std::size_t>(index));
        list.remove(static_cast<std::size_t>(index));
        if (!write_abort_list(folder.toStdString(), list, &why)) return args.failed(err, why);
        out << "removed " << describe(gone) << "\n";
        return kExitDone;
    }
    // add refuses an address already in the list, while import-csv below updates it with the new
    // name and port.
    if (action == "add" && list.find_address(incoming.front().ip) >= 0)
        return args.failed(err, ip_to_text(incoming.front().ip) + " is in the list already; remove it first");
    // All or nothing: an address already listed takes the new name and port.
    std::size_t added = 0, updated = 0;
    for (const AbortUnit& u : incoming) {
        const bool known = list.find_address(u.ip) >= 0;
        // A negative result from add means the list is full. Because the file is written only
        // after the loop, hitting the limit leaves the file unchanged.
        if (list.add(u) < 0)
            return args.failed(err, "the list holds at most " + std::to_string(kMaxAbortUnits) + " units; nothing was changed");
        // known is tested before add, so an address listed twice in the CSV counts once as added
        // and then once as updated. E.g. three lines, one of them an address already listed, print
        // "2 added, 1 updated".
        ++(known ? updated : added);
    }
    if (!write_abort_list(folder.toStdString(), list, &why)) return args.failed(err, why);
    if (action == "add")
        out << "added " << describe(incoming.front()) << "\n";
    else
        out << added << " added, " << updated << " updated, " << list.count() << " in the list\n";
    return kExitDone;
}

// Reads the list into a fresh context, adds any readable entries behind damage, chooses the range
// of units, runs the abort or the test with Ctrl-C wired to CANCEL, prints one line per unit, then
// picks the exit result.
int abort_all(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("abort-all", "Aborts the alert in progress on every unit of the abort list (or with --test only "
                              "checks that each answers) and prints each unit's result.");
    add_folder_option(args);
    args.flag({"test"}, "Send the communications test (ping) instead of the abort.");
    args.option({"only"}, "Contact only the unit with this name or address.", "NAME|IP");
    if (auto r = args.parse(argv, out, err)) return *r;
    const QString folder = app_folder(args);
    if (folder.isEmpty()) return args.bad_usage(err, "no folder " + args.value_of("app-folder").toStdString());

    auto ctx = std::make_unique<AppContext>();
    CliOperator op(out, err, false);
    ctx->op = &op;
    set_app_folder(*ctx, folder);
    declare_abort_components(ctx->vm);
    AbortList& list = abort_units(*ctx).list;
    const std::string file = abort_list_file(*ctx);
    list.read_file(file);
    list.recount();
    // A damaged list is aborted as far as it can be read, the units behind a damaged entry too, and
    // what could not be read is said loudly: those units may still be on the air.
    const AbortListReading reading = list.reading();
    std::size_t unreadable = 0;
    if (!reading.whole) {
        // The readable entries behind the damage are added to the end of the list. E.g. not_read 5
        // with 3 of them readable leaves 2 entries that cannot be read and are not contacted.
        for (const AbortEntryBytes& e : reading.readable_behind) list.add(decode_abort_entry(e));
        unreadable = reading.not_read - reading.readable_behind.size();
        err << "WARNING: " << abort_list_damage_text(file, reading) << "\n";
        if (!reading.readable_behind.empty())
            err << "WARNING: the " << reading.readable_behind.size()
                << " readable entries behind the damage are contacted too\n";
        if (unreadable)
            err << "WARNING: " << unreadable << (unreadable == 1 ? " entry" : " entries")
                << " of the list could not be read: their units are NOT contacted\n";
    }
    // The check comes after the entries behind the damage are added, so a damaged list fails here
    // only when not one unit could be read.
    if (list.count() == 0)
        return args.failed(err, "the abort list in " + folder.toStdString() +
                                    (reading.whole ? " is empty" : " holds no unit that could be read: NO unit was contacted"));
    // An inclusive range of list indexes; count is at least 1 here, so count minus 1 cannot wrap.
    // --only narrows the range to the single matching entry.
    std::size_t first = 0, last = list.count() - 1;
    if (args.is_set("only")) {
        const int index = find_unit(list, args.value_of("only"));
        if (index < 0) return args.bad_usage(err, "no unit " + args.value_of("only").toStdString() + " in the list");
        first = last = static_cast<std::size_t>(index);
    }
    // The dialog's CANCEL button does what it does in the window.
    QObject::connect(&ctx->c("btnEXT"), &Component::clicked, &ctx->vm, [&ctx] { btn_ext_click(*ctx); });
    std::vector<AbortUnitResult> results;
    bool completed;
    {
        // The block limits the Ctrl-C handling to the run itself. Once the run returns, SIGINT
        // gets its previous action back before any result is printed.
        CtrlCPressesCancel ctrl_c(*ctx);
        completed = run_system_wide_abort(*ctx, !args.is_set("test"), first, last, &results);
    }
    std::size_t failed = 0, refused = 0;
    // A unit that replied but was not contacted counts as both failed and refused, so refused is
    // always part of failed.
    for (const AbortUnitResult& r : results) {
        out << (r.contacted ? "contacted" : "failed") << "\t" << describe(list.unit(r.index));
        if (r.replied) out << "\treply code " << r.reply_code;
        if (!r.refusal.isEmpty()) out << " " << r.refusal.simplified().toStdString();
        out << "\n";
        if (!r.contacted) ++failed;
        if (r.replied && !r.contacted) ++refused;
    }
    if (!completed) {
        // The status window's newest line says so, as in the window.
        const QStringList status = ctx->c("memo_abort_status").lines();
        // Uses the status window's second line when it has two or more lines, its only line when
        // it has one, and kAbortCancelledLine when it is empty.
        return args.failed(err, (status.isEmpty() ? kAbortCancelledLine : status.value(1, status.first())).toStdString());
    }
    // The exit checks run in order: a cancelled run is reported first, then units that could not
    // be reached, then damage to the list. The command succeeds only when the list was whole and
    // every unit in range was contacted.
    if (failed)
        return args.failed(err, std::to_string(failed) + " of " + std::to_string(results.size()) +
                                    " units could not be contacted" +
                                    (refused ? " (" + std::to_string(refused) + " refused)" : std::string()) +
                                    (unreadable ? "; " + std::to_string(unreadable) + " unreadable entries of the "
                                                  "list were NOT contacted" : std::string()));
    if (!reading.whole)
        return args.failed(err, "the abort list is damaged: " +
                                    (unreadable ? std::to_string(unreadable) + " of its entries could not be read and "
                                                  "were NOT contacted" : std::string("see the warning above")));
    return kExitDone;
}

// Each registration gives a command name, its usage text and a summary together with the function
// that runs it.
const CliRegistration list_command({"abort-list", "show|add IP [--name NAME] [--port PORT]|remove NAME|IP|import-csv FILE [--force] [--app-folder DIR]",
                                    "Show or edit the units the system-wide abort contacts.", abort_list});
const CliRegistration all_command({"abort-all", "[--test] [--only NAME|IP] [--app-folder DIR]",
                                   "Abort the alert on every listed unit (or test them) and print each result.",
                                   abort_all});

}  // namespace
}  // namespace ondrel
