// "logs decode FILE": the coded log records of an old unit, one per line, as the text the log file
// receives (line breaks "\r\n", as stored). A line may still carry its reply framing (0x01 .. 0x06).
// Blank lines and lines beginning with "#" are passed over. Invalid records are reported on the error
// stream by line number; the exit status is then 1.
//
// "translate HEADER [--expires TEXT] [--zone TZ]": the plain-language sentence of an EAS header.
#include <QFileInfo>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "logs/eas_translation.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"

namespace ondrel {
namespace {

const char* const kDecodeSummary = "Decode the coded log records of an old unit (one per line) into log text.";
const char* const kTranslateSummary = "Translate an EAS header into its plain-language sentence.";

int decode(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("logs decode", kDecodeSummary);
    args.positional("FILE", "The coded records, one per line; \"-\" reads the standard input.").positional_count(1, 1);
    if (auto status = args.parse(a, out, err)) return *status;
    const std::string path = args.positional(0);
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        // A folder opens as a stream that reads nothing: it would pass for an empty file.
        const QFileInfo info(QString::fromStdString(path));
        if (!info.exists()) return args.bad_usage(err, path + ": no such file");
        if (info.isDir()) return args.bad_usage(err, path + ": is a folder");
        errno = 0;
        file.open(path, std::ios::binary);
        if (!file)
            return args.bad_usage(err, path + (errno == EACCES ? ": permission denied" : ": cannot open the file"));
        in = &file;
    }
    unsigned failed = 0;
    unsigned number = 0;
    for (std::string text; std::getline(*in, text);) {
        ++number;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        // Blank lines and "#" comments (as in the simulated unit's seed files) are not records.
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#') continue;
        std::string coded =
            coded_record_from_reply(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (auto decoded = decode_log_record(coded)) {
            out << *decoded;
        } else {
            err << "ondrel-cli logs decode: " << path << ":" << number << ": invalid log record\n";
            ++failed;
        }
    }
    if (in->bad()) return args.bad_usage(err, path + ": cannot be read");
    return failed ? kExitFailed : kExitDone;
}

int translate(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    CliArgs args("translate", kTranslateSummary);
    args.positional("HEADER", "The EAS header (\"ZCZC-...\").")
        .positional_count(1, 1)
        .option({"expires"}, "The expiry text shown in the sentence.", "TEXT")
        .option({"zone"}, "The time zone the times are shown in.", "TZ");
    if (auto status = args.parse(a, out, err)) return *status;
    EasTranslation t = translate_eas_header(args.positional(0), args.value_of("expires").toStdString(),
                                            args.value_of("zone").toStdString());
    if (t.empty())
        return args.failed(err, "the header cannot be translated (no \"ZCZC-\", too short, or an unknown event)");
    out << t.sentence << "\n";
    return kExitDone;
}

const CliRegistration decode_command({"logs decode", "FILE", kDecodeSummary, decode});
const CliRegistration translate_command({"translate", "HEADER [--expires TEXT] [--zone TZ]", kTranslateSummary,
                                         translate});

}  // namespace
}  // namespace ondrel
