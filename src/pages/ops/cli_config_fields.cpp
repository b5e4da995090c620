// "config get FILE [NAME]" and "config set FILE NAME=VALUE …": the fields of the configuration pages
// read and changed from the command line through the pages' own store, normalisation and
// changed-block save, so a change across many sites is one shell loop.
#include <algorithm>
#include <memory>
#include <ostream>

#include <QDir>
#include <QFileInfo>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "config/config_container.h"
#include "pages/ops/pages.h"
#include "sites/site_pending.h"

namespace ondrel {
namespace {

// The value as the page shows it: a combo's item, a check box's on/off, a number, a text.
QString value_text(const PageField& f, const QVariant& v) {
    switch (f.kind) {
        case ControlKind::Combo: return f.items.value(v.toInt());
        case ControlKind::Check: return v.toInt() ? "on" : "off";
        case ControlKind::Spin: return QString::number(v.toInt());
        case ControlKind::Edit: return v.toString();
    }
    return {};
}

// The control value for a typed value; an error text when it is not one the control can hold.
std::optional<QVariant> parse_value(const PageField& f, const QString& text, std::string& why) {
    switch (f.kind) {
        case ControlKind::Combo: {
            int match = -1, matches = 0;
            for (int i = 0; i < f.items.size(); ++i) {
                if (f.items[i].compare(text, Qt::CaseInsensitive) == 0) return i;
                if (f.items[i].startsWith(text + " ", Qt::CaseInsensitive)) match = i, ++matches;
            }
            if (matches == 1) return match;
            why = "one of \"" + f.items.join("\", \"").toStdString() + "\"";
            return std::nullopt;
        }
        case ControlKind::Check: {
            QString t = text.toLower();
            if (t == "on" || t == "1" || t == "true" || t == "yes") return 1;
            if (t == "off" || t == "0" || t == "false" || t == "no") return 0;
            why = "on or off";
            return std::nullopt;
        }
        case ControlKind::Spin: {
            bool ok = false;
            int n = text.toInt(&ok);
            if (ok && n >= f.min && n <= f.max) return n;
            why = "a whole number from " + std::to_string(f.min) + " to " + std::to_string(f.max);
            return std::nullopt;
        }
        case ControlKind::Edit:
            if (f.max_length > 0 && text.size() > f.max_length) {
                why = "at most " + std::to_string(f.max_length) + " characters";
                return std::nullopt;
            }
            return text;
    }
    return std::nullopt;
}

// The configuration of FILE with its pages filled; nullptr (and the exit status) when it cannot be read.
std::unique_ptr<AppContext> open_pages(const CliArgs& args, const std::string& path, std::ostream& err, int& status) {
    const std::string refusal = input_file_refusal(path, kMaxConfigFileBytes);
    if (!refusal.empty()) {
        status = args.bad_usage(err, path + ": " + refusal);
        return nullptr;
    }
    if (!is_config_file(path)) {
        if (auto conflict = take_lock_conflict()) {
            status = args.failed(err, describe_lock_conflict(*conflict));
            return nullptr;
        }
        status = args.bad_usage(err, path + ": not a configuration file");
        return nullptr;
    }
    auto ctx = std::make_unique<AppContext>();
    ctx->cfg().load(path);
    if (auto conflict = take_lock_conflict()) {
        status = args.failed(err, describe_lock_conflict(*conflict));
        return nullptr;
    }
    ctx->state.site_config_file = path;
    set_up_pages(*ctx);
    fill_all_pages(*ctx);
    return ctx;
}

// Names the blocks whose defaults stand in for what the file held, as "config dump" does.
void report_gaps(const CliArgs& args, const std::string& path, const SiteConfig& cfg, const char* what,
                 std::ostream& err) {
    auto line = [&](const std::vector<std::string>& names, const char* kind) {
        if (names.empty()) return;
        err << "ondrel-cli " << args.command() << ": " << path << ": " << kind << " blocks: ";
        for (std::size_t i = 0; i < names.size(); ++i) err << (i ? ", " : "") << names[i];
        err << " (" << what << ")\n";
    };
    line(cfg.gap_names(false), "missing");
    line(cfg.gap_names(true), "damaged");
}

// The application folder a configuration file belongs to: the folder above "Configs/" for a site file,
// else the file's own folder (the root file, or a file kept elsewhere).
QString config_file_app_folder(const std::string& path) {
    QDir dir = QFileInfo(QString::fromStdString(path)).absoluteDir();
    if (dir.dirName() == "Configs") dir.cdUp();
    return dir.absolutePath() + "/";
}

std::string field_names_hint() { return " (\"ondrel-cli config get FILE\" lists the fields)"; }

int get_command(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err) {
    CliArgs args("config get", "Print fields of a configuration file as the configuration pages show them.");
    args.positional("FILE", "The configuration file.")
        .positional("NAME", "One field (all fields when left out).", "[NAME]")
        .positional_count(1, 2);
    if (auto done = args.parse(raw, out, err)) return *done;
    int status = kExitDone;
    auto ctx = open_pages(args, args.positional(0), err, status);
    if (!ctx) return status;
    auto print = [&](const PageField& f) {
        out << f.cli_name.toStdString() << "=" << value_text(f, control_value(ctx->c(f.component), f)).toStdString()
            << "\n";
    };
    if (args.positionals().size() == 2) {
        const PageField* f = find_page_field(args.positionals()[1]);
        if (!f) return args.bad_usage(err, "unknown field " + args.positional(1) + field_names_hint());
        print(*f);
    } else {
        for (const SettingsPage& page : settings_pages())
            for (const PageField& f : page.fields) print(f);
    }
    // A file cut short or holding only its header shows defaults in its blocks' place: said, and exit 1.
    report_gaps(args, args.positional(0), ctx->cfg(), "their defaults are shown", err);
    return ctx->cfg().load_gaps.empty() ? kExitDone : kExitFailed;
}

int set_command(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err) {
    CliArgs args("config set",
                 "Change fields of a configuration file as the configuration pages change them; a value the "
                 "configuration corrects is reported and nothing is written.");
    args.positional("FILE", "The configuration file.")
        .positional("NAME=VALUE", "A field and its new value, as \"config get\" prints them.", "NAME=VALUE...")
        .positional_count(2, 10000);
    if (auto done = args.parse(raw, out, err)) return *done;

    struct Assignment {
        const SettingsPage* page;
        const PageField* field;
        QVariant value;
    };
    std::vector<Assignment> assignments;
    for (int i = 1; i < args.positionals().size(); ++i) {
        const QString& a = args.positionals()[i];
        qsizetype eq = a.indexOf('=');
        if (eq <= 0) return args.bad_usage(err, "\"" + a.toStdString() + "\" is not NAME=VALUE");
        Assignment as{};
        as.field = find_page_field(a.left(eq), &as.page);
        if (!as.field) return args.bad_usage(err, "unknown field " + a.left(eq).toStdString() + field_names_hint());
        std::string why;
        auto v = parse_value(*as.field, a.mid(eq + 1), why);
        if (!v) return args.bad_usage(err, as.field->cli_name.toStdString() + " takes " + why);
        as.value = *v;
        assignments.push_back(as);
    }

    int status = kExitDone;
    std::string path = args.positional(0);
    // The file's application folder is held as the other writing commands hold it, so two changes
    // (or a change and the running application) never write over each other.
    auto lock = cli_lock_app_folder(args, config_file_app_folder(path), err);
    if (!lock) return kExitFailed;
    auto ctx = open_pages(args, path, err, status);
    if (!ctx) return status;
    // A block missing from the file could not be stored where it is found again, and a change beside
    // it would keep the file's defaults as the site's own: such a file is not changed.
    if (!ctx->cfg().load_gaps.empty()) {
        report_gaps(args, path, ctx->cfg(), "nothing was written", err);
        return args.failed(err, path + " has missing or damaged blocks; retrieve the site from its unit or import a "
                                       "complete file first");
    }
    // All values first, then the pages' rules and one store per page, so the order of the
    // assignments does not matter (an NTP switch and its server, say).
    for (const Assignment& as : assignments) show_value(ctx->c(as.field->component), *as.field, as.value);
    std::vector<const SettingsPage*> pages;
    for (const Assignment& as : assignments) {
        if (as.page->on_change) {
            FillGuard guard(*ctx);
            as.page->on_change(*ctx, as.field->component);
        }
        if (std::find(pages.begin(), pages.end(), as.page) == pages.end()) pages.push_back(as.page);
    }
    for (const SettingsPage* page : pages) store_page(*ctx, *page);
    // What the configuration made of each value: a corrected value is reported, not written.
    bool corrected = false;
    for (const Assignment& as : assignments) {
        QVariant now = control_value(ctx->c(as.field->component), *as.field);
        if (now == as.value) continue;
        corrected = true;
        err << "ondrel-cli config set: " << as.field->cli_name.toStdString() << ": "
            << value_text(*as.field, as.value).toStdString() << " would be stored as "
            << value_text(*as.field, now).toStdString() << "\n";
    }
    if (corrected) return args.failed(err, "nothing was written to " + path);
    if (!ctx->cfg().config_changed) {
        out << "no change\n";
        return kExitDone;
    }
    if (!ctx->cfg().save_changed(path)) return args.failed(err, path + ": the changes could not be written");
    // As the window's changed notice: the unit does not have these changes until they are programmed.
    if (!set_pending_changes(path, true))
        err << "ondrel-cli config set: " << pending_changes_file(path) << ": could not be written\n";
    for (const Assignment& as : assignments)
        out << as.field->cli_name.toStdString() << "="
            << value_text(*as.field, control_value(ctx->c(as.field->component), *as.field)).toStdString() << "\n";
    return kExitDone;
}

const CliRegistration get_registration({"config get", "FILE [NAME]",
                                        "Print fields of a configuration file as the configuration pages show them.",
                                        get_command});
const CliRegistration set_registration(
    {"config set", "FILE NAME=VALUE...",
     "Change fields of a configuration file through the configuration pages' checks.", set_command});

}  // namespace
}  // namespace ondrel
