/*
 * Wraps QCommandLineParser so each ondrel-cli command declares its options through chained calls
 * and reports help, bad usage and failure in one format. The constructor fixes the parsing modes,
 * and the builder calls add options and positionals to the parser. parse must run before is_set,
 * value_of or positional return anything meaningful, and its result tells the caller whether to go
 * on or exit with that status. number is a standalone converter for numeric option text.
 */
#include "core/ops/cli_args.h"

#include <QCoreApplication>
#include <charconv>
#include <string_view>

namespace ondrel {

CliArgs::CliArgs(std::string command, std::string summary) : command_(std::move(command)), summary_(std::move(summary)) {
    parser_.setApplicationDescription(QString::fromStdString(summary_));
    // Single-dash words such as -site are read as long options, not as bundles of one-letter
    // flags.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options may follow positional arguments, so "FILE --site X" parses the same as "--site X
    // FILE".
    parser_.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser_.addHelpOption();
}

CliArgs& CliArgs::with_site() {
    option({"app-folder", "folder"}, "The application folder holding Configs/ and Logs/.", "DIR");
    option({"site"}, "The site's name (default: the site last selected).", "NAME");
    return *this;
}

CliArgs& CliArgs::with_transport() {
    option({"tcp"}, "Reach the unit over TCP.", "HOST:PORT");
    option({"serial"}, "Reach the unit over a serial port, 1..32 or a device path.", "N|PATH");
    option({"baud"}, "The serial speed the unit is at: 9600 (default) or 38400.", "B");
    option({"modem"}, "Reach the unit through the AT modem on this serial port.", "PORT");
    option({"dial"}, "The telephone number the modem dials.", "NUMBER");
    option({"password"}, "The unit's password (default: the one the site remembers).", "TEXT");
    flag({"yes"}, "Answer yes to every question (without it, every question is answered no).");
    return *this;
}

CliArgs& CliArgs::flag(const QStringList& names, const QString& description) {
    parser_.addOption(QCommandLineOption(names, description));
    return *this;
}

CliArgs& CliArgs::option(const QStringList& names, const QString& description, const QString& value_name,
                         const QString& default_value) {
    QCommandLineOption o(names, description, value_name);
    // Without a default, value_of gives an empty string when the option is absent.
    if (!default_value.isEmpty()) o.setDefaultValue(default_value);
    parser_.addOption(o);
    return *this;
}

CliArgs& CliArgs::positional(const QString& name, const QString& description, const QString& syntax) {
    parser_.addPositionalArgument(name, description, syntax);
    positional_names_.push_back(name.toStdString());
    return *this;
}

CliArgs& CliArgs::positional_count(int min, int max) {
    min_positionals_ = min;
    max_positionals_ = max;
    return *this;
}

std::optional<int> CliArgs::parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The parser treats the first entry as the program name and never parses it, so the command's
    // words go there.
    QStringList list{QString::fromStdString("ondrel-cli " + command_)};
    for (const auto& a : args) list << QString::fromStdString(a);
    if (!parser_.parse(list)) return bad_usage(err, parser_.errorText().toStdString());
    if (parser_.isSet("help")) {
        out << help_text();
        return kExitDone;
    }
    positionals_ = parser_.positionalArguments();
    const int n = static_cast<int>(positionals_.size());
    // Example: with positionals a and b declared, a minimum of 2 and one argument given, n is 1
    // and the message is "missing b". When fewer names are declared than n, the generic message is
    // used.
    if (n < min_positionals_)
        return bad_usage(err, n < static_cast<int>(positional_names_.size()) ? "missing " + positional_names_[static_cast<std::size_t>(n)]
                                                                            : std::string("missing arguments"));
    // Names the first surplus argument: with a maximum of 1 and arguments x y, index 1 is y.
    if (n > max_positionals_) return bad_usage(err, "unexpected argument '" + positionals_[max_positionals_].toStdString() + "'");
    return std::nullopt;
}

bool CliArgs::is_set(const QString& name) const { return parser_.isSet(name); }
QString CliArgs::value_of(const QString& name) const { return parser_.value(name); }
QStringList CliArgs::values_of(const QString& name) const { return parser_.values(name); }

std::string CliArgs::positional(int index) const {
    // An index out of range gives an empty string rather than failing.
    return index >= 0 && index < positionals_.size() ? positionals_[index].toStdString() : std::string();
}

std::optional<std::uint64_t> CliArgs::number(const QString& text) {
    const std::string s = text.toStdString();
    std::string_view v = s;
    int base = 10;
    // The length test requires a digit after the prefix, so "0x" alone stays decimal and then
    // fails at the x.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        v.remove_prefix(2);
        base = 16;
    }
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    // from_chars takes no sign, space or prefix here, and an overflow sets an error code, so all
    // of these give nullopt. Example: "0x1F" gives 31, while "12a", "-1" and "" give nullopt.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return n;
}

int CliArgs::bad_usage(std::ostream& err, const std::string& why) const {
    err << "ondrel-cli " << command_ << ": " << why << "\n"
        << "Try 'ondrel-cli " << command_ << " --help'.\n";
    return kExitBadUsage;
}

int CliArgs::failed(std::ostream& err, const std::string& why) const {
    err << "ondrel-cli " << command_ << ": " << why << "\n";
    return kExitFailed;
}

std::string CliArgs::help_text() const {
    QString help = parser_.helpText();
    // Qt names the executable by its path in the usage line; the command's own words say more.
    const QString exe = QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty()
                            ? QCoreApplication::arguments().constFirst()
                            : QStringLiteral("<executable_name>");
    const qsizetype at = help.indexOf(exe);
    // Only a match on the first line, the usage line, is replaced, so the same text inside an
    // option's description stays as it is.
    if (at >= 0 && at < help.indexOf('\n')) help.replace(at, exe.size(), QString::fromStdString("ondrel-cli " + command_));
    std::string text = help.toStdString();
    // The appended line matches kExitDone, kExitFailed and kExitBadUsage.
    text += "\nExit status: 0 done, 1 the operation failed, 2 bad usage or unreadable input.\n";
    return text;
}

}  // namespace ondrel
