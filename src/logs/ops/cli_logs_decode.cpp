// "logs decode FILE": the coded log records of an old unit, one per line, as the text the log file
// receives (line breaks "\r\n", as stored). A line may still carry its reply framing (0x01 .. 0x06).
// Invalid records are reported on the error stream by line number; the exit status is then 1.
//
// "translate HEADER [--expires TEXT] [--zone TZ]": the plain-language sentence of an EAS header.
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "app/ops/cli_registry.h"
#include "logs/eas_translation.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"

namespace ondrel {
namespace {

int decode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: ondrel-cli logs decode FILE   (FILE \"-\" reads the standard input)\n";
        return 2;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (args[0] != "-") {
        file.open(args[0], std::ios::binary);
        if (!file) {
            err << "ondrel-cli: " << args[0] << ": cannot open the file\n";
            return 2;
        }
        in = &file;
    }
    unsigned failed = 0;
    unsigned number = 0;
    for (std::string text; std::getline(*in, text);) {
        ++number;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        if (text.empty()) continue;
        std::string coded =
            coded_record_from_reply(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (auto decoded = decode_log_record(coded)) {
            out << *decoded;
        } else {
            err << "ondrel-cli: " << args[0] << ":" << number << ": invalid log record\n";
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

int translate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage = "usage: ondrel-cli translate HEADER [--expires TEXT] [--zone TZ]\n";
    std::string header, expires, zone;
    bool have_header = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto option = [&](std::string_view name, std::string& value) {
            if (a == name) {
                if (i + 1 >= args.size()) return false;
                value = args[++i];
                return true;
            }
            if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
                value = a.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        if (option("--expires", expires) || option("--zone", zone)) continue;
        if (a.rfind("--", 0) == 0 || have_header) {
            err << usage;
            return 2;
        }
        header = a;
        have_header = true;
    }
    if (!have_header) {
        err << usage;
        return 2;
    }
    EasTranslation t = translate_eas_header(header, expires, zone);
    if (t.empty()) {
        err << "ondrel-cli: the header cannot be translated (no \"ZCZC-\", too short, or an unknown event)\n";
        return 1;
    }
    out << t.sentence << "\n";
    return 0;
}

const CliRegistration decode_command({"logs decode", "FILE",
                                      "Decode the coded log records of an old unit (one per line) into log text.",
                                      decode});
const CliRegistration translate_command({"translate", "HEADER [--expires TEXT] [--zone TZ]",
                                         "Translate an EAS header into its plain-language sentence.", translate});

}  // namespace
}  // namespace ondrel
